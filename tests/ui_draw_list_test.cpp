// The UI draw list without a display: where images and labels put their quads (aspect fit,
// fill, nine-slice, label alignment), how masks clip and batches split, and that a click lands on
// exactly what is drawn on top.
#include "engine/ui/ui_draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/game_object.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace ui_draw_list_test {
namespace {

using engine::App;
using engine::GameObject;
using engine::UiDrawList;
using engine::UiNode;

// A quad reduced to two opposite corners, in screen pixels with y running up, and the texture
// coordinates at those corners. Expected tables and quads read back from the draw list share this
// form, so they can be compared index by index. It fits upright quads only; a rotated one cannot
// be described by two corners.
struct Quad {
  glm::vec2 min{0.0F};
  glm::vec2 max{0.0F};
  glm::vec2 uvMin{0.0F};
  glm::vec2 uvMax{0.0F};
};

// Gives the first match in list order, so a test that looks a name up has to keep it unique. Null
// is a meaningful answer: the clip test uses it to prove that an object got no node at all. The
// pointer refers into the list's own nodes, so it must not be used after the list is gone or built
// again.
const UiNode* nodeOf(const UiDrawList& list, const std::string& name) {
  for (const UiNode& n : list.nodes()) {
    if (n.object && n.object->name() == name) return &n;
  }
  return nullptr;
}

// The node's quads as corner boxes (bottom-left and top-right vertex of each).
std::vector<Quad> quadsOf(const UiDrawList& list, const UiNode& node) {
  // A quad is six vertices, two triangles, so the loop steps by six and takes vertices 0 and 2 as
  // opposite corners. Adding 5 to the index, instead of taking 5 from the unsigned count, keeps a
  // node without vertices from wrapping round: with a count of 0 the condition fails at once and
  // the result is empty.
  std::vector<Quad> out;
  const auto& v = list.screen().vertices;
  for (std::uint32_t i = node.firstVertex; i + 5 < node.firstVertex + node.vertexCount; i += 6) {
    out.push_back({v[i].position, v[i + 2].position, v[i].uv, v[i + 2].uv});
  }
  return out;
}

// Order counts here: quad i is compared with quad i, so a table must list its quads in drawing
// order. Positions may be off by a thousandth of a pixel; texture coordinates get a tighter limit
// because they span only 0 to 1.
void expectQuads(const std::vector<Quad>& got, const std::vector<Quad>& want, const std::string& what) {
  // A failed ASSERT leaves this helper but not the test that called it. It is needed before the
  // loop, which indexes both vectors by the size of the first.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(got[i].min[k], want[i].min[k], 1e-3F) << what << " quad " << i << " min " << k;
      EXPECT_NEAR(got[i].max[k], want[i].max[k], 1e-3F) << what << " quad " << i << " max " << k;
      EXPECT_NEAR(got[i].uvMin[k], want[i].uvMin[k], 1e-5F) << what << " quad " << i << " uv min " << k;
      EXPECT_NEAR(got[i].uvMax[k], want[i].uvMax[k], 1e-5F) << what << " quad " << i << " uv max " << k;
    }
  }
}

// A nine-slice's quads from its column and row edges (empty cells are left out, as drawn).
std::vector<Quad> grid(const float xs[4], const float ys[4], const float us[4], const float vs[4]) {
  // Cells go row by row from the bottom, left to right within a row, which is the order
  // expectQuads then demands of the draw list. Four edges an axis give at most nine quads; with x
  // edges 625, 640, 640, 655 the middle column has no width and six remain.
  std::vector<Quad> out;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
      out.push_back({{xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}});
    }
  }
  return out;
}

// The rect is x, y, width and height in texture pixels, and is set after creation so that a sprite
// can show just a part of its texture. The border defaults to zero, which leaves nothing to slice.
std::shared_ptr<engine::Sprite> spriteOf(int w, int h, glm::vec4 rect, glm::vec4 border = glm::vec4(0.0F)) {
  auto s = engine::Sprite::create(engine::Texture::create(w, h, "art"), "art", border);
  s->rect = rect;
  return s;
}

