#pragma once
// Scene decoration of the run: a planet far ahead in the sky, slowly turning (SphereRotation).
namespace engine {
class App;
}

namespace game::scenes {

void buildSpinner(engine::App& app);

}  // namespace game::scenes
