/*
 * Finds a font file once, then renders label text through a cache of fonts opened per pixel size
 * and weight. The library draws white glyphs on its own surface, and render() keeps just their
 * alpha, turning the rows bottom-up. An empty font path marks the whole rasterizer as unable to
 * draw, whether the library failed to start or no file was found.
 */
#include "engine/render/text_rasterizer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/log.h"

namespace engine {

std::string findUiFontFile() {
  std::string path;
  if (FcInit()) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    if (pattern) {
      // Both substitutions must run before FcFontMatch, which expects a completed pattern. The
      // match may be another family when the named one is not installed.
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        // Copy the name before the pattern that owns it goes.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
          path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
      }
      FcPatternDestroy(pattern);
    }
  }
  std::error_code ec;
  if (!path.empty() && std::filesystem::exists(path, ec)) return path;
  const char* fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (std::filesystem::exists(fallback, ec)) return fallback;
  return {};
}

TextRasterizer::TextRasterizer() {
  // The library is started only if nobody else has done so, and ttfStarted_ records that, so the
  // destructor never shuts it down under another user.
  if (TTF_WasInit() == 0) {
    if (TTF_Init() != 0) {
      log(std::string("text: SDL_ttf could not start (") + TTF_GetError() + "); labels draw no text");
      return;
    }
    ttfStarted_ = true;
  }
  fontPath_ = findUiFontFile();
  if (fontPath_.empty()) log("text: no sans-serif font found (install fonts-dejavu-core); labels draw no text");
}

TextRasterizer::~TextRasterizer() {
  // Fonts must be closed before TTF_Quit; entries are null where opening failed.
  for (auto& [key, f] : fonts_) {
    if (f) TTF_CloseFont(f);
  }
  fonts_.clear();
  if (ttfStarted_) TTF_Quit();
}

TTF_Font* TextRasterizer::font(int pixelSize, bool bold) {
  const auto key = std::make_pair(pixelSize, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), pixelSize);
  if (!f) {
    log("text: cannot open font '" + fontPath_ + "': " + TTF_GetError());
  } else {
    if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  }
  // A failed open is cached as null too, so each size and weight is tried and logged once.
  fonts_.emplace(key, f);
  return f;
}

bool TextRasterizer::render(std::string_view text, int pixelSize, bool bold, int wrapWidth, TextAlign align,
                            TextBitmap& out) {
  out.width = out.height = 0;
  out.rgba.clear();
  if (text.empty() || !ok()) return false;
  // Clamped before the lookup, so requests for 600 and 900 share the entry for 512.
  TTF_Font* f = font(std::clamp(pixelSize, 2, 512), bold);
  if (!f) return false;
  // Alignment is state on the cached font, so it is set for each render; the previous label may
  // have left another value.
  TTF_SetFontWrappedAlign(f, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                             : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_CENTER);
  // A string_view need not end in a null character, which the C call requires.
  const std::string owned(text);
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface =
      TTF_RenderUTF8_Blended_Wrapped(f, owned.c_str(), white, static_cast<Uint32>(std::max(wrapWidth, 0)));
  if (!surface) return false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surface);
  if (!argb) return false;
  out.width = argb->w;
  out.height = argb->h;
  // Everything starts at 255, so the loop has only alpha to write and the colour stays white.
  out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4U, 255);
  SDL_LockSurface(argb);
  const auto* src = static_cast<const std::uint8_t*>(argb->pixels);
  for (int y = 0; y < out.height; ++y) {
    // Surface rows run top-down with padding; ours run bottom-up.
    const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(y) * argb->pitch;
    // In a picture 3 rows high, source row 0 goes to row 2.
    std::uint8_t* dst =
        out.rgba.data() + static_cast<std::size_t>(out.height - 1 - y) * static_cast<std::size_t>(out.width) * 4U;
    for (int x = 0; x < out.width; ++x) {
      Uint32 px = 0;
      std::memcpy(&px, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
      // ARGB8888 describes the packed 32-bit value, so alpha is the top byte on either byte order:
      // 0x80FFFFFF gives 128.
      dst[static_cast<std::size_t>(x) * 4U + 3U] = static_cast<std::uint8_t>(px >> 24);
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}

}  // namespace engine
