#pragma once
// The game's entry into the engine: registers its scenes, its systems and the
// editor values reachable by --set. Called once per app, before the first scene loads.
#include <string>

namespace engine {
class App;
}

namespace game {

void registerGame(engine::App& app, std::string version = {});

// The scene a headless run starts in when none is named.
const char* defaultHeadlessScene();
// The scene a run in a window starts in when none is named: the intro.
const char* defaultWindowScene();

}  // namespace game
