/*
 * Appends JSON to one string, working out the commas as it goes. Values and opening brackets first
 * pass through beforeValue(), which consults a stack with one "has an item" flag per open
 * container. key() writes its own comma and sets afterKey_, so the value that follows adds none.
 * Strings and keys share writeString() for escaping and UTF-8 repair.
 */
#include "engine/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>

namespace engine {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool isContinuation(unsigned char c) { return (c & 0xC0U) == 0x80U; }

// Length of the valid UTF-8 sequence starting at s[i] (a byte >= 0x80), or 0 with `consumed`
// set to the bytes of the longest invalid prefix, which one replacement character stands for.
std::size_t utf8Sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t need = 0;
  // These bounds apply to the second byte only; some lead bytes narrow them, and later bytes need
  // just the continuation pattern.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    consumed = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (c < lo || c > hi) : !isContinuation(c)) break;
  }
  if (k > need) return need + 1;
  // Counts the lead and the continuation bytes that fitted: for E2 82 41 it is 2, so the 41 is
  // read again as a plain "A".
  consumed = k;
  return 0;
}

}  // namespace

JsonWriter::JsonWriter(std::size_t reserveBytes) {
  out_.reserve(reserveBytes);
  hasItem_.reserve(16);
}

void JsonWriter::clear() {
  out_.clear();
  hasItem_.clear();
  // Without this, a clear() right after key() would make the next value skip its comma handling.
  afterKey_ = false;
}

void JsonWriter::beforeValue() {
  // key() has already placed the comma and marked the container as non-empty.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // Outside an object the caller is writing array items (or one top-level value).
  if (!hasItem_.empty()) {
    // In [1,2] the first value finds 0 and sets 1; the second finds 1 and writes the comma. With
    // no container open nothing is added.
    if (hasItem_.back() != 0) out_.push_back(',');
    hasItem_.back() = 1;
  }
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  out_.push_back('{');
  // Pushed after beforeValue(), so the comma and flag belong to the parent and the new container
  // starts empty.
  hasItem_.push_back(0);
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  out_.push_back('[');
  hasItem_.push_back(0);
  return *this;
}

// The stack does not record which bracket was opened, so callers must pair endObject() and
// endArray() themselves.
void JsonWriter::pop(char closer) {
  assert(!hasItem_.empty() && !afterKey_);
  if (hasItem_.empty()) return;  // unbalanced end: keep the text as it is rather than corrupt it
  hasItem_.pop_back();
  out_.push_back(closer);
}

JsonWriter& JsonWriter::endObject() {
  pop('}');
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  pop(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
  assert(!afterKey_);
  if (!hasItem_.empty()) {
    if (hasItem_.back() != 0) out_.push_back(',');
    hasItem_.back() = 1;
  }
  writeString(k);
  out_.push_back(':');
  afterKey_ = true;
  return *this;
}

void JsonWriter::writeString(std::string_view s) {
  out_.push_back('"');
  std::size_t runStart = 0;
  std::size_t i = 0;
  // Copies the pending run from runStart up to i, so unescaped text goes out in blocks. For a"b it
  // writes a, then the escaped quote, then b in the last flush.
  auto flush = [&] { out_.append(s.data() + runStart, i - runStart); };
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t consumed = 0;
      const std::size_t len = utf8Sequence(s, i, consumed);
      if (len != 0) {
        i += len;
        // Valid multi-byte text stays in the run and is copied unchanged.
        continue;
      }
      flush();
      out_.append("\\ufffd");
      i += consumed;
      runStart = i;
      continue;
    }
    flush();
    switch (c) {
      case '"':
        out_.append("\\\"");
        break;
      case '\\':
        out_.append("\\\\");
        break;
      case '\n':
        out_.append("\\n");
        break;
      case '\r':
        out_.append("\\r");
        break;
      case '\t':
        out_.append("\\t");
        break;
      case '\b':
        out_.append("\\b");
        break;
      case '\f':
        out_.append("\\f");
        break;
      default: {
        const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4U], kHex[c & 0xFU]};
        out_.append(esc, sizeof esc);
      }
    }
    ++i;
    runStart = i;
  }
  flush();
  out_.push_back('"');
}

JsonWriter& JsonWriter::value(std::string_view s) {
  beforeValue();
  writeString(s);
  return *this;
}

// Without this overload a string literal would pick value(bool), as pointer to bool outranks the
// conversion to string_view.
JsonWriter& JsonWriter::value(const char* s) {
  if (s == nullptr) return null();
  return value(std::string_view(s));
}

JsonWriter& JsonWriter::value(bool b) {
  beforeValue();
  out_.append(b ? "true" : "false");
  return *this;
}

namespace {
template <typename T>
void appendNumber(std::string& out, T v) {
  // Room enough for the longest 64-bit integer or shortest-form double, so the result needs no
  // error check.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}
}  // namespace

JsonWriter& JsonWriter::value(int v) {
  beforeValue();
  appendNumber(out_, v);
  return *this;
}

JsonWriter& JsonWriter::value(long v) {
  beforeValue();
  appendNumber(out_, v);
  return *this;
}

JsonWriter& JsonWriter::value(long long v) {
  beforeValue();
  appendNumber(out_, v);
  return *this;
}

JsonWriter& JsonWriter::value(unsigned v) {
  beforeValue();
  appendNumber(out_, v);
  return *this;
}

JsonWriter& JsonWriter::value(unsigned long v) {
  beforeValue();
  appendNumber(out_, v);
  return *this;
}

JsonWriter& JsonWriter::value(unsigned long long v) {
  beforeValue();
  appendNumber(out_, v);
  return *this;
}

JsonWriter& JsonWriter::value(float f) {
  // Tested before beforeValue() because null() calls it itself; calling it twice would put a stray
  // comma after a key.
  if (!std::isfinite(f)) return null();
  beforeValue();
  appendNumber(out_, f);
  return *this;
}

JsonWriter& JsonWriter::value(double d) {
  if (!std::isfinite(d)) return null();
  beforeValue();
  appendNumber(out_, d);
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_.append("null");
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  // Only the comma is handled here; the fragment is not checked, so a malformed one spoils the
  // whole text.
  beforeValue();
  out_.append(json);
  return *this;
}

}  // namespace engine