// Every canvas of the app, lowest sortingOrder first, each laid out.
std::vector<engine::Canvas*> laidOutCanvases(App& app) {
  // The tests that use this build the list without running a frame, so the layout has to happen
  // here, before build reads the rectangles. The stable sort keeps canvases of equal sortingOrder
  // in the order they were found.
  std::vector<engine::Canvas*> canvases;
  app.findObjectsOfType(canvases);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const engine::Canvas* a, const engine::Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (engine::Canvas* c : canvases) c->layout();
  return canvases;
}

// Label pictures of a known size: 8 pixels a character plus one, and the pixel size plus three
// high; odd sizes, so placing them needs rounding.
class FakeTexts : public engine::TextPictures {
 public:
  // Makes a new picture for each request and caches nothing, so the number of keys is also the
  // number of times the list asked. "Hi" at size 32 gives 2 * 8 + 1 = 17 by 32 + 3 = 35 pixels.
  const engine::Texture* picture(const engine::TextKey& key) override {
    // The text is copied into a string of its own, so the record can be checked after the call
    // whatever happens to the key.
    keys.push_back({std::string(key.text), key.pixelSize, key.wrapWidth, key.bold, key.align});
    pictures.push_back(engine::Texture::create(static_cast<int>(key.text.size()) * 8 + 1, key.pixelSize + 3));
    return pictures.back().get();
  }
  // What was asked for, in a form that owns its text. Entry i of keys belongs to entry i of
  // pictures.
  struct Key {
    std::string text;
    int pixelSize;
    int wrapWidth;
    bool bold;
    engine::TextAlign align;
  };
  std::vector<Key> keys;
  // Owns the textures whose raw pointers picture() hands out. Growing the vector moves only the
  // shared pointers, so earlier textures stay where they are. The draw list's batches hold such
  // raw pointers, so this object must live as long as they are read.
  std::vector<std::shared_ptr<engine::Texture>> pictures;
};

// ---------------------------------------------------------------------------------------------
// Layout

