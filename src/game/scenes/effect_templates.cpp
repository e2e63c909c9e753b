/*
 * Builds the effect templates for a struck obstacle and keeps them as named assets: the first
 * request makes one, later requests find it by name. A blast is a trigger volume around eight
 * physics pieces listed in its script; the spark is a pair of one-burst particle systems. Both are
 * left inactive, to serve as patterns rather than as objects in play.
 */
#include "game/scenes/effect_templates.h"

#include <cstdio>
#include <string>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/obstacles/cube_blast_script.h"
#include "game/player/one_shot_effects.h"
#include "game/scenes/plain_tile.h"
#include "game/scenes/tile_kit.h"
#include "game/services/layers.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;

// Taken off each piece's full size, not off each side.
constexpr float kPieceGap = 0.05F;  // eight pieces, a small gap between them
constexpr float kPieceMass = 0.2F;

GameObject& assetChild(App& app, GameObject& parent, const char* name, glm::vec3 at) {
  GameObject& o = app.createAsset(name);
  o.setParent(&parent, false);
  o.transform().setLocalPosition(at);
  return o;
}

}  // namespace

GameObject& blastTemplate(App& app, glm::vec3 size, glm::vec3 centre) {
  // One template per obstacle shape: the pieces fill the body they replace.
  char name[96];
  // The name doubles as the lookup key, so anything that shapes the template has to appear in it.
  // A size of 1 x 2 x 1 with its centre at height 0.5 gives "CubeBlast_1x2x1_0.5".
  std::snprintf(name, sizeof name, "CubeBlast_%gx%gx%g_%g", static_cast<double>(size.x), static_cast<double>(size.y),
                static_cast<double>(size.z), static_cast<double>(centre.y));
  if (GameObject* known = app.findAsset(name)) return *known;
  const TileKit& kit = tileKit();
  GameObject& blast = app.createAsset(name);
  blast.setTag("BlastCube");
  blast.setLayer(layers::kCube);  // its trigger volume must meet the player
  auto& volume = blast.addComponent<engine::BoxCollider>();
  volume.setCenter(centre);
  // Reaches 0.15 beyond the body on every side.
  volume.setSize(size + glm::vec3(0.3F));
  volume.setIsTrigger(true);
  auto& script = blast.addComponent<cubeBlastScript>();
  // Half the body less the gap, with a floor of 0.05 so that thin bodies never yield a zero or
  // negative size. A side of 1 gives pieces of 0.45; a side of 0.1 would give 0 and is raised to
  // 0.05.
  const glm::vec3 piece = glm::max(size * 0.5F - glm::vec3(kPieceGap), glm::vec3(0.05F));
  const auto pieceMesh = engine::Mesh::box(piece);
  // Piece centres lie a quarter of the size from the middle. For a side of 1 they sit at -0.25 and
  // 0.25, which leaves 0.05 between pieces of 0.45.
  const glm::vec3 d = size * 0.25F;
  int n = 0;
  for (float x : {-d.x, d.x}) {
    for (float y : {-d.y, d.y}) {
      for (float z : {-d.z, d.z}) {
        GameObject& p = assetChild(app, blast, ("Piece" + std::to_string(n++)).c_str(), centre + glm::vec3(x, y, z));
        p.setLayer(layers::kHarmlessCube);  // the pieces fly past the stopped runner
        p.addComponent<engine::MeshRenderer>(pieceMesh, kit.cube);
        auto& rb = p.addComponent<engine::Rigidbody>();
        rb.setMass(kPieceMass);
        rb.setUseGravity(false);  // hanging in place until the push
        p.addComponent<engine::BoxCollider>().setSize(piece);
        // The script reaches the pieces through this list, so a piece left out of it would be
        // unknown to the script.
        script.MyObjects.emplace_back(&p);
      }
    }
  }
  // Switched off last, once the volume and all pieces are attached.
  blast.setActive(false);
  return blast;
}

// The plain cube has equal sides and is centred at its lift height, so it shares the lookup above
// with the other shapes.
GameObject& blastTemplate(App& app) { return blastTemplate(app, glm::vec3(kCubeSize), {0.0F, kCubeLift, 0.0F}); }

GameObject& sparkTemplate(App& app) {
  // Two parts: a short flash where the runner struck, which removes itself, and the sparks
  // flying off, which last longest and so remove the whole effect when they are done.
  if (GameObject* known = app.findAsset("CubeSpark")) return *known;
  GameObject& fx = app.createAsset("CubeSpark");
  const engine::Color colour{1.0F, 0.85F, 0.45F, 1.0F};

  GameObject& sparks = assetChild(app, fx, "Sparks", glm::vec3(0.0F));
  auto& ps = engine::addParticleSystem(sparks, engine::Material::create(engine::Shader::Additive, colour, "spark"));
  ps.loop = false;
  ps.playOnAwake = true;
  ps.duration = 0.25F;
  // With no steady rate, all 48 sparks come from the burst at time 0, and the last is gone after
  // at most 0.6 s.
  ps.rateOverTime = 0.0F;
  ps.bursts.push_back({0.0F, 48});
  ps.startLifetime = engine::ValueRange{0.25F, 0.6F};
  ps.startSpeed = engine::ValueRange{4.0F, 9.0F};
  ps.startSize = engine::ValueRange{0.08F, 0.2F};
  ps.startColor = colour;
  // The end colour has zero alpha, so sparks fade out instead of vanishing.
  ps.colorOverLifetimeEnd = {1.0F, 0.4F, 0.1F, 0.0F};
  ps.shape = engine::ParticleShape::Sphere;
  ps.shapeRadius = 0.4F;
  ps.drag = 1.5F;
  if (auto* r = sparks.getComponent<engine::ParticleSystemRenderer>()) {
    r->renderMode = engine::ParticleRenderMode::Stretch;
    r->velocityScale = 0.04F;
  }
  // This script and the one on the flash are not interchangeable: the flash is over within 0.16 s,
  // and ending the whole effect then would cut off sparks that live up to 0.6 s.
  sparks.addComponent<ParticleScript1>();

  GameObject& flash = assetChild(app, fx, "Flash", glm::vec3(0.0F));
  const engine::Color white{1.0F, 0.95F, 0.8F, 1.0F};
  auto& glow = engine::addParticleSystem(flash, engine::Material::create(engine::Shader::Additive, white, "flash"));
  glow.loop = false;
  glow.playOnAwake = true;
  glow.duration = 0.1F;
  glow.rateOverTime = 0.0F;
  // Five large, slow particles overlap near the centre and read as one glow.
  glow.bursts.push_back({0.0F, 5});
  glow.startLifetime = engine::ValueRange{0.1F, 0.16F};
  glow.startSpeed = engine::ValueRange{0.2F, 0.8F};
  glow.startSize = engine::ValueRange{0.7F, 1.1F};
  glow.startColor = white;
  glow.colorOverLifetimeEnd = {1.0F, 0.6F, 0.2F, 0.0F};
  glow.sizeOverLifetimeEnd = 1.6F;
  glow.shape = engine::ParticleShape::Sphere;
  glow.shapeRadius = 0.15F;
  flash.addComponent<ParticleScript>();

  fx.setActive(false);
  return fx;
}

}  // namespace game::scenes
