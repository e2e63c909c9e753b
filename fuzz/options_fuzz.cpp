// The command line: arguments are the input split at NUL bytes. Whatever they hold, parsing
// ends with options that keep their documented ranges or with one short line that says why.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "engine/printable.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t at = 0; at <= input.size();) {
    const std::size_t end = std::min(input.find('\0', at), input.size());
    args.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  const app::ParseResult r = app::parseOptions(args);
  if (!r.ok()) {
    // A message names the option and quotes at most a short piece of the value.
    fuzz::requireOneLine(r.error, 400);
    return 0;
  }
  const app::Options& o = r.options;
  fuzz::require(!(o.frames && o.seconds), "--frames with --seconds accepted");
  fuzz::require(o.fps >= 1.0 && o.fps <= 10000.0, "--fps out of range");
  fuzz::require(!o.seconds || (std::isfinite(*o.seconds) && *o.seconds >= 0), "--seconds out of range");
  fuzz::require(!o.frames || *o.frames >= 0, "--frames below 0");
  fuzz::require(o.traceEvery >= 1, "--trace-every below 1");
  fuzz::require(!o.character || (*o.character >= 0 && *o.character <= 4), "--character out of range");
  for (const app::RecordOption& rec : o.records) {
    fuzz::require(!rec.key.empty() && engine::isValidUtf8(rec.key), "a record key that is not UTF-8", rec.key);
    fuzz::require(rec.key.find('=') == std::string::npos, "a record key holding '='", rec.key);
    fuzz::require(engine::isValidUtf8(rec.textValue), "a record text that is not UTF-8", rec.textValue);
  }
  for (const app::ScreenshotOption& s : o.screenshots)
    fuzz::require(s.frame >= 1 && !s.path.empty(), "a bad --screenshot accepted");
  return 0;
}
