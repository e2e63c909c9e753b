// The input script: any bytes parse to commands the player can play within its bounds, or to
// one short line that names the script line and the fault.
#include <cstdint>
#include <sstream>
#include <string>
#include <variant>

#include "app/script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const app::ScriptParseResult r = app::parseScript(in);
  if (!r.ok()) {
    fuzz::require(r.commands.empty(), "commands kept after an error");
    fuzz::requireOneLine(r.error, 400);
    return 0;
  }
  std::int64_t last = 1;
  std::int64_t gestureFrames = 0;
  for (const app::ScriptCommand& c : r.commands) {
    fuzz::require(c.frame >= last, "frames that do not ascend");
    last = c.frame;
    if (const auto* p = std::get_if<app::PointerArgs>(&c.args)) {
      fuzz::require(p->frames >= 0 && p->frames <= app::kMaxGestureFrames, "a gesture length out of range");
      gestureFrames += p->frames;
    }
    if (c.kind == app::ScriptCommandKind::Key) {
      fuzz::require(app::isScriptKeyName(std::get<std::string>(c.args)), "an unknown key accepted");
    }
    if (c.kind == app::ScriptCommandKind::Click) {
      fuzz::require(!std::get<std::string>(c.args).empty(), "an empty click name");
    }
  }
  fuzz::require(gestureFrames <= app::kMaxGestureFramesInAll, "gestures beyond the script's bound");
  return 0;
}
