/*
 * Builds materials and maps property names to their colour fields by exact, case-sensitive
 * comparison.
 */
#include "engine/render/material.h"

namespace engine {

Material::Material() = default;

// The fields belong to the base struct, so they are assigned in the body; a constructor's
// initializer list cannot name inherited members.
Material::Material(Shader shaderKind, Color baseColor, std::string materialName) {
  name = std::move(materialName);
  shader = shaderKind;
  color = baseColor;
}

std::shared_ptr<Material> Material::create(Shader shaderKind, Color baseColor, std::string materialName) {
  return std::make_shared<Material>(shaderKind, baseColor, std::move(materialName));
}

Color Material::getColor(std::string_view property) const {
  if (property == "_Color") return color;
  if (property == "_TintColor") return tintColor;
  if (property == "_EmissionColor") return emission;
  // Looks the same as a stored opaque black, so callers cannot detect an unknown name.
  return Color(0.0F, 0.0F, 0.0F, 1.0F);
}

void Material::setColor(std::string_view property, Color value) {
  if (property == "_Color") {
    color = value;
  } else if (property == "_TintColor") {
    tintColor = value;
  } else if (property == "_EmissionColor") {
    emission = value;
  }
}

}  // namespace engine
