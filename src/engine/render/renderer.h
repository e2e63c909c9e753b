#pragma once
// Renderers: the components that put something on screen. A renderer draws while it is enabled
// and its object is active; switching it off (setEnabled(false)) hides the object and keeps
// everything else (bodies, children) as it is.
//
// Materials: sharedMaterial() is the material that every renderer given it draws with;
// material() is this renderer's own copy, made from the shared one on first use, so writing its
// colour or texture changes only this object. Cloning an object whose renderer has its own copy
// gives the clone a separate copy.
//
// Copies (pooled clones) take every editor value by the default copy: RendererValues and each
// kind's own fields; the material slot copies an own material itself. No copy constructor lists
// fields by hand, so a field added later is never left behind.
#include <memory>

#include "engine/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite.h"

namespace engine {

// The material a renderer draws with: a shared one, or the renderer's own copy. Copying the
// slot copies an own material again, so a clone never recolours its template.
class MaterialSlot {
 public:
  MaterialSlot() = default;
  MaterialSlot(const MaterialSlot& other);
  MaterialSlot& operator=(const MaterialSlot&) = delete;

  const std::shared_ptr<Material>& material() const { return material_; }
  bool owned() const { return owned_; }
  void share(std::shared_ptr<Material> material);
  Material& own();

 private:
  std::shared_ptr<Material> material_;
  bool owned_ = false;
};

struct RendererValues {
  // Among transparent things at the same distance, higher orders draw later (on top).
  int sortingOrder = 0;

  bool operator==(const RendererValues&) const = default;
};

class Renderer : public Component, public RendererValues {
 public:
  // Null draws with the backend's default (white, lit).
  const std::shared_ptr<Material>& sharedMaterial() const { return material_.material(); }
  // Drops this renderer's own copy, if any.
  void setSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own material; valid until the renderer is destroyed or given a shared one.
  Material& material();
  bool hasOwnMaterial() const { return material_.owned(); }

 protected:
  Renderer() = default;
  Renderer(const Renderer& other) = default;

 private:
  MaterialSlot material_;
};

template <class T>
class RendererOf : public Renderer {
 protected:
  RendererOf() = default;
  RendererOf(const RendererOf&) = default;

 private:
  std::unique_ptr<Component> cloneComponent() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }
};

// A mesh drawn with one material at the object's world placement. Objects that share mesh,
// shader and texture are drawn together in one instanced call, whatever their colours.
class MeshRenderer : public RendererOf<MeshRenderer> {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(std::shared_ptr<Mesh> drawnMesh, std::shared_ptr<Material> shared = nullptr);
  MeshRenderer(const MeshRenderer&) = default;

  std::shared_ptr<Mesh> mesh;  // none draws nothing

  void onEnable() override;
  void onDisable() override;
};

// A picture in the world, on the object's xy plane, facing -z like a quad; its size is the
// sprite's pixels / pixelsPerUnit times the object's scale. Alpha-blended, unlit; the material's
// shader picks Additive when set to it, anything else blends by alpha.
class SpriteRenderer : public RendererOf<SpriteRenderer> {
 public:
  SpriteRenderer() = default;
  SpriteRenderer(const SpriteRenderer&) = default;

  std::shared_ptr<Sprite> sprite;
  Color color{1.0F};
  bool flipX = false;
  bool flipY = false;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
