#include "game/scenes/see_through.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/render/renderer.h"
#include "engine/transform.h"
#include "game/player/jump_script.h"
#include "game/scenes/tile_kit.h"
#include "game/track/tile_anatomy.h"

namespace game::scenes {
namespace {
// Enough to show where the passed obstacle is, little enough that the runner reads through it.
constexpr float kSeeThroughAlpha = 0.3F;
// The runner's body around its centre (its capsule's radius).
constexpr float kRunnerReach = 0.5F;
}  // namespace

bool SeeThroughWhenPassed::passed() const {
  const glm::vec3 p = transform().position();
  if (p.z + settings.halfLength < settings.runnerZ) return true;  // wholly behind the runner
  const JumpScript* js = JumpScript::Instance();
  if (!js) return false;
  const int lane = js->left ? game::kLeftLane : js->right ? game::kRightLane : game::kCentreLane;
  const bool inLane = std::abs(p.x - game::laneX(lane)) < settings.halfWidth + kRunnerReach;
  return inLane && p.z - settings.halfLength < settings.runnerZ + kRunnerReach;
}

// A pooled tile comes back far ahead of the runner: opaque again from its first frame.
void SeeThroughWhenPassed::onEnable() { show(passed()); }

void SeeThroughWhenPassed::onFrame() { show(passed()); }

void SeeThroughWhenPassed::show(bool seeThrough) {
  if (seeThrough == state_.on) return;
  state_.on = seeThrough;
  // One list for every obstacle, kept between calls: obstacles switch as the track streams past,
  // many times a second, and a fresh list each time would reach the heap each time.
  thread_local std::vector<engine::MeshRenderer*> renderers;
  renderers.clear();
  gameObject().getComponentsInChildren(renderers, true);  // the drop and rise parts switch on later
  for (engine::MeshRenderer* r : renderers) {
    for (const Look& look : settings.looks) {
      const auto& from = seeThrough ? look.first : look.second;
      if (r->sharedMaterial() == from) {
        r->setSharedMaterial(seeThrough ? look.second : look.first);
        break;
      }
    }
  }
}

std::shared_ptr<engine::Material> seeThroughCopy(const engine::Material& opaque) {
  auto m = engine::Material::create(engine::Shader::Transparent, opaque.color, opaque.name + " (passed)");
  m->color.a = kSeeThroughAlpha;
  m->emission = opaque.emission;
  m->mainTexture = opaque.mainTexture;
  return m;
}

SeeThroughWhenPassed& addSeeThrough(engine::GameObject& obstacle, glm::vec2 size) {
  const TileKit& kit = tileKit();
  auto& s = obstacle.addComponent<SeeThroughWhenPassed>();
  s.settings.halfWidth = size.x * 0.5F;
  s.settings.halfLength = size.y * 0.5F;
  s.settings.looks = kit.passedLooks;
  return s;
}

}  // namespace game::scenes
