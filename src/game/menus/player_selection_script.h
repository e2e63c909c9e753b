#pragma once
// The roster screen's buttons: play (through the loading screen into a run with the character
// on show), back to the main menu, and the panel shift towards the "LeftPosition" marker.
#include <glm/glm.hpp>
#include <string_view>

#include "engine/app.h"

class PlayerSelectionScript : public engine::ComponentOf<PlayerSelectionScript> {
 public:
  static constexpr const char* kLoadingScene = "LoadingScene";
  static constexpr const char* kRunScene = "Game2";
  static constexpr const char* kMenuScene = "StartUpLoading";
  static constexpr float kShiftRate = 10.0F;

  bool LeftButtonPress = false, RightButtonPress = false;
  engine::Ref<engine::GameObject> PlayerPanel;
  glm::vec3 newPosition{0.0F};
  int noOfClick = 1;

  void onStart() override;
  void onFrame() override;
  void MenuBottonClick(std::string_view buttonName);
};
