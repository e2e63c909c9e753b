/*
 * Sends each line to stderr when enabled, then to the installed sink, if any.
 */
#include "engine/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
LogSink gSink;
bool gToStderr = true;
}  // namespace

void log(std::string_view text) {
  if (gToStderr) {
    // The length is passed because a string_view need not end in a null.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (gSink) gSink(text);
}

void setLogSink(LogSink sink) { gSink = std::move(sink); }
void setLogToStderr(bool enabled) { gToStderr = enabled; }

}  // namespace engine
