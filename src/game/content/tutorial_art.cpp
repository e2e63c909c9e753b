#include "game/content/tutorial_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/content/sdf_shapes.h"

namespace game::content {
namespace {

constexpr int kSize = 128;
constexpr float kCentre = 64.0F;

const glm::vec3 kInk{0.10F, 0.12F, 0.20F};      // outlines and glyphs on light faces
const glm::vec3 kHighlight{1.0F, 0.82F, 0.2F};  // the part of a picture that says "this one"

using sdf::coverage;
using sdf::over;

// Every picture is painted for a move to the right about the centre; the other moves read the
// same painting through this turn (a left move is its mirror, a down move a quarter turn), so
// the three always agree.
glm::vec2 toRightward(glm::vec2 p, HintMove move) {
  const glm::vec2 d = p - glm::vec2(kCentre);
  switch (move) {
    case HintMove::Right:
      return p;
    case HintMove::Left:
      return glm::vec2(kCentre - d.x, p.y);
    case HintMove::Down:
      return glm::vec2(kCentre - d.y, kCentre + d.x);
  }
  return p;
}

// An arrow pointing right: a shaft and a head, `length` long about `centre`. The head is made
// once per arrow, not per pixel.
struct Arrow {
  glm::vec2 tail, shaftEnd;
  float radius;
  std::vector<glm::vec2> head;
};

Arrow makeArrow(glm::vec2 centre, float length, float thickness) {
  const float headLength = length * 0.45F;
  const glm::vec2 tip = centre + glm::vec2(length * 0.5F, 0.0F);
  return {centre - glm::vec2(length * 0.5F, 0.0F),
          tip - glm::vec2(headLength * 0.6F, 0.0F),
          thickness * 0.5F,
          {tip, tip + glm::vec2(-headLength, headLength * 0.8F), tip + glm::vec2(-headLength, -headLength * 0.8F)}};
}

float arrowDistance(glm::vec2 p, const Arrow& a) {
  return std::min(sdf::capsuleDistance(p, a.tail, a.shaftEnd, a.radius), sdf::polygonDistance(p, a.head));
}

const Arrow& swipeArrow() {
  static const Arrow a = makeArrow({70.0F, 64.0F}, 96.0F, 14.0F);
  return a;
}

const Arrow& keyArrow() {
  static const Arrow a = makeArrow({64.0F, 68.0F}, 58.0F, 12.0F);
  return a;
}

// A finger's swipe: a fading trail from the left, a long arrow, and the fingertip at the start.
glm::vec4 swipe(glm::vec2 p) {
  glm::vec4 c(0.0F);
  const float trail = sdf::capsuleDistance(p, {22.0F, 64.0F}, {96.0F, 64.0F}, 10.0F);
  const float fade = std::clamp((p.x - 14.0F) / 80.0F, 0.0F, 1.0F);
  c = over(c, glm::vec3(1.0F), coverage(trail) * (0.15F + 0.35F * fade));
  const float arrow = arrowDistance(p, swipeArrow());
  c = over(c, kInk, coverage(arrow - 4.0F) * 0.85F);
  c = over(c, glm::vec3(1.0F), coverage(arrow));
  // The fingertip: a white disc with a dark rim where the swipe begins.
  const float tip = sdf::circleDistance(p, {26.0F, 64.0F}, 17.0F);
  c = over(c, kInk, coverage(tip - 4.0F) * 0.85F);
  c = over(c, {0.95F, 0.95F, 1.0F}, coverage(tip));
  c = over(c, kHighlight, coverage(sdf::circleDistance(p, {26.0F, 64.0F}, 8.0F)));
  return c;
}

// A key cap: a dark side under a light face, so it reads as a key to press.
glm::vec4 keyCap(glm::vec2 p) {
  glm::vec4 c(0.0F);
  c = over(c, kInk, coverage(sdf::boxDistance(p, {64.0F, 58.0F}, {54.0F, 54.0F}, 16.0F)));
  c = over(c, {0.62F, 0.66F, 0.74F}, coverage(sdf::boxDistance(p, {64.0F, 58.0F}, {50.0F, 50.0F}, 14.0F)));
  c = over(c, {0.96F, 0.97F, 1.0F}, coverage(sdf::boxDistance(p, {64.0F, 68.0F}, {46.0F, 42.0F}, 12.0F)));
  return c;
}

// Strokes of the letters A, S and D, about the face of a key cap (centre 64, 68).
float ringArc(glm::vec2 p, glm::vec2 centre, float radius, float thickness) {
  return std::abs(glm::length(p - centre) - radius) - thickness * 0.5F;
}

float letterD(glm::vec2 p) {
  const float stem = sdf::capsuleDistance(p, {48.0F, 46.0F}, {48.0F, 90.0F}, 6.0F);
  const float bars = std::min(sdf::capsuleDistance(p, {48.0F, 90.0F}, {62.0F, 90.0F}, 6.0F),
                              sdf::capsuleDistance(p, {48.0F, 46.0F}, {62.0F, 46.0F}, 6.0F));
  const float bowl = p.x < 62.0F ? 1e3F : ringArc(p, {62.0F, 68.0F}, 22.0F, 12.0F);
  return std::min({stem, bars, bowl});
}

float letterA(glm::vec2 p) {
  const float l = sdf::capsuleDistance(p, {44.0F, 46.0F}, {64.0F, 92.0F}, 6.0F);
  const float r = sdf::capsuleDistance(p, {84.0F, 46.0F}, {64.0F, 92.0F}, 6.0F);
  const float bar = sdf::capsuleDistance(p, {53.0F, 62.0F}, {75.0F, 62.0F}, 5.0F);
  return std::min({l, r, bar});
}

float letterS(glm::vec2 p) {
  // Two bowls: the upper open to the lower right, the lower open to the upper left.
  const float upper = ringArc(p, {64.0F, 79.0F}, 11.5F, 11.0F);
  const float lower = ringArc(p, {64.0F, 57.0F}, 11.5F, 11.0F);
  const bool upperCut = p.x > 64.0F && p.y < 79.0F;
  const bool lowerCut = p.x < 64.0F && p.y > 57.0F;
  return std::min(upperCut ? 1e3F : upper, lowerCut ? 1e3F : lower);
}

glm::vec4 arrowKey(glm::vec2 p, HintMove move) {
  glm::vec4 c = keyCap(p);
  // The glyph turns with the move about the middle of the face; the cap does not.
  const glm::vec2 g = toRightward(p - glm::vec2(0.0F, 4.0F), move) + glm::vec2(0.0F, 4.0F);
  c = over(c, kInk, coverage(arrowDistance(g, keyArrow())));
  return c;
}

glm::vec4 letterKey(glm::vec2 p, HintMove move) {
  glm::vec4 c = keyCap(p);
  float d = 0.0F;
  switch (move) {
    case HintMove::Right:
      d = letterD(p);
      break;
    case HintMove::Left:
      d = letterA(p);
      break;
    case HintMove::Down:
      d = letterS(p);
      break;
  }
  c = over(c, kInk, coverage(d));
  return c;
}

// A d-pad: a dark cross, the arm of the move lit, a small triangle on each arm.
glm::vec4 dpad(glm::vec2 p) {
  glm::vec4 c(0.0F);
  const float arms = std::min(sdf::boxDistance(p, glm::vec2(kCentre), {56.0F, 20.0F}, 8.0F),
                              sdf::boxDistance(p, glm::vec2(kCentre), {20.0F, 56.0F}, 8.0F));
  c = over(c, glm::vec3(0.0F), coverage(arms - 3.0F) * 0.7F);
  c = over(c, {0.28F, 0.30F, 0.36F}, coverage(arms));
  const float lit = std::max(arms, 86.0F - p.x);
  c = over(c, kHighlight, coverage(lit));
  static const std::array<std::vector<glm::vec2>, 4> marks = [] {
    const auto triangle = [](glm::vec2 tip, glm::vec2 dir) {
      const glm::vec2 side(-dir.y, dir.x);
      return std::vector<glm::vec2>{tip, tip - dir * 12.0F + side * 10.0F, tip - dir * 12.0F - side * 10.0F};
    };
    return std::array<std::vector<glm::vec2>, 4>{
        triangle({116.0F, 64.0F}, {1.0F, 0.0F}), triangle({12.0F, 64.0F}, {-1.0F, 0.0F}),
        triangle({64.0F, 116.0F}, {0.0F, 1.0F}), triangle({64.0F, 12.0F}, {0.0F, -1.0F})};
  }();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const glm::vec3 tint = i == 0 ? kInk : glm::vec3(0.75F, 0.78F, 0.85F);
    c = over(c, tint, coverage(sdf::polygonDistance(p, marks[i]) + 2.0F));
  }
  c = over(c, {0.2F, 0.22F, 0.27F}, coverage(sdf::circleDistance(p, glm::vec2(kCentre), 11.0F)));
  return c;
}

const char* deviceName(HintDevice d) {
  switch (d) {
    case HintDevice::Swipe:
      return "swipe";
    case HintDevice::ArrowKey:
      return "arrow key";
    case HintDevice::LetterKey:
      return "letter key";
    case HintDevice::Dpad:
      return "dpad";
  }
  return "?";
}

const char* moveName(HintMove m) {
  switch (m) {
    case HintMove::Right:
      return "right";
    case HintMove::Left:
      return "left";
    case HintMove::Down:
      return "down";
  }
  return "?";
}

std::shared_ptr<engine::Sprite> paintHint(HintDevice device, HintMove move) {
  const std::string name = std::string("hint ") + deviceName(device) + " " + moveName(move);
  auto t = engine::Texture::create(kSize, kSize, name);
  t->wrap = engine::TextureWrap::Clamp;
  t->filter = engine::TextureFilter::Linear;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
      glm::vec4 c(0.0F);
      switch (device) {
        case HintDevice::Swipe:
          c = swipe(toRightward(p, move));
          break;
        case HintDevice::ArrowKey:
          c = arrowKey(p, move);
          break;
        case HintDevice::LetterKey:
          c = letterKey(p, move);
          break;
        case HintDevice::Dpad:
          c = dpad(toRightward(p, move));
          break;
      }
      t->setPixel(x, y, c);
    }
  }
  t->apply();
  return engine::Sprite::create(t, name);
}

}  // namespace

std::shared_ptr<engine::Sprite> tutorialHint(HintDevice device, HintMove move) {
  static std::array<std::shared_ptr<engine::Sprite>, 12> made;
  const std::size_t i = static_cast<std::size_t>(device) * 3 + static_cast<std::size_t>(move);
  if (i >= made.size()) return nullptr;
  if (!made[i]) made[i] = paintHint(device, move);
  return made[i];
}

void paintTutorialHints() {
  for (HintDevice d : {HintDevice::Swipe, HintDevice::ArrowKey, HintDevice::LetterKey, HintDevice::Dpad}) {
    for (HintMove m : {HintMove::Right, HintMove::Left, HintMove::Down}) tutorialHint(d, m);
  }
}

}  // namespace game::content
