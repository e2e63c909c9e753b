/*
 * Walks text one UTF-8 sequence at a time, either to validate it or to copy it with escapes. Both
 * public functions rely on sequenceLength, whose 0 means a malformed byte: validation stops there,
 * while printable escapes that byte and carries on.
 */
#include "engine/printable.h"

namespace engine {
namespace {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when there is none.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  // Plain char may be signed, which would make bytes from 0x80 up compare as negative.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80;   // the allowed range of the second byte rules out overlong forms,
  unsigned char high = 0xBF;  // surrogates and code points above U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would decode to U+D800, the first surrogate, so the second byte must stop at 9F.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, and the reads below stay in
  // range.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((byte(i + k) & 0xC0U) != 0x80U) return 0;
  return n;
}

void appendHex(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kDigits[c >> 4]);
  out.push_back(kDigits[c & 0xFU]);
}

}  // namespace

bool isValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string printable(std::string_view s, std::size_t maxBytes) {
  std::string out;
  out.reserve(s.size() < 64 ? s.size() + 8 : 72);
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = sequenceLength(s, i);
    // The limit counts input bytes, not escaped output. With a limit of 4, "abc" followed by a
    // two-byte character stops at i = 3, since 5 > 4, and gives "abc...".
    if (i + (n == 0 ? 1 : n) > maxBytes) break;
    if (n == 0) {
      appendHex(out, static_cast<unsigned char>(s[i]));
      // Skipping just one byte lets a valid character right after a broken one still be read
      // whole.
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (n == 1 && (c < 0x20 || c == 0x7F || c == '\\')) {
      switch (c) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\\':
          out += "\\\\";
          break;
        default:
          appendHex(out, c);
          break;
      }
    } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
      // U+0080-U+009F: the C1 controls, which some terminals act on like escape sequences.
      appendHex(out, c);
      appendHex(out, static_cast<unsigned char>(s[i + 1]));
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  if (i < s.size()) out += "...";
  return out;
}

}  // namespace engine