TEST(UiDrawListLayout, ImagesCoverTheirRectangleAsTheirTypeSays) {
  // The image's rectangle is 200 x 100 around the screen's centre: (540, 310) to (740, 410).
  struct Case {
    const char* what;
    // Changes the image or its rectangle after creation and before layout, so new sizes and pivots
    // count in the quads.
    std::function<void(engine::Image&, engine::RectTransform&)> setUp;
    std::vector<Quad> want;
  };
  // The edges lie 20 pixels in from each side: 540 + 20 and 740 - 20.
  const float sliceXs[4] = {540, 560, 720, 740};
  const float sliceYs[4] = {310, 330, 390, 410};
  // The same 20 pixels measured on the 64-pixel texture: 20 / 64 and (64 - 20) / 64. Sprite and
  // borders are equal both ways, so these serve for rows as well as columns.
  const float sliceUs[4] = {0.0F, 20.0F / 64.0F, 44.0F / 64.0F, 1.0F};
  // 30 wide: both 20-pixel borders shrink to 15 and the middle column vanishes.
  const float narrowXs[4] = {625, 640, 640, 655};
  const std::vector<Case> cases = {
      {"no sprite: one white quad",
       [](engine::Image&, engine::RectTransform&) {},
       {{{540, 310}, {740, 410}, {0, 0}, {1, 1}}}},
      {"a sprite shows its part of the texture",
       [](engine::Image& i, engine::RectTransform&) {
         // The part starts at 32 / 128 = 0.25 and ends at (32 + 64) / 128 = 0.75 across; upwards
         // it is 16 / 64 = 0.25 to (16 + 32) / 64 = 0.75.
         i.sprite = spriteOf(128, 64, {32, 16, 64, 32});
       },
       {{{540, 310}, {740, 410}, {0.25F, 0.25F}, {0.75F, 0.75F}}}},
      {"preserveAspect fits a square into the middle",
       [](engine::Image& i, engine::RectTransform&) {
         i.sprite = spriteOf(64, 64, {0, 0, 64, 64});
         // The height of 100 is the tighter side, so the square becomes 100 x 100 and the spare
         // 100 pixels of width are split evenly: 590 to 690.
         i.preserveAspect = true;
       },
       {{{590, 310}, {690, 410}, {0, 0}, {1, 1}}}},
      {"preserveAspect places the fit by the pivot",
       [](engine::Image& i, engine::RectTransform& rt) {
         i.sprite = spriteOf(64, 64, {0, 0, 64, 64});
         i.preserveAspect = true;
         // The rectangle becomes (640, 360) to (840, 460), and the 100 x 100 fit sits at its lower
         // left, where the pivot is, instead of in its middle.
         rt.setPivot({0.0F, 0.0F});  // the rectangle now runs from the centre up and right
       },
       {{{640, 360}, {740, 460}, {0, 0}, {1, 1}}}},
      {"preserveAspect of a tall sprite keeps the width",
       [](engine::Image& i, engine::RectTransform& rt) {
         i.sprite = spriteOf(32, 64, {0, 0, 32, 64});
         i.preserveAspect = true;
         // Now the width is the tighter side: 100 wide at a ratio of 1 to 2 makes 200 high,
         // centred in the 300 available, so y runs from 260 to 460.
         rt.setSizeDelta({100.0F, 300.0F});
       },
       {{{590, 260}, {690, 460}, {0, 0}, {1, 1}}}},
      {"filled a quarter from the left",
       [](engine::Image& i, engine::RectTransform&) {
         i.type = engine::ImageType::Filled;
         // A quarter of 200 is 50 pixels, so the quad ends at 590. The texture coordinate stops at
         // 0.25 too: the picture is cut off, not squeezed.
         i.fillAmount = 0.25F;
       },
       {{{540, 310}, {590, 410}, {0, 0}, {0.25F, 1}}}},
      {"filled half from the top",
       [](engine::Image& i, engine::RectTransform&) {
         i.type = engine::ImageType::Filled;
         i.fillMethod = engine::FillMethod::Vertical;
         // For a vertical fill the end is the top, so the upper half remains, both in y (360 to
         // 410) and in v (0.5 to 1).
         i.fillFromEnd = true;
         i.fillAmount = 0.5F;
       },
       {{{540, 360}, {740, 410}, {0, 0.5F}, {1, 1}}}},
      {"filled beyond 1 is full",
       [](engine::Image& i, engine::RectTransform&) {
         i.type = engine::ImageType::Filled;
         i.fillAmount = 3.0F;
       },
       {{{540, 310}, {740, 410}, {0, 0}, {1, 1}}}},
      {"filled to nothing draws nothing",
       [](engine::Image& i, engine::RectTransform&) {
         i.type = engine::ImageType::Filled;
         // No quads are expected, but the node itself must still exist, because the checks after
         // the build look it up and require it to take clicks.
         i.fillAmount = 0.0F;
       },
       {}},
      {"sliced keeps its borders at their pixel size",
       [](engine::Image& i, engine::RectTransform&) {
         i.sprite = spriteOf(64, 64, {0, 0, 64, 64}, glm::vec4(20.0F));
         i.type = engine::ImageType::Sliced;
       },
       grid(sliceXs, sliceYs, sliceUs, sliceUs)},
      {"sliced shrinks both borders together in a narrow rectangle",
       [](engine::Image& i, engine::RectTransform& rt) {
         i.sprite = spriteOf(64, 64, {0, 0, 64, 64}, glm::vec4(20.0F));
         i.type = engine::ImageType::Sliced;
         // Only the width is too small for its borders. The rows keep their 20 pixels, and the
         // texture coordinates still cover the full 20 / 64 of each border, so the side borders
         // are squeezed to 15 pixels and not cropped.
         rt.setSizeDelta({30.0F, 100.0F});
       },
       grid(narrowXs, sliceYs, sliceUs, sliceUs)},
      {"sliced without a sprite is one quad",
       [](engine::Image& i, engine::RectTransform&) { i.type = engine::ImageType::Sliced; },
       {{{540, 310}, {740, 410}, {0, 0}, {1, 1}}}},
      {"invisible draws nothing", [](engine::Image& i, engine::RectTransform&) { i.color.a = 0.0F; }, {}},
  };
  for (const Case& c : cases) {
    // A new app for each case, so no canvas or image of an earlier case ends up in the list.
    App app;
    engine::Canvas& canvas = engine::makeCanvas(app);
    engine::Image& image =
        engine::addUiImage(app, canvas.gameObject(), "Pic", {0.5F, 0.5F}, {0, 0}, {200, 100}, engine::Color(1));
    c.setUp(image, *image.gameObject().getComponent<engine::RectTransform>());
    UiDrawList list;
    list.build(laidOutCanvases(app), {}, nullptr);
    const UiNode* node = nodeOf(list, "Pic");
    ASSERT_NE(node, nullptr) << c.what;
    expectQuads(quadsOf(list, *node), c.want, c.what);
    // Clicks take the whole rectangle, whatever part of it the picture covers.
    const glm::vec2 corner(node->toScreen * glm::vec4(node->rect.min + 1.0F, 0.0F, 1.0F));
    // The point is one unit inside the lower-left corner of the node's own rectangle, carried to
    // the screen. In several cases nothing is drawn there: a fill of the top half leaves (541,
    // 311) bare, yet the click must count.
    EXPECT_TRUE(node->takesClicks && node->contains(corner)) << c.what;
  }
}

