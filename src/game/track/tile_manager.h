#pragma once
// The run scene's track generator. At creation it resets the run state and picks the scenery
// theme; at start it applies the theme and lays the first tiles; from then on it lays one tile
// each time a tile leaves the tile trigger. Which kind comes next is the stage machine's
// (LoadStages), where a plain tile's coin and cubes stand is the placement's (SpwanCubes).
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene_lookup.h"

class TileManager : public engine::ComponentOf<TileManager> {
 public:
  // ---- scene values and public state ----
  engine::Ref<engine::GameObject> currentTile;  // the tile laid last (the start platform at first)
  int level = 0;
  int levelChangeCount = 0;
  int noOfTileGapPlane = 1;
  engine::Ref<engine::GameObject> StartBoxObj;
  bool staticCubeBool = false;
  bool fallingCubeBool = true;
  bool moveUpCubeBool = false;
  engine::Ref<engine::GameObject> PowerButton;
  std::vector<std::shared_ptr<engine::Texture>> texture;       // floor texture per theme
  std::vector<std::shared_ptr<engine::Material>> skyMaterial;  // sky per theme
  std::vector<std::string> FogColor;                           // fog per theme, "RRGGBBAA"
  int randTexture = 0;
  engine::Ref<engine::GameObject> PowerUPMask;
  int stages = -2;
  float normalspeed = 0.0F;
  engine::Ref<engine::GameObject> Thunder;

  // ---- the rules of laying, for whoever reads the track ----
  // Every 8th tile laid gets a blue coin (unless the wing flies); every 30th plain tile laid
  // with no power on gets the wing in its power-up slot.
  static constexpr int kBlueCoinInterval = 8;
  static constexpr int kWingInterval = 30;
  // The stages that lay plain tiles only.
  static constexpr int kFirstPlainOnlyStage = 4;
  static constexpr int kLastPlainOnlyStage = 7;
  static constexpr bool isPlainOnlyStage(int stage) {
    return stage >= kFirstPlainOnlyStage && stage <= kLastPlainOnlyStage;
  }
  // The power meter's mask on the run screen: its width, and its height when empty (a run
  // starts with it so; the boost drains it back to it).
  static constexpr float kPowerMaskWidth = 61.0F;
  static constexpr float kPowerMaskEmptyHeight = 70.0F;
  // Past this height the meter is full: the boost button shows.
  static constexpr float kPowerMaskFullHeight = 550.0F;

  static TileManager* Instance();
  // "RRGGBBAA" to an opaque colour; the alpha digits are ignored.
  static engine::Color HexToColor(std::string_view hex);

  void onCreate() override;
  void onStart() override;
  void SpawnTile();
  void ResetGame();
  void LoadStages();
  void SpwanCubes();
  void changeObstaclePos();

  // Read-only views for the trace and tests.
  int kindOfLastTile() const { return randomIndex; }
  bool changeTile() const { return changeTileBool; }
  int tileIncrement() const { return TileIncrement; }
  int changeTileIncrement() const { return changeTileIncr; }
  bool newStageStarted() const { return startNewStage; }
  // Tiles still to be laid in the current stage (any stage after the first, which counts its
  // own way): a stage ends once levelChangeCount tiles have been laid at every gap count from
  // 1 to levelChangeCount.
  int tilesLeftInStage() const { return (levelChangeCount + 1 - noOfTileGapPlane) * levelChangeCount - level; }
  int pickupCount() const { return pickupColorInt; }
  int powerUpCount() const { return randPickUp; }

 private:
  void patternP(bool setStartNewStage);
  void patternV();
  void patternO();
  int randomVariant();
  void endStage();
  void dressPools();
  void traceTile(engine::GameObject& tile, bool blueCoin) const;
  static void putCoinHome(engine::GameObject& tile, int kind);

  static inline engine::SceneLookup<TileManager> instance;
  ENGINE_CLASS_WIDE(TileManager, instance);
  glm::vec3 factor{0.0F, 0.0F, 48.0F};
  int randomIndex = 0;
  bool changeTileBool = false;
  int TileIncrement = 0;
  int changeTileIncr = 0;
  int cubeAnimationIncr = 0;
  engine::Ref<engine::GameObject> obj;
  int randPickUp = 0;
  int Cube5randInt = 0;
  int CoinRandInt = 0;
  int pickupColorInt = 0;
  bool startNewStage = false;
};
