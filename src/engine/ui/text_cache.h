#pragma once
// Pictures of label texts for drawing: rasterised (SDL2_ttf, see TextRasterizer) the first
// time a text is drawn at a size, kept while it is drawn, and dropped once it has not been drawn
// for two seconds of frames, so a changing score keeps only its recent values. The font is
// looked for at the first text, so an app that never draws a label never opens one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/text_rasterizer.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_draw_list.h"

namespace engine {

class TextCache final : public TextPictures {
 public:
  TextCache();
  ~TextCache() override;
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Marks the picture drawn in the current frame. Null when there is no font.
  const Texture* picture(const TextKey& key) override;

  // Frames count drawn frames: call once before a frame's pictures are asked for, and endFrame
  // after; every 60th frame drops what was not drawn in the last 120.
  void beginFrame() { ++frame_; }
  void endFrame();
  // Drops every picture not drawn in the current frame.
  void releaseUnused();
  std::size_t size() const;

 private:
  struct Entry {
    std::string text;
    int pixelSize = 0;
    int wrapWidth = 0;
    bool bold = false;
    TextAlign align = TextAlign::Center;
    std::shared_ptr<Texture> picture;
    std::uint64_t lastUsed = 0;
  };
  void sweep(bool everythingOld);

  std::unordered_map<std::size_t, std::vector<Entry>> entries_;
  std::unique_ptr<TextRasterizer> rasterizer_;
  TextBitmap scratch_;
  std::uint64_t frame_ = 0;
};

}  // namespace engine