// The fractional centre and the odd picture size make rounding matter. For MiddleCenter, x is
// 640.3 - 8.5 = 631.8, rounded to 632, and y is 360.7 - 17.5 = 343.2, rounded to 343. Only the
// corner is rounded; the quad keeps the picture's exact 17 x 35.
TEST(UiDrawListLayout, LabelsSitByTheirAlignmentOnWholePixelsAtTheSizeTheyShow) {
  // The rectangle: 300 x 100 around (640.3, 360.7); "Hi" at size 32 is a 17 x 35 picture.
  const float left = 490.3F;
  const float right = 790.3F;
  const float top = 410.7F;
  const float bottom = 310.7F;
  using A = engine::TextAnchor;
  using T = engine::TextAlign;
  struct Case {
    A anchor;
    // The alignment the label should ask for; it follows from the anchor's column, whatever its
    // row.
    T align;
    float x;  // the picture's bottom-left corner on screen
    float y;
  };
  const Case cases[] = {
      {A::UpperLeft, T::Left, std::round(left), std::round(top - 35)},
      {A::UpperCenter, T::Center, std::round(640.3F - 8.5F), std::round(top - 35)},
      {A::UpperRight, T::Right, std::round(right - 17), std::round(top - 35)},
      {A::MiddleLeft, T::Left, std::round(left), std::round(360.7F - 17.5F)},
      {A::MiddleCenter, T::Center, std::round(640.3F - 8.5F), std::round(360.7F - 17.5F)},
      {A::MiddleRight, T::Right, std::round(right - 17), std::round(360.7F - 17.5F)},
      {A::LowerLeft, T::Left, std::round(left), std::round(bottom)},
      {A::LowerCenter, T::Center, std::round(640.3F - 8.5F), std::round(bottom)},
      {A::LowerRight, T::Right, std::round(right - 17), std::round(bottom)},
  };
  for (const Case& c : cases) {
    App app;
    engine::Canvas& canvas = engine::makeCanvas(app);
    engine::Label& label = engine::addUiLabel(app, canvas.gameObject(), "Text", {0.5F, 0.5F}, {0.3F, 0.7F}, {300, 100},
                                              "Hi", 32, engine::Color(1), c.anchor);
    // Declared before the list, and so destroyed after it, since the list's batches point at its
    // textures.
    FakeTexts texts;
    UiDrawList list;
    list.build(laidOutCanvases(app), {}, &texts);
    const std::string what = "anchor " + std::to_string(static_cast<int>(c.anchor));
    // Exactly one request, and a guard for the keys[0] and pictures[0] used below.
    ASSERT_EQ(texts.keys.size(), 1U) << what;
    EXPECT_EQ(texts.keys[0].pixelSize, 32) << what;
    EXPECT_EQ(texts.keys[0].wrapWidth, 300) << what << ": wraps at the rectangle's width";
    EXPECT_EQ(texts.keys[0].align, c.align) << what;
    const UiNode* node = nodeOf(list, "Text");
    ASSERT_NE(node, nullptr) << what;
    expectQuads(quadsOf(list, *node), {{{c.x, c.y}, {c.x + 17, c.y + 35}, {0, 0}, {1, 1}}}, what);
    ASSERT_EQ(list.screen().batches.size(), 1U) << what;
    EXPECT_EQ(list.screen().batches[0].texture, texts.pictures[0].get())
        << what << ": the quad samples the text's picture";
    (void)label;
  }
}

