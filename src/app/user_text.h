#pragma once
// Small helpers shared by the command line and the script parser: user text shown inside a
// one-line message, and numbers that must fill their whole token.
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/printable.h"

namespace app {

// Quoted for a message: control characters would break the line, so they are shown escaped,
// and a huge token would bury the message (cut at 60 bytes, on a whole UTF-8 sequence).
inline std::string shown(std::string_view s) { return "'" + engine::printable(s, 60) + "'"; }

// A number that is the whole of `s`: no sign of its own beyond from_chars', no trailing text.
template <typename T>
bool parseWhole(std::string_view s, T& out) {
  if (s.empty()) return false;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

}  // namespace app
