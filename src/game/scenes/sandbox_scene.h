#pragma once
// "Sandbox": a small scene of our own that exercises the object model end to end (clones from
// a stored template, physics-step motion, delayed calls, routines, random lanes, destruction)
// with a trace section, so the headless runner has something real to run before the track
// exists.
namespace engine {
class App;
}

namespace game::scenes {

void registerSandbox(engine::App& app);

}  // namespace game::scenes
