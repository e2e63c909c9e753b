#pragma once
// Outside text (paths, record keys, names from a command line, a database's own messages) shown
// inside a one-line message. A log line or a refusal must stay one line and must show what was
// really there, so nothing is dropped: control characters, backslashes and bytes that are not
// UTF-8 are written as escapes (\n, \t, \\, \xHH); everything else is copied.
#include <string>
#include <string_view>

namespace engine {

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view s);

// `s` with the escapes above; at most `maxBytes` of the input are shown (cut on a whole
// character), followed by "..." when it was cut.
std::string printable(std::string_view s, std::size_t maxBytes = std::string_view::npos);

}  // namespace engine
