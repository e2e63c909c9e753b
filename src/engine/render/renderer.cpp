/*
 * Decides whether a renderer draws with a shared material or a private copy, and keeps mesh and
 * sprite renderers in the render world's live lists while they are enabled.
 */
#include "engine/render/renderer.h"

#include "engine/render/render_world.h"

namespace engine {

// Only an owned material is duplicated; a shared one is copied as a pointer, so clones still
// follow later edits to it.
MaterialSlot::MaterialSlot(const MaterialSlot& other)
    : material_(other.owned_ && other.material_ ? std::make_shared<Material>(*other.material_) : other.material_),
      owned_(other.owned_) {}

void MaterialSlot::share(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  owned_ = false;
}

// The first call copies the shared material, or makes a default one when there is none. Later
// calls return that same object until share() clears the flag.
Material& MaterialSlot::own() {
  if (!owned_) {
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
    owned_ = true;
  }
  return *material_;
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) { material_.share(std::move(material)); }

Material& Renderer::material() { return material_.own(); }

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> drawnMesh, std::shared_ptr<Material> shared)
    : mesh(std::move(drawnMesh)) {
  setSharedMaterial(std::move(shared));
}

void MeshRenderer::onEnable() {
  if (RenderWorld* w = RenderWorld::find()) addLive(w->live().meshRenderers, this);
}
void MeshRenderer::onDisable() {
  if (RenderWorld* w = RenderWorld::find()) removeLive(w->live().meshRenderers, this);
}
void SpriteRenderer::onEnable() {
  if (RenderWorld* w = RenderWorld::find()) addLive(w->live().spriteRenderers, this);
}
void SpriteRenderer::onDisable() {
  if (RenderWorld* w = RenderWorld::find()) removeLive(w->live().spriteRenderers, this);
}

}  // namespace engine