// The size on screen decides what is rasterised. In the doubled window the canvas scale is 2, so
// size 32 is asked for as 64 and a width of 300 as a wrap of 600.
TEST(UiDrawListLayout, LabelsRasteriseAtScreenSizeAndDrawNothingWhenThereIsNothingToShow) {
  struct Case {
    const char* what;
    glm::vec2 screen;
    std::function<void(engine::Label&)> setUp;
    bool drawn;
    // This and wrapWidth are read only for cases that draw; the others leave the loop before the
    // comparison, so their zeros are mere fillers.
    int pixelSize;
    int wrapWidth;
  };
  const std::vector<Case> cases = {
      {"a window twice the reference size doubles the pixel size and the wrap",
       {2560, 1440},
       [](engine::Label&) {},
       true,
       64,
       600},
      {"without wrap lines break only at newlines", {1280, 720}, [](engine::Label& l) { l.wrap = false; }, true, 32, 0},
      {"empty text", {1280, 720}, [](engine::Label& l) { l.text.clear(); }, false, 0, 0},
      {"invisible", {1280, 720}, [](engine::Label& l) { l.color.a = 0.0F; }, false, 0, 0},
      {"squashed flat",
       {1280, 720},
       [](engine::Label& l) {
         // With no height on screen there is nothing to rasterise, but the node stays in the list.
         l.transform().setLocalScale({1.0F, 0.0F, 1.0F});
       },
       false,
       0,
       0},
  };
  for (const Case& c : cases) {
    App app;
    // Has to come before the layout, which takes the canvas scale from the screen size.
    app.input().setScreenSize(c.screen);
    engine::Canvas& canvas = engine::makeCanvas(app);
    engine::Label& label =
        engine::addUiLabel(app, canvas.gameObject(), "Text", {0.5F, 0.5F}, {0, 0}, {300, 100}, "Hello", 32);
    c.setUp(label);
    FakeTexts texts;
    UiDrawList list;
    list.build(laidOutCanvases(app), {}, &texts);
    const UiNode* node = nodeOf(list, "Text");
    ASSERT_NE(node, nullptr) << c.what;
    EXPECT_TRUE(node->takesClicks) << c.what << ": a label takes clicks whether or not it shows";
    // An undrawn label must be dropped before the text source is asked, not just left without
    // vertices, so both are checked.
    if (!c.drawn) {
      EXPECT_EQ(node->vertexCount, 0U) << c.what;
      EXPECT_TRUE(texts.keys.empty()) << c.what << ": nothing is rasterised";
      continue;
    }
    ASSERT_EQ(texts.keys.size(), 1U) << c.what;
    EXPECT_EQ(texts.keys[0].pixelSize, c.pixelSize) << c.what;
    EXPECT_EQ(texts.keys[0].wrapWidth, c.wrapWidth) << c.what;
    const std::vector<Quad> q = quadsOf(list, *node);
    ASSERT_EQ(q.size(), 1U) << c.what;
    // "Hello" is 5 * 8 + 1 = 41 wide, and 35 high at size 32 or 67 at size 64. The quad must match
    // these numbers directly; applying the canvas scale a second time would show up here as a
    // doubled quad.
    const glm::vec2 picture(static_cast<float>(texts.pictures[0]->width()),
                            static_cast<float>(texts.pictures[0]->height()));
    EXPECT_NEAR(q[0].max.x - q[0].min.x, picture.x, 1e-3F) << c.what << ": one picture pixel per screen pixel";
    EXPECT_NEAR(q[0].max.y - q[0].min.y, picture.y, 1e-3F) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Clips and batches

TEST(UiDrawListClip, MasksClipTheirSubtreeAndBatchesSplitOnTextureOrClip) {
  App app;
  engine::Canvas& canvas = engine::makeCanvas(app);
  GameObject& root = canvas.gameObject();
  // Shared by C, Peek and D, so the texture stays the same across them and only the clip can split
  // their batches.
  const auto art = spriteOf(8, 8, {0, 0, 8, 8});
  engine::addUiImage(app, root, "A", {0.5F, 0.5F}, {-300, 0}, {50, 50}, engine::Color(1));
  engine::addUiImage(app, root, "B", {0.5F, 0.5F}, {-200, 0}, {50, 50}, engine::Color(1));  // same white: same batch
  engine::addUiImage(app, root, "C", {0.5F, 0.5F}, {-100, 0}, {50, 50}, engine::Color(1), art);
  // A strip from y 30 to 100 (x 590 to 690) masks a child reaching from 90 to 130.
  GameObject& strip = engine::addUiRect(app, root, "Strip", {0.5F, 0.0F}, {0, 65}, {100, 70});
  strip.addComponent<engine::RectMask>();
  // It uses the same texture as C before it, so the batch break between them is due to the mask
  // alone.
  engine::addUiImage(app, strip, "Peek", {0.5F, 0.5F}, {0, 45}, {100, 40}, engine::Color(1), art);
  // A mask with no area hides all below it, for clicks too.
  GameObject& closed = engine::addUiRect(app, root, "Closed", {0.5F, 0.5F}, {200, 0}, {100, 0});
  closed.addComponent<engine::RectMask>();
  // White, and placed between two textured images: if it were drawn after all, it would add a
  // batch and upset the expected list.
  engine::addUiImage(app, closed, "Hidden", {0.5F, 0.5F}, {0, 0}, {100, 100}, engine::Color(1));
  engine::addUiImage(app, root, "D", {0.5F, 0.5F}, {300, 0}, {50, 50}, engine::Color(1), art);

  UiDrawList list;
  list.build(laidOutCanvases(app), {}, nullptr);
  const UiNode* peek = nodeOf(list, "Peek");
  ASSERT_NE(peek, nullptr);
  // The clip is in screen pixels and equals the strip's rectangle, not its overlap with the image,
  // which would start at y = 90.
  EXPECT_EQ(peek->clip.min, glm::vec2(590, 30));
  EXPECT_EQ(peek->clip.max, glm::vec2(690, 100));
  EXPECT_TRUE(peek->contains({640, 95}));
  // The image reaches up to 130, so 115 is inside its rectangle and only the mask's top edge at
  // 100 rules it out.
  EXPECT_FALSE(peek->contains({640, 115})) << "the part outside the mask takes no click";
  EXPECT_EQ(nodeOf(list, "Hidden"), nullptr) << "under a mask with no area";
  EXPECT_EQ(nodeOf(list, "Strip"), nullptr) << "a bare rectangle shows nothing and takes no click";
  ASSERT_NE(nodeOf(list, "A"), nullptr);
  // A node under no mask must still carry a clip with an area, or a check of a point against the
  // clip would reject everything.
  EXPECT_FALSE(engine::UiNode(*nodeOf(list, "A")).clip.empty());

  struct Batch {
    const engine::Texture* texture;
    bool clipped;
    std::uint32_t quads;
  };
  // In order: A and B together, C, Peek, D. C and D have the same texture and the same lack of a
  // clip, but cannot be joined, because Peek is drawn between them and the drawing order must
  // hold.
  const Batch want[] = {{nullptr, false, 2},
                        {art->texture.get(), false, 1},
                        {art->texture.get(), true, 1},
                        {art->texture.get(), false, 1}};
  const auto& batches = list.screen().batches;
  ASSERT_EQ(batches.size(), std::size(want));
  // Where the next batch has to start. Together with the final comparison it shows that the
  // batches cover all the vertices without gap or overlap: 5 quads, 30 vertices.
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < batches.size(); ++i) {
    EXPECT_EQ(batches[i].texture, want[i].texture) << "batch " << i;
    EXPECT_EQ(batches[i].clipped, want[i].clipped) << "batch " << i;
    EXPECT_EQ(batches[i].vertexCount, want[i].quads * 6) << "batch " << i;
    EXPECT_EQ(batches[i].firstVertex, next) << "batch " << i << ": batches run in drawing order, back to back";
    next += batches[i].vertexCount;
  }
  // Batch 2 is the one that holds Peek, so it must carry the same clip as its node.
  EXPECT_EQ(batches[2].clip.min, glm::vec2(590, 30));
  EXPECT_EQ(batches[2].clip.max, glm::vec2(690, 100));
  EXPECT_EQ(next, list.screen().vertices.size());
}

// ---------------------------------------------------------------------------------------------
// Clicks

bool insideTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 p) {
  // The cross product of the edge and the way to the point: positive when the point lies left of u
  // to v, negative when right, zero on the line.
  const auto side = [](glm::vec2 u, glm::vec2 v, glm::vec2 q) {
    return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x);
  };
  const float d1 = side(a, b, p);
  const float d2 = side(b, c, p);
  const float d3 = side(c, a, p);
  // Inside means that no two signs disagree, so either winding works and points on an edge count.
  // For the triangle (0,0), (4,0), (0,4) the point (1,1) gives 4, 8 and 4: inside. The point (5,1)
  // gives 4, -8 and 20: outside.
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// The name of the topmost clickable node whose drawn triangles cover the point inside its clip.
std::string drawnOnTop(const UiDrawList& list, glm::vec2 p) {
  const auto& v = list.screen().vertices;
  // Nodes are in drawing order, so going backwards meets the topmost first and the first hit is
  // the answer.
  for (auto it = list.nodes().rbegin(); it != list.nodes().rend(); ++it) {
    // A node that takes no clicks is passed over instead of ending the search, so what lies
    // beneath it can still be found. The clip is tested apart from the triangles, since a triangle
    // may reach beyond the mask.
    if (!it->takesClicks || !it->clip.contains(p)) continue;
    // Works on single triangles and not on corner boxes, so a rotated image is tested by its true
    // outline.
    for (std::uint32_t i = it->firstVertex; i + 2 < it->firstVertex + it->vertexCount; i += 3) {
      if (insideTriangle(v[i].position, v[i + 1].position, v[i + 2].position, p)) return it->object->name();
    }
  }
  return "";
}

