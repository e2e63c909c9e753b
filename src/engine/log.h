#pragma once
// Plain-text diagnostic lines: every line goes to standard error and, when a trace is
// open, into the trace as a "log" event. No levels, by design: a line says what and where.
#include <functional>
#include <string_view>

namespace engine {

// Writes one line. Safe to call before an app exists (then it only reaches stderr).
void log(std::string_view text);

// The app installs a sink that copies lines into its trace; an empty function removes it.
using LogSink = std::function<void(std::string_view)>;
void setLogSink(LogSink sink);

// Tests and the quiet headless mode can keep lines off stderr; the sink still sees them.
void setLogToStderr(bool enabled);

}  // namespace engine
