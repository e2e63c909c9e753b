/*
 * Places one unlit, faintly glowing sphere high above the track and 240 units along it, gives it
 * no collider, and leaves its motion to SphereRotation, which is added last.
 */
#include "game/scenes/spinner.h"

#include "engine/app.h"
#include "engine/render/renderer.h"
#include "game/obstacles/sphere_rotation.h"

namespace game::scenes {

void buildSpinner(engine::App& app) {
  engine::GameObject& planet = app.createObject("Planet");
  planet.transform().setPosition({-70.0F, 45.0F, 240.0F});
  auto material = engine::Material::create(engine::Shader::Unlit, {0.55F, 0.45F, 0.75F, 1.0F}, "planet");
  material->emission = {0.25F, 0.2F, 0.35F, 1.0F};
  planet.addComponent<engine::MeshRenderer>(engine::Mesh::sphere(14.0F), material);
  planet.addComponent<SphereRotation>();
}

}  // namespace game::scenes
