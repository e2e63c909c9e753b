#pragma once
// Small helpers shared by the command line and the script parser: user text shown inside a
// one-line message, and numbers that must fill their whole token.
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace app {

// Quoted for a message: control characters would break the line, and a huge token would bury
// the message (cut at 60 bytes, on a whole UTF-8 sequence).
inline std::string shown(std::string_view s) {
  constexpr std::size_t kMax = 60;
  std::string out = "'";
  std::size_t n = s.size();
  if (n > kMax) {
    n = kMax;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0U) == 0x80U) --n;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    out.push_back(c < 0x20 || c == 0x7F ? '?' : s[i]);
  }
  if (n < s.size()) out += "...";
  out += "'";
  return out;
}

// A number that is the whole of `s`: no sign of its own beyond from_chars', no trailing text.
template <typename T>
bool parseWhole(std::string_view s, T& out) {
  if (s.empty()) return false;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

}  // namespace app
