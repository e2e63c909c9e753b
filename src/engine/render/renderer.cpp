#include "engine/render/renderer.h"

#include "engine/render/live_registry.h"

namespace engine {

Renderer::Renderer(const Renderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      material_(other.ownsMaterial_ && other.material_ ? std::make_shared<Material>(*other.material_) : other.material_),
      ownsMaterial_(other.ownsMaterial_) {}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  ownsMaterial_ = false;
}

Material& Renderer::material() {
  if (!ownsMaterial_) {
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
    ownsMaterial_ = true;
  }
  return *material_;
}

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> drawnMesh, std::shared_ptr<Material> shared) : mesh(std::move(drawnMesh)) {
  setSharedMaterial(std::move(shared));
}

void MeshRenderer::onEnable() { addLive(liveRegistry().meshRenderers, this); }
void MeshRenderer::onDisable() { removeLive(liveRegistry().meshRenderers, this); }
void SpriteRenderer::onEnable() { addLive(liveRegistry().spriteRenderers, this); }
void SpriteRenderer::onDisable() { removeLive(liveRegistry().spriteRenderers, this); }

}  // namespace engine
