#pragma once
// The layer over an attract run: the picture dimmed, the game's title, and a blinking hint that
// any key brings the menu back. It takes no clicks and survives the run's scene loads; whoever
// made it destroys it.
namespace engine {
class App;
class GameObject;
}  // namespace engine

// Builds the layer on a canvas of its own above the game's canvases; returns its root.
engine::GameObject& buildAttractOverlay(engine::App& app);
