#pragma once
// The objects that live as long as the app: the sound board, the UI manager and the ad service. Whichever scene
// comes first makes them; later scenes find them kept.
namespace engine {
class App;
}

namespace game::scenes {

void ensureAppServices(engine::App& app);

}  // namespace game::scenes
