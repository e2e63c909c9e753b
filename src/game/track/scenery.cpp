#include "game/track/scenery.h"

#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/player/jump_script.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"

namespace {
int theme() {
  const TileManager* tm = TileManager::Instance();
  return tm ? tm->randTexture : 0;
}
}  // namespace

void RandTexture::onStart() {
  auto* r = gameObject().getComponent<engine::MeshRenderer>();
  const auto t = static_cast<std::size_t>(theme());
  if (!r) return;
  if (t < texture.size()) r->material().mainTexture = texture[t];
  if (t < materials.size()) r->setSharedMaterial(materials[t]);  // replaces the copy just made
}

void CubeDustColorScript::onStart() {
  const TileManager* tm = TileManager::Instance();
  engine::GameObject* dust = CubeDustParticle.get();
  auto* particles = dust ? dust->getComponent<engine::ParticleSystem>() : nullptr;
  const auto t = static_cast<std::size_t>(theme());
  if (tm && particles && t < tm->FogColor.size()) particles->startColor = TileManager::HexToColor(tm->FogColor[t]);
}

void ChangePatterbScript::onEnable() {
  const TileManager* tm = TileManager::Instance();
  const int stage = tm ? tm->stages : -2;
  if (stage <= 1 && OrvikMemoryHandler::getGameChangePath() != "TRUE") return;
  // Writing the same value again changes nothing stored; it would cost a disk write per tile.
  if (OrvikMemoryHandler::getGameChangePath() != "TRUE") OrvikMemoryHandler::SetGameChangePath("TRUE");
  if (!NewMesh) return;
  if (auto* r = gameObject().getComponent<engine::MeshRenderer>()) r->mesh = NewMesh;
  if (auto* c = gameObject().getComponent<engine::MeshCollider>()) {
    std::vector<glm::vec3> positions;
    positions.reserve(NewMesh->vertices.size());
    for (const engine::Vertex& v : NewMesh->vertices) positions.push_back(v.position);
    c->setMesh(std::move(positions), NewMesh->indices);
  }
}

void PatternGlowScript::onStart() {
  Alphabool = false;
  colorA = {1.0F, 1.0F, 1.0F, 0.0F};
  colorB = {1.0F, 1.0F, 1.0F, 1.0F};
  newColor = colorA;
  if (auto* r = gameObject().getComponent<engine::MeshRenderer>()) r->setEnabled(true);
}

void PatternGlowScript::onEnable() {
  if (auto* r = gameObject().getComponent<engine::MeshRenderer>()) r->setEnabled(true);
  // The pulse leaves the collider as it was; a surface laid while the glow pulses (a boost
  // running down) would keep its state from its tile's last use. It starts solid in a power
  // mode or a blink, like the surfaces laid before it.
  if (auto* box = gameObject().getComponent<engine::BoxCollider>()) {
    const JumpScript* js = JumpScript::Instance();
    box->setEnabled(js && !js->isGameOver && (js->doubleTapBool || js->wingPowerBool || js->BlinkBool));
  }
}

void PatternGlowScript::updateColor() {
  auto* r = gameObject().getComponent<engine::MeshRenderer>();
  if (!r) return;
  engine::Material& m = r->material();
  const engine::Color current = m.getColor("_TintColor");
  m.setColor("_TintColor", current + (newColor - current) * (smooth * 0.01F));
}

void PatternGlowScript::onPhysicsStep() {
  auto* r = gameObject().getComponent<engine::MeshRenderer>();
  auto* box = gameObject().getComponent<engine::BoxCollider>();
  const float speed = Platform_Movement::pSpeed;
  const JumpScript* js = JumpScript::Instance();
  if (speed > kNormalTrackSpeed && speed < 120.0F) {
    // The pulse: fade in to opaque until the alpha reaches 0.9, then out until it falls to 0.1.
    const float alpha = r ? r->material().getColor("_TintColor").a : 0.0F;
    if (alpha <= 0.1F && Alphabool) {
      Alphabool = false;
      newColor = colorB;
    }
    if (alpha >= 0.9F && !Alphabool) {
      Alphabool = true;
      newColor = colorA;
    }
    updateColor();
    return;
  }
  if (js && js->isGameOver) return;
  if (js && (js->doubleTapBool || js->wingPowerBool)) {
    if (r) r->setEnabled(true);
    if (box) box->setEnabled(true);
    return;
  }
  if (box) box->setEnabled(js && js->BlinkBool);
  if (r && r->enabled()) r->setEnabled(false);
}
