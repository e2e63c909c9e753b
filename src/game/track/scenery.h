#pragma once
// Scenery that follows the run's theme or the game state: themed materials, dust in the fog's
// colour, the path change that swaps a mesh once a run has reached stage 2 (and remembers it),
// and the glow pattern shown during power modes.
#include <memory>
#include <vector>

#include "engine/app.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace game {
// A run picks one of this many scenery themes; the theme arrays hold one entry per theme.
inline constexpr int kThemeCount = 3;
}  // namespace game

class RandTexture : public engine::ComponentOf<RandTexture> {
 public:
  std::vector<std::shared_ptr<engine::Texture>> texture;
  std::vector<std::shared_ptr<engine::Material>> materials;
  void onStart() override;
};

class CubeDustColorScript : public engine::ComponentOf<CubeDustColorScript> {
 public:
  engine::Ref<engine::GameObject> CubeDustParticle;
  void onStart() override;
  void onCloned(const engine::CloneMap& map) override { map.remap(CubeDustParticle); }
};

class ChangePatterbScript : public engine::ComponentOf<ChangePatterbScript> {
 public:
  std::shared_ptr<engine::Mesh> NewMesh;
  void onEnable() override;
};

class PatternGlowScript : public engine::ComponentOf<PatternGlowScript> {
 public:
  float alphaValue = 0.0F;
  engine::Color newColor{0.0F};
  engine::Color colorA{1.0F, 1.0F, 1.0F, 0.0F};
  engine::Color colorB{1.0F, 1.0F, 1.0F, 1.0F};
  float smooth = 25.0F;
  bool Alphabool = false;

  void onStart() override;
  void onEnable() override;
  void onPhysicsStep() override;
  void updateColor();
};
