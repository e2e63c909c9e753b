#include "game/content/character_portraits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "game/content/characters.h"
#include "game/content/sdf_shapes.h"

namespace game::content {
namespace {

using glm::vec2;
using glm::vec3;
using sdf::boxDistance;
using sdf::capsuleDistance;
using sdf::circleDistance;
using sdf::ellipseDistance;
using sdf::polygonDistance;

using Distance = std::function<float(vec2)>;  // pixels, negative inside; y grows upwards

constexpr float kSize = static_cast<float>(kPortraitSize);
constexpr float kMid = kSize * 0.5F;
constexpr float kOutline = 3.0F;
const vec3 kInk{0.09F, 0.07F, 0.11F};

// The colours as the character files spell them, so a portrait matches the figure in the run.
vec3 hex(unsigned rgb) {
  return vec3(static_cast<float>((rgb >> 16U) & 0xFFU), static_cast<float>((rgb >> 8U) & 0xFFU),
              static_cast<float>(rgb & 0xFFU)) /
         255.0F;
}

vec2 mirror(vec2 p) { return {kSize - p.x, p.y}; }
// Both sides of a figure drawn from the left one.
Distance both(std::function<float(vec2)> left) {
  return [left = std::move(left)](vec2 p) { return std::min(left(p), left(mirror(p))); };
}
Distance intersect(Distance a, Distance b) {
  return [a = std::move(a), b = std::move(b)](vec2 p) { return std::max(a(p), b(p)); };
}

// Layers painted back to front over a transparent square. Premultiplied while painting, so
// the soft edges of overlapping layers blend the way the screen would blend them.
class Painter {
 public:
  Painter() : pixels_(static_cast<std::size_t>(kPortraitSize * kPortraitSize), glm::vec4(0.0F)) {}

  // A flat colour with one pixel of soft edge: eyes, stripes, small details.
  void fill(const Distance& d, vec3 colour, float opacity = 1.0F) {
    each([&](vec2 p, glm::vec4& dst) {
      const float a = std::clamp(0.5F - d(p), 0.0F, 1.0F) * opacity;
      if (a > 0.0F) dst = glm::vec4(colour * a, a) + dst * (1.0F - a);
    });
  }
  // A body part: dark outline, then the colour, lighter towards its middle so it reads as round.
  void part(const Distance& d, vec3 colour) {
    each([&](vec2 p, glm::vec4& dst) {
      const float dist = d(p);
      const float outer = std::clamp(0.5F - (dist - kOutline), 0.0F, 1.0F);
      if (outer <= 0.0F) return;
      const float inner = std::clamp(0.5F - dist, 0.0F, 1.0F);
      const vec3 lit = colour * glm::mix(0.80F, 1.06F, std::clamp(-dist / 28.0F, 0.0F, 1.0F));
      const vec3 c = glm::mix(kInk, glm::min(lit, vec3(1.0F)), inner);
      dst = glm::vec4(c * outer, outer) + dst * (1.0F - outer);
    });
  }
  // A halo fading over `reach` pixels outside the shape, for things that shine.
  void glow(const Distance& d, vec3 colour, float reach, float strength) {
    each([&](vec2 p, glm::vec4& dst) {
      const float a = std::clamp(1.0F - d(p) / reach, 0.0F, 1.0F) * strength;
      if (a > 0.0F) dst = glm::vec4(colour * a, a) + dst * (1.0F - a);
    });
  }

  std::shared_ptr<engine::Sprite> finish(const char* name) const {
    auto t = engine::Texture::create(kPortraitSize, kPortraitSize, name);
    t->wrap = engine::TextureWrap::Clamp;
    t->filter = engine::TextureFilter::Linear;
    for (int y = 0; y < kPortraitSize; ++y) {
      for (int x = 0; x < kPortraitSize; ++x) {
        const glm::vec4 c = pixels_[index(x, y)];
        t->setPixel(x, y, c.a > 0.0F ? glm::vec4(vec3(c) / c.a, c.a) : glm::vec4(0.0F));
      }
    }
    t->apply();
    return engine::Sprite::create(t, name);
  }

