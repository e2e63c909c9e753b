#pragma once
// What every fuzz target checks of a message: one line, no control characters (anything
// outside shows escaped), of a size a reader can take in.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline void require(bool ok, const char* what, std::string_view detail = {}) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void requireOneLine(std::string_view message, std::size_t maxBytes) {
  for (const char c : message)
    require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in a message", message);
  require(message.size() <= maxBytes, "an overlong message", message.substr(0, 200));
}

}  // namespace fuzz
