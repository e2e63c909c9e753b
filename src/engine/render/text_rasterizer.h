#pragma once
// Turns label text into pictures with SDL2_ttf, in the font fontconfig gives for "DejaVu Sans"
// (any sans-serif, then DejaVu's usual path as a last resort). Output is white with the glyph
// coverage in alpha, rows bottom-up like our textures, ready to be tinted by the label colour.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TTF_Font = struct _TTF_Font;

namespace engine {

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class TextRasterizer {
 public:
  TextRasterizer();
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  // False when no font could be opened (logged once); labels then draw nothing.
  bool ok() const { return !fontPath_.empty(); }
  const std::string& fontPath() const { return fontPath_; }

  // Lines break at '\n' and, when wrapWidth > 0, at that many pixels. False for empty text or
  // no font; `out` is then empty.
  bool render(std::string_view text, int pixelSize, bool bold, int wrapWidth, TextAlign align, TextBitmap& out);

 private:
  TTF_Font* font(int pixelSize, bool bold);

  std::string fontPath_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  bool ttfStarted_ = false;
};

// The font file for the UI: fontconfig's match for DejaVu Sans; empty when none exists.
std::string findUiFontFile();

}  // namespace engine