 private:
  static std::size_t index(int x, int y) { return static_cast<std::size_t>(y * kPortraitSize + x); }
  template <class F>
  void each(F&& f) {
    for (int y = 0; y < kPortraitSize; ++y) {
      for (int x = 0; x < kPortraitSize; ++x) {
        f(vec2(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F), pixels_[index(x, y)]);
      }
    }
  }
  std::vector<glm::vec4> pixels_;
};

// Round black eyes with a glint, the same on every face that has them.
void eyes(Painter& pic, vec2 left, vec2 radii) {
  pic.fill(both([=](vec2 p) { return ellipseDistance(p, left, radii); }), hex(0x141418));
  const vec2 glint = left + vec2(radii.x * 0.3F, radii.y * 0.35F);
  const float r = std::min(radii.x, radii.y) * 0.38F;
  pic.fill([=](vec2 p) { return circleDistance(p, glint, r); }, vec3(1.0F));
  pic.fill([=](vec2 p) { return circleDistance(p, mirror(glint) + vec2(2.0F * radii.x * 0.3F, 0.0F), r); }, vec3(1.0F));
}

std::shared_ptr<engine::Sprite> fox() {
  const vec3 fur = hex(0xE8701E), cream = hex(0xFFF1DC), dark = hex(0x3A2418), nose = hex(0x141010);
  Painter pic;
  // The bushy tail sweeps up behind the body on its right, its tip white.
  const Distance tail = [](vec2 p) { return ellipseDistance(p, {190.0F, 92.0F}, {30.0F, 62.0F}, -0.55F); };
  pic.part(tail, fur);
  pic.fill(intersect(tail, [](vec2 p) { return circleDistance(p, {222.0F, 150.0F}, 34.0F); }), cream);
  // Legs and dark paws, then the body with its cream belly.
  pic.part(both([](vec2 p) { return capsuleDistance(p, {108.0F, 44.0F}, {104.0F, 16.0F}, 15.0F); }), dark);
  pic.part([](vec2 p) { return ellipseDistance(p, {kMid, 74.0F}, {50.0F, 50.0F}); }, fur);
  pic.fill([](vec2 p) { return ellipseDistance(p, {kMid, 72.0F}, {29.0F, 34.0F}); }, cream);
  pic.part(both([](vec2 p) { return capsuleDistance(p, {80.0F, 100.0F}, {70.0F, 58.0F}, 12.0F); }), fur);
  pic.fill(both([](vec2 p) { return circleDistance(p, {70.0F, 56.0F}, 11.0F); }), dark);
  // Big pointed ears with dark tips and cream insides.
  const Distance ear = both([](vec2 p) {
    return polygonDistance(p, {{74.0F, 162.0F}, {86.0F, 246.0F}, {124.0F, 190.0F}});
  });
  pic.part(ear, fur);
  pic.fill(both([](vec2 p) {
             return polygonDistance(p, {{86.0F, 176.0F}, {91.0F, 222.0F}, {112.0F, 192.0F}});
           }),
           cream);
  pic.fill(intersect(ear, [](vec2 p) { return 222.0F - p.y; }), dark);
  // The head: a wide face, cream cheeks, a snout with a black nose, and the eyes.
  pic.part([](vec2 p) { return ellipseDistance(p, {kMid, 158.0F}, {58.0F, 50.0F}); }, fur);
  pic.fill(both([](vec2 p) { return ellipseDistance(p, {104.0F, 134.0F}, {32.0F, 18.0F}, 0.25F); }), cream);
  pic.fill([](vec2 p) { return ellipseDistance(p, {kMid, 139.0F}, {13.0F, 14.0F}); }, glm::mix(fur, cream, 0.25F));
  pic.fill([](vec2 p) { return ellipseDistance(p, {kMid, 133.0F}, {8.0F, 6.5F}); }, nose);
  eyes(pic, {105.0F, 166.0F}, {8.0F, 11.0F});
  return pic.finish("portrait fox");
}

std::shared_ptr<engine::Sprite> robot() {
  const vec3 steel = hex(0x4F86C6), light = hex(0xB9C7D6), dark = hex(0x3B424D), yellow = hex(0xF2C230);
  const vec3 visor = hex(0x52F0FF), jet = hex(0xFF8A1F), lamp = hex(0xFF3B30);
  Painter pic;
  // Jet pods on its back stick out either side of the waist and glow from below.
  const Distance flame = both([](vec2 p) { return ellipseDistance(p, {52.0F, 34.0F}, {11.0F, 24.0F}); });
  pic.glow(flame, jet, 16.0F, 0.55F);
  pic.fill(flame, jet);
  pic.fill(both([](vec2 p) { return ellipseDistance(p, {52.0F, 40.0F}, {5.5F, 14.0F}); }), hex(0xFFE27A));
  pic.part(both([](vec2 p) { return boxDistance(p, {52.0F, 72.0F}, {14.0F, 16.0F}, 3.0F); }), dark);
  // Stubby legs, boxy arms with dark hands, the body with its yellow chest plate and red lamp.
  pic.part(both([](vec2 p) { return boxDistance(p, {104.0F, 22.0F}, {17.0F, 18.0F}, 3.0F); }), steel);
  pic.part(both([](vec2 p) { return boxDistance(p, {66.0F, 104.0F}, {13.0F, 30.0F}, 4.0F); }), steel);
  pic.part(both([](vec2 p) { return boxDistance(p, {66.0F, 68.0F}, {12.0F, 9.0F}, 3.0F); }), dark);
  pic.part([](vec2 p) { return boxDistance(p, {kMid, 88.0F}, {54.0F, 50.0F}, 8.0F); }, steel);
  pic.part([](vec2 p) { return boxDistance(p, {kMid, 96.0F}, {28.0F, 16.0F}, 3.0F); }, yellow);
  pic.glow([](vec2 p) { return circleDistance(p, {kMid, 96.0F}, 8.0F); }, lamp, 6.0F, 0.5F);
  pic.fill([](vec2 p) { return circleDistance(p, {kMid, 96.0F}, 8.0F); }, lamp);
  pic.fill([](vec2 p) { return boxDistance(p, {kMid, 52.0F}, {48.0F, 5.0F}, 2.0F); }, dark);
  // The antenna with its lamp, bolts for ears, the boxy head and its glowing visor.
  pic.part([](vec2 p) { return capsuleDistance(p, {kMid, 200.0F}, {kMid, 230.0F}, 3.0F); }, dark);
  pic.glow([](vec2 p) { return circleDistance(p, {kMid, 234.0F}, 9.0F); }, lamp, 8.0F, 0.45F);
  pic.part([](vec2 p) { return circleDistance(p, {kMid, 234.0F}, 9.0F); }, lamp);
  pic.part(both([](vec2 p) { return boxDistance(p, {82.0F, 170.0F}, {10.0F, 12.0F}, 3.0F); }), dark);
  pic.part([](vec2 p) { return boxDistance(p, {kMid, 172.0F}, {42.0F, 34.0F}, 7.0F); }, light);
  pic.fill([](vec2 p) { return boxDistance(p, {kMid, 172.0F}, {34.0F, 15.0F}, 5.0F); }, dark);
  pic.glow([](vec2 p) { return boxDistance(p, {kMid, 172.0F}, {28.0F, 9.0F}, 4.0F); }, visor, 5.0F, 0.5F);
  pic.fill([](vec2 p) { return boxDistance(p, {kMid, 172.0F}, {28.0F, 9.0F}, 4.0F); }, visor);
  return pic.finish("portrait robot");
}

std::shared_ptr<engine::Sprite> bird() {
  const vec3 pink = hex(0xF27BA8), deep = hex(0xD04D86), leg = hex(0xE8578F), beak = hex(0xF5C542);
  const vec3 tip = hex(0x201818);
  Painter pic;
  // Long thin legs with flat feet under a round body.
  pic.part(both([](vec2 p) { return capsuleDistance(p, {114.0F, 84.0F}, {110.0F, 14.0F}, 5.0F); }), leg);
  pic.part(both([](vec2 p) { return ellipseDistance(p, {104.0F, 11.0F}, {14.0F, 5.0F}); }), leg);
  // Wings held out from the body, tipped in black.
  const Distance wing = both([](vec2 p) { return ellipseDistance(p, {66.0F, 120.0F}, {40.0F, 16.0F}, -0.3F); });
  pic.part(wing, deep);
  pic.fill(intersect(wing, [](vec2 p) { return p.x - 42.0F; }), tip);
  pic.fill(intersect(wing, [](vec2 p) { return (kSize - 42.0F) - p.x; }), tip);
  pic.part([](vec2 p) { return ellipseDistance(p, {kMid, 106.0F}, {42.0F, 38.0F}); }, pink);
  // A long neck, the small round head with a crest, eyes either side and a yellow beak.
  pic.part([](vec2 p) { return capsuleDistance(p, {kMid, 130.0F}, {kMid, 190.0F}, 8.0F); }, pink);
  pic.part([](vec2 p) { return polygonDistance(p, {{120.0F, 220.0F}, {kMid, 246.0F}, {136.0F, 220.0F}}); }, deep);
  pic.part([](vec2 p) { return circleDistance(p, {kMid, 204.0F}, 26.0F); }, pink);
  pic.fill(both([](vec2 p) { return circleDistance(p, {112.0F, 210.0F}, 7.5F); }), vec3(1.0F));
  eyes(pic, {113.0F, 209.0F}, {4.5F, 4.5F});
  pic.part([](vec2 p) { return polygonDistance(p, {{117.0F, 200.0F}, {139.0F, 200.0F}, {kMid, 176.0F}}); }, beak);
  return pic.finish("portrait bird");
}

std::shared_ptr<engine::Sprite> knight() {
  const vec3 silver = hex(0xC9CED6), steel = hex(0x6B7380), red = hex(0xC62828), gold = hex(0xE6B422);
  const vec3 slit = hex(0x15171C);
  Painter pic;
  // The red cape hangs from the shoulders and flares out behind the body.
  pic.part(
      [](vec2 p) {
        return polygonDistance(p, {{88.0F, 140.0F}, {168.0F, 140.0F}, {206.0F, 8.0F}, {50.0F, 8.0F}});
      },
      red);
  // Steel legs, the silver breastplate with its gold stripe and belt.
  pic.part(both([](vec2 p) { return boxDistance(p, {108.0F, 26.0F}, {15.0F, 22.0F}, 4.0F); }), steel);
  pic.part(both([](vec2 p) { return capsuleDistance(p, {78.0F, 118.0F}, {72.0F, 66.0F}, 12.0F); }), steel);
  pic.part(both([](vec2 p) { return circleDistance(p, {72.0F, 62.0F}, 13.0F); }), silver);
  pic.part([](vec2 p) { return boxDistance(p, {kMid, 90.0F}, {44.0F, 44.0F}, 8.0F); }, silver);
  pic.fill([](vec2 p) { return boxDistance(p, {kMid, 100.0F}, {6.0F, 26.0F}, 2.0F); }, gold);
  pic.part([](vec2 p) { return boxDistance(p, {kMid, 52.0F}, {46.0F, 6.0F}, 2.0F); }, gold);
  pic.part(both([](vec2 p) { return circleDistance(p, {82.0F, 128.0F}, 20.0F); }), silver);
  // The red plume, then the domed helmet with its T-shaped slit.
  pic.part([](vec2 p) { return ellipseDistance(p, {134.0F, 222.0F}, {13.0F, 26.0F}, -0.35F); }, red);
  pic.part([](vec2 p) { return boxDistance(p, {kMid, 170.0F}, {38.0F, 40.0F}, 26.0F); }, silver);
  pic.fill([](vec2 p) { return boxDistance(p, {kMid, 174.0F}, {27.0F, 4.5F}, 1.5F); }, slit);
  pic.fill([](vec2 p) { return boxDistance(p, {kMid, 160.0F}, {4.0F, 14.0F}, 1.5F); }, slit);
  return pic.finish("portrait knight");
}

std::shared_ptr<engine::Sprite> blob() {
  const vec3 mint = hex(0x6FD6A0), belly = hex(0xC9F5DC), feet = hex(0x3FAF77), inner = hex(0xF59FB8);
  const vec3 eye = hex(0x1C1C24), pom = hex(0xFFFFFF);
  Painter pic;
  // The pom-pom tail peeks out from behind, low on one side.
  pic.part([](vec2 p) { return circleDistance(p, {206.0F, 58.0F}, 21.0F); }, pom);
  // Long ears standing up, pink inside, behind the round body.
  pic.part(both([](vec2 p) { return capsuleDistance(p, {104.0F, 150.0F}, {84.0F, 226.0F}, 17.0F); }), mint);
  pic.fill(both([](vec2 p) { return capsuleDistance(p, {102.0F, 160.0F}, {86.0F, 222.0F}, 8.0F); }), inner);
  pic.part(both([](vec2 p) { return ellipseDistance(p, {96.0F, 20.0F}, {22.0F, 13.0F}); }), feet);
  pic.part(both([](vec2 p) { return circleDistance(p, {50.0F, 92.0F}, 13.0F); }), mint);
  pic.part([](vec2 p) { return ellipseDistance(p, {kMid, 98.0F}, {80.0F, 76.0F}); }, mint);
  pic.fill([](vec2 p) { return ellipseDistance(p, {kMid, 70.0F}, {50.0F, 38.0F}); }, belly);
  // Big eyes, pink cheeks and a small smile.
  eyes(pic, {104.0F, 116.0F}, {10.0F, 12.0F});
  pic.fill(both([](vec2 p) { return ellipseDistance(p, {84.0F, 100.0F}, {11.0F, 6.0F}); }), inner, 0.9F);
  pic.fill(
      [=](vec2 p) {
        const float ring = std::abs(circleDistance(p, {kMid, 108.0F}, 11.0F)) - 2.5F;
        return std::max(ring, p.y - 104.0F);
      },
      eye);
  return pic.finish("portrait blob");
}

}  // namespace

std::shared_ptr<engine::Sprite> characterPortrait(int index) {
  static const std::array<std::shared_ptr<engine::Sprite>, kCharacterCount> portraits{
      {fox(), robot(), bird(), knight(), blob()}};
  if (index < 0 || index >= kCharacterCount) index = 0;
  return portraits[static_cast<std::size_t>(index)];
}

}  // namespace game::content