// Compares two independent answers over the whole screen: the hit found from the drawn triangles
// and the one the canvas gives for a click. All images here are plain and visible, so what they
// draw fills their rectangle; an aspect fit or a partial fill would make the two differ by design.
TEST(UiDrawListClicks, AClickLandsOnExactlyWhatIsDrawnOnTop) {
  App app;
  engine::installPresentation(app);
  // Made first but drawn last: its sortingOrder is the highest.
  engine::Canvas& front = engine::makeCanvas(app, "Front");
  front.sortingOrder = 1;
  engine::Canvas& main = engine::makeCanvas(app, "Main");
  engine::Canvas& later = engine::makeCanvas(app, "Later");  // same order as Main, made after it: on top of it
  // Half transparent, but not invisible: with an alpha of 0 nothing would be drawn and the
  // triangles would find no hit.
  const engine::Color c(1.0F, 1.0F, 1.0F, 0.5F);
  GameObject& back =
      engine::addUiImage(app, main.gameObject(), "Back", {0.5F, 0.5F}, {0, 0}, {600, 400}, c).gameObject();
  GameObject& panel = engine::addUiImage(app, back, "Panel", {0.5F, 0.5F}, {-100, 50}, {300, 200}, c).gameObject();
  // Anchored to the panel's upper right corner, so it hangs partly outside its parent, where it
  // must still be hit.
  GameObject& badge = engine::addUiImage(app, panel, "Badge", {1.0F, 1.0F}, {0, 0}, {80, 80}, c).gameObject();
  // Turned, so that a hit test by the upright bounding box would disagree with the triangles near
  // the corners.
  badge.transform().setLocalEulerAngles({0.0F, 0.0F, 30.0F});
  engine::addUiImage(app, main.gameObject(), "Over", {0.5F, 0.5F}, {0, 100}, {200, 100}, c);  // after Back's subtree
  engine::Image& glass = engine::addUiImage(app, main.gameObject(), "Glass", {0.5F, 0.5F}, {150, -100}, {250, 250}, c);
  // It is drawn over parts of Back and of the masked Peek, and clicks there must go to those.
  glass.raycastTarget = false;
  GameObject& strip = engine::addUiRect(app, back, "Strip", {0.5F, 0.0F}, {150, 60}, {120, 60});
  strip.addComponent<engine::RectMask>();
  // Reaches past the strip to the right and above: of (760, 210) to (860, 290) only the part up to
  // (850, 250) shows.
  engine::addUiImage(app, strip, "Peek", {0.5F, 0.5F}, {20, 30}, {100, 80}, c);
  engine::addUiImage(app, front.gameObject(), "Top", {0.5F, 0.5F}, {-180, 120}, {120, 120}, c);
  engine::addUiImage(app, later.gameObject(), "Beside", {0.5F, 0.5F}, {250, 150}, {150, 150}, c);
  // Lays the canvases out. No further frame runs before the sweep, so the draw list and the click
  // lookup see the same positions.
  app.runFrame(1.0 / 60.0);

  engine::UiSystem* ui = engine::UiSystem::find();
  ASSERT_NE(ui, nullptr);
  ui->screenDrawList();
  const UiDrawList& drawn = ui->drawList();
  std::map<std::string, int> seen;
  // Starting at 0.5 with steps of 6 keeps the samples off whole coordinates, where the upright
  // rectangles have their edges and two correct tests might settle a tie differently. That makes
  // 120 rows of 214 points.
  for (float y = 0.5F; y < 720.0F; y += 6.0F) {
    for (float x = 0.5F; x < 1280.0F; x += 6.0F) {
      const glm::vec2 p(x, y);
      const std::string want = drawnOnTop(drawn, p);
      const GameObject* got = engine::Canvas::graphicAt(p);
      // No graphic counts as an empty name, the same as drawnOnTop returns for a bare spot. ASSERT
      // ends the test at the first mismatch, sparing a flood of messages from neighbouring points.
      ASSERT_EQ(got ? got->name() : std::string(), want) << "at " << x << "," << y;
      ++seen[want];
    }
  }
  // Each piece of the fixture is on top somewhere, so every rule above was tested.
  for (const char* name : {"Back", "Panel", "Badge", "Over", "Peek", "Top", "Beside", ""})
    EXPECT_GT(seen[name], 0) << name;
  // Uses count because indexing would add the missing name to the map.
  EXPECT_EQ(seen.count("Glass"), 0U) << "a graphic that lets clicks through never takes one";
}

}  // namespace
}  // namespace ui_draw_list_test
