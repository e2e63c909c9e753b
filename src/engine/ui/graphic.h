#pragma once
// What a UI rectangle shows: images (a colour and an exchangeable picture) and labels (text).
// Both draw inside their object's RectTransform, in hierarchy order (later children on top),
// and take clicks for the button they belong to while raycastTarget is set.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"

namespace engine {

class Graphic : public Component {
 public:
  Color color{1.0F};  // multiplies the picture or the glyphs; alpha 0 is invisible but still clickable
  bool raycastTarget = true;

 protected:
  Graphic() = default;
  Graphic(const Graphic&) = default;
};

template <class T>
class GraphicOf : public Graphic {
 protected:
  GraphicOf() = default;
  GraphicOf(const GraphicOf&) = default;

 private:
  std::unique_ptr<Component> cloneComponent() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }
};

enum class ImageType : std::uint8_t { Simple, Sliced, Filled };
enum class FillMethod : std::uint8_t { Horizontal, Vertical };

class Image : public GraphicOf<Image> {
 public:
  Image() = default;
  Image(const Image&) = default;

  std::shared_ptr<Sprite> sprite;  // none: a plain rectangle of `color`
  ImageType type = ImageType::Simple;
  // Sliced: the sprite's border stays at its pixel size (in canvas units) and the middle stretches.
  // Filled: only fillAmount (0..1) of the rectangle shows, from the left (or bottom) edge, or from
  // the right (or top) edge when fillFromEnd.
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1.0F;
  bool fillFromEnd = false;
  bool preserveAspect = false;
};

enum class TextAnchor : std::uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Text in DejaVu Sans (or the system's sans-serif font), fontSize in canvas units, wrapped at the
// rectangle's width when `wrap` is set, placed inside the rectangle by `alignment`.
class Label : public GraphicOf<Label> {
 public:
  Label() = default;
  explicit Label(std::string initialText) : text(std::move(initialText)) {}
  Label(const Label&) = default;

  std::string text;
  int fontSize = 32;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  bool wrap = true;
};

// Clips everything below its object (children and their children) to its rectangle, for clicks
// too. Rotation is ignored: the clip is the rectangle's axis-aligned box on screen.
class RectMask : public ComponentOf<RectMask> {
 public:
  RectMask() = default;
  RectMask(const RectMask&) = default;
};

}  // namespace engine
