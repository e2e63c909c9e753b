#pragma once
// How a surface is drawn: a shader kind and its values. Plain data; a renderer holds a shared
// material or its own copy (see Renderer). Colours are linear 0..1 RGBA.
//
//   shader       drawn as
//   Lit          texture x color x tintColor, lit by the directional light and the ambient
//                sky/ground colours, plus emission; fogged. Opaque.
//   Unlit        texture x color x tintColor + emission; fogged. Opaque.
//   Coin         Lit with a metal shine. The texture's red channel holds a star emblem, its
//                green channel a bolt emblem and its blue channel the raised rim (the game's
//                content draws one); warm colours show the star, cool colours the bolt with a
//                brighter rim, so two coins of equal brightness still differ in shape.
//   Transparent  Lit, blended by alpha (texture x color x tintColor), drawn after opaque.
//   Additive     Unlit, added onto what is behind (glows, particles).
//   Particle     Unlit, blended by alpha (the default for particles and sprites).
//   Sky          the camera's sky: color at the zenith, horizonColor at and below the horizon,
//                blended by pow(elevation, skyExponent). Only used as the render settings' skybox.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/asset_id.h"
#include "engine/render/texture.h"

namespace engine {

using Color = glm::vec4;

enum class Shader : std::uint8_t { Lit, Unlit, Coin, Transparent, Additive, Particle, Sky };

// A material's values: everything a copy takes (a copy gets its own id).
struct MaterialValues {
  std::string name;
  Shader shader = Shader::Lit;
  Color color{1.0F};                       // "_Color"
  Color tintColor{1.0F};                   // "_TintColor": multiplies like color; alpha included
  Color emission{0.0F, 0.0F, 0.0F, 1.0F};  // "_EmissionColor": rgb added after lighting
  std::shared_ptr<Texture> mainTexture;    // "_MainTex"; none samples white
  glm::vec2 mainTextureScale{1.0F};
  glm::vec2 mainTextureOffset{0.0F};
  Color horizonColor{1.0F};  // Sky only
  float skyExponent = 0.6F;  // Sky only

  bool operator==(const MaterialValues&) const = default;
};

class Material : public MaterialValues {
 public:
  Material();
  explicit Material(Shader shaderKind, Color baseColor = Color(1.0F), std::string materialName = {});
  // A copy is a new material (its own id) with the same values; assigning takes the values and
  // keeps the id.
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;
  static std::shared_ptr<Material> create(Shader shaderKind, Color baseColor = Color(1.0F),
                                          std::string materialName = {});

  // Colours by the names scene data uses ("_Color", "_TintColor", "_EmissionColor"); an unknown
  // name reads opaque black and writes nothing.
  Color getColor(std::string_view property) const;
  void setColor(std::string_view property, Color value);

  bool isTransparent() const {
    return shader == Shader::Transparent || shader == Shader::Additive || shader == Shader::Particle;
  }
  std::uint64_t id() const { return identity_.id(); }

 private:
  AssetIdentity identity_;
};

}  // namespace engine
