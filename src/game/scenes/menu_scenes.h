#pragma once
// The scenes a player walks before and after a run: "Intro" (the title clip), "StartUpLoading"
// (the main menu), "PlayerSelection" (the roster) and "LoadingScene".
#include <string>

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

inline constexpr const char* kIntroScene = "Intro";
inline constexpr const char* kMainMenuScene = "StartUpLoading";
inline constexpr const char* kRosterScene = "PlayerSelection";
inline constexpr const char* kLoadingScene = "LoadingScene";
inline constexpr int kCharacterCount = 5;

// `version` is shown on the about panel.
void registerMenuScenes(engine::App& app, std::string version);
void registerMainMenu(engine::App& app, std::string version);
void registerRoster(engine::App& app);
void buildIntroScene(engine::App& app);
void buildLoadingScene(engine::App& app);

// The picture of character `index` (0-4) on its roster card, filling `card`'s rectangle.
void buildCharacterPicture(engine::App& app, engine::GameObject& card, int index);

}  // namespace game::scenes
