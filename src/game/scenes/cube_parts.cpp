/*
 * Equips obstacles with contact and motion. addCubeContact links an obstacle to its effect
 * templates, while addCubeMotion adds the sliding script and hangs animators on the optional rise
 * and drop parts. The two animator controllers are built once and shared by all cubes, so they
 * hold only states and transitions, nothing that belongs to a single cube.
 */
#include "game/scenes/cube_parts.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/ui/animator.h"
#include "game/obstacles/cube_movement.h"
#include "game/obstacles/cubes_script.h"
#include "game/scenes/effect_templates.h"
#include "game/scenes/plain_tile.h"
#include "game/services/layers.h"
#include "game/track/tile_anatomy.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;

constexpr float kRiseDepth = 1.2F;  // the rise part waits this far below its place
constexpr float kRiseSeconds = 0.3F;

// The rise part waits below the floor and shoots up to its place on "shootUp".
std::shared_ptr<const engine::AnimatorController> riseController() {
  // The static is filled on the first call and handed out as const, so one cube cannot change the
  // animation of the others.
  static const auto controller = [] {
    const glm::vec4 hidden(0.0F, kCubeLift - kRiseDepth, 0.0F, 0.0F);
    const glm::vec4 up(0.0F, kCubeLift, 0.0F, 0.0F);
    const glm::vec4 over(0.0F, kCubeLift + 0.25F, 0.0F, 0.0F);
    auto c = std::make_shared<engine::AnimatorController>();
    c->addState("Hidden", engine::AnimationClip::single("Hidden", 0.1F, engine::AnimatedProperty::LocalPosition,
                                                        {{0.0F, hidden}}));
    // Overshoots before settling: from 1.2 below its place the part reaches 0.25 above it at 0.21
    // s, then drops into place at 0.3 s.
    c->addState("ShootUp",
                engine::AnimationClip::single("ShootUp", kRiseSeconds, engine::AnimatedProperty::LocalPosition,
                                              {{0.0F, hidden}, {kRiseSeconds * 0.7F, over}, {kRiseSeconds, up}}));
    // There is no transition back, so this controller alone never hides the part again.
    c->addTransition("Hidden", "ShootUp", {"shootUp"});
    return c;
  }();
  return controller;
}

// The falling cube's figure squashes as it lands and settles; "ResetFallDown" re-arms it.
std::shared_ptr<const engine::AnimatorController> landingController() {
  static const auto controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    c->addState("Hang");
    // Flattens to 0.7 of its height at 0.1 s, stretches to 1.1 at 0.3 s and ends at scale 1, so
    // the figure is left undistorted while the state waits for its reset.
    c->addState("Land", engine::AnimationClip::single("Land", 0.5F, engine::AnimatedProperty::LocalScale,
                                                      {{0.0F, glm::vec4(1.0F)},
                                                       {0.1F, glm::vec4(1.25F, 0.7F, 1.25F, 0.0F)},
                                                       {0.3F, glm::vec4(0.95F, 1.1F, 0.95F, 0.0F)},
                                                       {0.5F, glm::vec4(1.0F)}}));
    c->addTransition("Hang", "Land", {"FallDown_Idle"});
    c->addTransition("Land", "Hang", {"ResetFallDown"});
    return c;
  }();
  return controller;
}

}  // namespace

// The obstacle's box collider must be in place before this call: its size and centre select the
// blast, and without one the plain cube's blast is used.
void addCubeContact(App& app, GameObject& obstacle) {
  obstacle.setLayer(layers::kCube);
  auto& hit = obstacle.addComponent<CubesScript>();
  hit.HurdleObj1 = &obstacle;
  const auto* box = obstacle.getComponent<engine::BoxCollider>();
  hit.HuredleBalstObj1 = box ? &blastTemplate(app, box->size(), box->center()) : &blastTemplate(app);
  hit.SparkParticle = &sparkTemplate(app);
}

void addCubeMotion(App& app, GameObject& cube) {
  cube.addComponent<CubeMovement>().speed = kCubeSlideSpeed;
  if (GameObject* rise = game::risePartOf(cube)) {
    // Set to the same height as the Hidden clip, so the part is already below the floor before its
    // animator first runs.
    rise->transform().setLocalPosition({0.0F, kCubeLift - kRiseDepth, 0.0F});
    rise->addComponent<engine::Animator>(riseController());
  }
  // A cube without a drop part gets no landing animation, even if the rise part was set up.
  if (GameObject* drop = game::dropPartOf(cube)) {
    if (GameObject* figure = game::figureOf(cube)) {
      figure->addComponent<engine::Animator>(landingController());
    } else {
      GameObject& made = app.createAsset("Figure");
      made.setParent(drop, false);
      made.transform().setLocalPosition(glm::vec3(0.0F));
      made.addComponent<engine::Animator>(landingController());
    }
  }
}

}  // namespace game::scenes
