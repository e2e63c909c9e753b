#pragma once
// A headless game app for scenario tests: the game registered, an in-memory settings store and
// the trace kept in memory, so a test can read the events of its run.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "game/game.h"
#include "platform/settings_store.h"

namespace test {

class GameApp {
 public:
  explicit GameApp(std::uint64_t seed = 1) {
    engine::setLogToStderr(false);
    store_ = &app_.services().add(std::make_unique<platform::SettingsStore>(platform::SettingsStore::inMemory()));
    game::registerGame(app_);
    app_.random().reseed(seed);
    app_.trace().openInMemory();
  }
  ~GameApp() { engine::setLogToStderr(true); }
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  engine::App& app() { return app_; }
  platform::SettingsStore& store() { return *store_; }
  void load(const char* scene) { app_.loadScene(scene); }
  void frames(int n, double fps = 60.0) {
    for (int i = 0; i < n; ++i) app_.runFrame(1.0 / fps);
  }
  // Every trace line so far that holds `needle`.
  std::vector<std::string> lines(const std::string& needle) {
    std::vector<std::string> out;
    std::istringstream in(app_.trace().captured());
    for (std::string line; std::getline(in, line);) {
      if (line.find(needle) != std::string::npos) out.push_back(line);
    }
    return out;
  }

 private:
  engine::App app_;
  platform::SettingsStore* store_ = nullptr;  // the app's: it outlives the app's components
};

}  // namespace test
