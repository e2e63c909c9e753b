#include "engine/render/material.h"

#include "engine/render/asset_id.h"

namespace engine {

Material::Material() : id_(newAssetId()) {}

Material::Material(Shader shaderKind, Color baseColor, std::string materialName)
    : name(std::move(materialName)), shader(shaderKind), color(baseColor), id_(newAssetId()) {}

Material::Material(const Material& other)
    : name(other.name),
      shader(other.shader),
      color(other.color),
      tintColor(other.tintColor),
      emission(other.emission),
      mainTexture(other.mainTexture),
      mainTextureScale(other.mainTextureScale),
      mainTextureOffset(other.mainTextureOffset),
      horizonColor(other.horizonColor),
      skyExponent(other.skyExponent),
      id_(newAssetId()) {}

Material& Material::operator=(const Material& other) {
  if (this == &other) return *this;
  const std::uint64_t keep = id_;
  name = other.name;
  shader = other.shader;
  color = other.color;
  tintColor = other.tintColor;
  emission = other.emission;
  mainTexture = other.mainTexture;
  mainTextureScale = other.mainTextureScale;
  mainTextureOffset = other.mainTextureOffset;
  horizonColor = other.horizonColor;
  skyExponent = other.skyExponent;
  id_ = keep;
  return *this;
}

std::shared_ptr<Material> Material::create(Shader shaderKind, Color baseColor, std::string materialName) {
  return std::make_shared<Material>(shaderKind, baseColor, std::move(materialName));
}

Color Material::getColor(std::string_view property) const {
  if (property == "_Color") return color;
  if (property == "_TintColor") return tintColor;
  if (property == "_EmissionColor") return emission;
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
