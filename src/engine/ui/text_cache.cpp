/*
 * Looks up label pictures by every field of the key, rasterises a text only on a miss, and stamps
 * each picture it returns with the current frame. The sweep reads those stamps to tell recent
 * pictures from old ones, so beginFrame() has to run before a frame's lookups and endFrame() after
 * them.
 */
#include "engine/ui/text_cache.h"

#include <functional>
#include <string_view>

namespace engine {
namespace {
constexpr std::uint64_t kSweepEvery = 60;
constexpr std::uint64_t kKeepFrames = 120;
}  // namespace

TextCache::TextCache() = default;
TextCache::~TextCache() = default;

const Texture* TextCache::picture(const TextKey& key) {
  // The hash only picks a bucket. Different keys may share one, so the loop below still compares
  // every field.
  const std::size_t h = std::hash<std::string_view>{}(key.text) ^
                        (static_cast<std::size_t>(key.pixelSize) * 0x9E3779B97F4A7C15ULL) ^
                        (static_cast<std::size_t>(key.wrapWidth) << 20) ^ (static_cast<std::size_t>(key.align) << 8) ^
                        (key.bold ? 1U : 0U);
  std::vector<Entry>& bucket = entries_[h];
  for (Entry& e : bucket) {
    if (e.pixelSize == key.pixelSize && e.wrapWidth == key.wrapWidth && e.bold == key.bold && e.align == key.align &&
        e.text == key.text) {
      e.lastUsed = frame_;
      return e.picture.get();
    }
  }
  if (!rasterizer_) rasterizer_ = std::make_unique<TextRasterizer>();
  if (!rasterizer_->render(key.text, key.pixelSize, key.bold, key.wrapWidth, key.align, scratch_)) {
    // entries_[h] makes the bucket when it is new; removing an empty one keeps failed texts from
    // piling up in the map.
    if (bucket.empty()) entries_.erase(h);
    return nullptr;
  }
  Entry e;
  e.text = std::string(key.text);
  e.pixelSize = key.pixelSize;
  e.wrapWidth = key.wrapWidth;
  e.bold = key.bold;
  e.align = key.align;
  e.lastUsed = frame_;
  e.picture = Texture::create(scratch_.width, scratch_.height, "text");
  e.picture->filter = TextureFilter::Linear;
  e.picture->wrap = TextureWrap::Clamp;
  e.picture->mutableData().swap(scratch_.rgba);
  bucket.push_back(std::move(e));
  return bucket.back().picture.get();
}

void TextCache::endFrame() {
  if (frame_ % kSweepEvery == 0) sweep(false);
}

void TextCache::releaseUnused() { sweep(true); }

std::size_t TextCache::size() const {
  std::size_t n = 0;
  for (const auto& [h, bucket] : entries_) n += bucket.size();
  return n;
}

void TextCache::sweep(bool everythingOld) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    std::erase_if(it->second, [&](const Entry& e) {
      // A picture last used in frame 10 survives the sweep at frame 120 (130 < 120 is false) and
      // goes at frame 180.
      return everythingOld ? e.lastUsed < frame_ : e.lastUsed + kKeepFrames < frame_;
    });
    it = it->second.empty() ? entries_.erase(it) : std::next(it);
  }
}

}  // namespace engine
