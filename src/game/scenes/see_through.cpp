#include "game/scenes/see_through.h"

#include "engine/game_object.h"
#include "engine/render/renderer.h"
#include "engine/transform.h"
#include "game/scenes/tile_kit.h"

namespace game::scenes {
namespace {
// Enough to show where the passed obstacle is, little enough that the runner reads through it.
constexpr float kSeeThroughAlpha = 0.3F;
}  // namespace

bool SeeThroughWhenPassed::passed() const { return transform().position().z + settings.halfLength < settings.runnerZ; }

// A pooled tile comes back far ahead of the runner: opaque again from its first frame.
void SeeThroughWhenPassed::onEnable() { show(passed()); }

void SeeThroughWhenPassed::onFrame() { show(passed()); }

void SeeThroughWhenPassed::show(bool seeThrough) {
  if (seeThrough == state_.on) return;
  state_.on = seeThrough;
  std::vector<engine::MeshRenderer*> renderers;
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

SeeThroughWhenPassed& addSeeThrough(engine::GameObject& obstacle, float halfLength) {
  const TileKit& kit = tileKit();
  auto& s = obstacle.addComponent<SeeThroughWhenPassed>();
  s.settings.halfLength = halfLength;
  s.settings.looks = kit.passedLooks;
  return s;
}

}  // namespace game::scenes
