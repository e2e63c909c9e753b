#pragma once
// "RenderSandbox": a scene of our own that exercises everything the drawing layer offers, for
// looking at, for the render test's pixel checks and for measuring frame rates before the run
// scene draws: three lanes of moving tiles with cubes of three looks and coins, a yellow and a
// blue coin up front, a stand-in runner with a trail, dust and sparkle particles, a bobbing
// arrow sprite, the sky and fog of three palettes (the ThemeButton cycles them) and a UI with
// labels, a coin counter, a power meter behind a mask, a pause button and an animated popup.
//
// Editor values: SandboxTrack.tiles (number of tiles, default 8), SandboxTrack.speed (units per
// second, default 30; 0 holds the scene still).
namespace engine {
class App;
}

namespace game::scenes {

void registerRenderSandbox(engine::App& app);

}  // namespace game::scenes
