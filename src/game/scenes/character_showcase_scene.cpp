/*
 * Registers a viewing scene and its editor values. Building happens in two steps: buildShowcase
 * lays out sky, camera, sun and floor and adds one CharacterShowcase, whose onStart then creates
 * the runners and aims the camera. The editor values are read only in that onStart, so a later
 * change shows after the scene is loaded again.
 */
#include "game/scenes/character_showcase_scene.h"

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "game/content/characters.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;

class CharacterShowcase : public engine::ComponentOf<CharacterShowcase> {
 public:
  int clip = 0;
  bool front = false;
  int only = -1;

  void onStart() override {
    static constexpr const char* kPrefixes[] = {content::kIdleClip, content::kTakeOffClip, content::kFlyClip,
                                                content::kLandClip};
    // An index outside the four prefixes falls back to the first clip, which keeps the array
    // access in range.
    const int c = clip >= 0 && clip < 4 ? clip : 0;
    App& app = App::current();
    for (int i = 0; i < content::kCharacterCount; ++i) {
      // A negative value keeps every runner; otherwise all but the chosen one are skipped.
      if (only >= 0 && i != only) continue;
      GameObject& stand = app.createObject("Stand " + std::to_string(i + 1));
      // Spaces the row 1.6 apart around the middle runner: index 0 stands at -3.2, 2 at 0 and 4 at
      // 3.2. A runner shown alone stands at 0.
      const float x = only >= 0 ? 0.0F : (static_cast<float>(i) - 2.0F) * 1.6F;
      stand.transform().setPosition({x, 0.0F, 0.0F});
      const content::CharacterLook look = content::buildCharacterLook(app, stand, i);
      // Clip names are made per character from the prefix and index; a look without an armature
      // just stands there.
      if (look.armature) look.armature->play(content::clipName(kPrefixes[c], i), -1);
    }
    // Found by name, so it must match the name given in buildShowcase; without a camera the
    // runners still stand.
    GameObject* cam = app.find("Main Camera");
    if (!cam) return;
    // Behind: the run camera's angle, nearer. Front: the roster's view of a runner.
    const float distance = only >= 0 ? 3.4F : 6.5F;
    const float height = only >= 0 ? 1.5F : 2.6F;
    const float tilt = only >= 0 ? 10.0F : 14.0F;
    cam->transform().setPosition({0.0F, height, front ? distance : -distance});
    // From the front the camera sits at positive z and needs the half turn to face the runners.
    cam->transform().setEulerAngles({tilt, front ? 180.0F : 0.0F, 0.0F});
  }
};

void buildShowcase(App& app) {
  engine::RenderSettings& look = engine::RenderWorld::of(app).settings();
  look.fog = false;
  auto sky = engine::Material::create(engine::Shader::Sky, {0.35F, 0.55F, 0.85F, 1.0F}, "showcase sky");
  sky->horizonColor = {0.85F, 0.92F, 1.0F, 1.0F};
  look.skybox = sky;
  GameObject& camera = app.createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.addComponent<engine::Camera>().fieldOfView = 45.0F;
  GameObject& sun = app.createObject("Sun");
  sun.transform().setEulerAngles({50.0F, -30.0F, 0.0F});
  sun.addComponent<engine::Light>();
  GameObject& floor = app.createObject("Floor");
  floor.addComponent<engine::MeshRenderer>(
      engine::Mesh::plane({20.0F, 20.0F}),
      engine::Material::create(engine::Shader::Lit, {0.62F, 0.78F, 0.92F, 1.0F}, "floor"));
  app.createObject("Showcase").addComponent<CharacterShowcase>();
}

}  // namespace

void registerCharacterShowcase(App& app) {
  auto& fields = app.fields();
  // These limits mirror the four clip prefixes and the five character indexes; widen them
  // together.
  fields.add("CharacterShowcase", "clip", &CharacterShowcase::clip, 0, 3);
  fields.add("CharacterShowcase", "front", &CharacterShowcase::front);
  fields.add("CharacterShowcase", "only", &CharacterShowcase::only, -1, 4);
  app.registerScene("Characters", buildShowcase);
}

}  // namespace game::scenes
