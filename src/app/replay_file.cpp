/*
 * Turns a Replay into a line-based text and reads such a text back, strictly. The writer puts out
 * the magic line, then header lines, then "input", then one line per entry; the reader walks the
 * lines in that order and switches from header to entries at "input". Both sides share the name
 * tables and the %XX escaping, so a change to one side needs the same change on the other. A read
 * goes from readReplayFile through parseReplay to a Parser, which stops at the first problem and
 * hands back its text, an empty string meaning success. versionMismatch is a separate check that a
 * caller makes on a parsed replay.
 */
#include "app/replay_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "app/user_text.h"
#include "engine/printable.h"

namespace app {
namespace {

using Kind = ReplayEntry::Kind;
using EvKind = engine::InputEvent::Kind;

// Short names of the input events, in the order of InputEvent::Kind.
constexpr std::array<std::string_view, 11> kEventNames = {"tb", "tm", "te", "md", "mm", "mu",
                                                          "kd", "ku", "pd", "pu", "ps"};
// Indexed by the value of AdAnswer when writing, and the index is cast back to AdAnswer when
// reading. Reordering the names or the enum alone would change what existing replays mean.
constexpr std::array<std::string_view, 4> kAdNames = {"fill", "nofill", "close", "destroy"};

// Largest finger or mouse-button number a device reports; positions are pixels of any screen.
constexpr int kMaxPointerId = 63;
// Bounds the absolute value, so negative coordinates down to -1e6 pass too.
constexpr float kMaxCoordinate = 1.0e6F;
// Both byte limits count the decoded text. A name of 256 bytes may take up to 768 characters in
// the file when each byte is escaped.
constexpr std::size_t kMaxNameBytes = 256;
constexpr std::size_t kMaxKeyBytes = 256;

// Decides for writer and reader alike whether X and Y follow the id, as in "12 tm 0 35.5 80"
// against "12 kd 5". The two must agree, because the reader checks the exact number of tokens.
bool hasPosition(EvKind k) {
  return k != EvKind::KeyDown && k != EvKind::KeyUp && k != EvKind::PadDown && k != EvKind::PadUp;
}

// Text goes in one token: bytes that are not printable ASCII, spaces and '%' become %XX.
std::string encode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    // Made unsigned first: where char is signed, bytes from 0x80 up would be negative, pass as
    // below 0x20 and index kHex wrongly when shifted. The UTF-8 bytes C3 A9 become "%C3%A9" and a
    // space becomes "%20".
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// The value of one hex digit in either case, or -1 for another character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes encode, and returns false on a '%' without two hex digits after it. It accepts more than
// encode writes: lower-case hex, and unescaped bytes, which are copied as they are. On failure
// `out` holds the part decoded so far.
bool decode(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the text. In "a%2" the '%' is at 1 and the size is 3, so 1 + 2
    // >= 3 refuses it; "a%2D" has size 4 and passes.
    if (i + 2 >= s.size()) return false;
    const int hi = hexDigit(s[i + 1]);
    const int lo = hexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Shortest text that reads back as the same float or double.
template <typename T>
std::string number(T v) {
  // The shortest form of a double takes at most 24 characters, so the conversion can't run out of
  // room and its error code needs no check.
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), res.ptr);
}

// The limit applies to the absolute value, so callers that refuse negatives test for that
// themselves. T is deduced from both `out` and `limit`, so a float needs a float limit (100000.0F)
// and a double a double one.
template <typename T>
bool finiteNumber(std::string_view s, T& out, T limit) {
  if (!parseWhole(s, out)) return false;
  return std::isfinite(out) && std::fabs(out) <= limit;
}

// Splits at spaces only; runs of them count as one, and leading or trailing ones vanish: " 12  kd
// 5 " gives "12", "kd", "5". A tab or carriage return stays part of its token. The results are
// views into `line`, so the text must outlive them.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Appends one entry as "FRAME WHAT ..." with its newline. The word and the number of tokens after
// it must match what Parser::entry expects for that kind.
void formatEntry(std::string& out, const ReplayEntry& e) {
  out += std::to_string(e.frame);
  out += ' ';
  switch (e.kind) {
    case Kind::Input: {
      out += kEventNames[static_cast<std::size_t>(e.input.kind)];
      out += ' ';
      out += std::to_string(e.input.id);
      if (hasPosition(e.input.kind)) {
        out += ' ' + number(e.input.position.x) + ' ' + number(e.input.position.y);
      }
      break;
    }
    case Kind::ScreenSize:
      out += "size " + number(e.size.x) + ' ' + number(e.size.y);
      break;
    case Kind::Dpi:
      out += "dpi " + number(e.number);
      break;
    case Kind::Gamepad:
      out += e.flag ? "pad 1" : "pad 0";
      break;
    case Kind::AppPause:
      out += e.flag ? "pause 1" : "pause 0";
      break;
    case Kind::Net:
      out += e.flag ? "net 1" : "net 0";
      break;
    case Kind::Ad:
      out += "ad ";
      out += kAdNames[static_cast<std::size_t>(e.ad)];
      break;
    case Kind::Click:
      out += "click " + encode(e.name);
      break;
    case Kind::Probe:
      out += "probe " + encode(e.name);
      break;
    case Kind::Quit:
      out += "quit";
      break;
  }
  out += '\n';
}

// Serves for one text: the line counter and the seen flags are not reset, so each parse needs a
// new Parser.
class Parser {
 public:
  // Fills `r` as it goes and returns an empty string on success. After an error `r` is left half
  // filled; parseReplay clears it.
  std::string parse(std::string_view text, Replay& r) {
    if (text.size() > kMaxReplayBytes) return "replay: larger than " + std::to_string(kMaxReplayBytes) + " bytes";
    std::size_t pos = 0;
    bool inInput = false;
    while (pos < text.size()) {
      const std::size_t nl = text.find('\n', pos);
      // The last line needs its newline as well. Without this rule a file cut in the middle of a
      // number, "5 mm 0 10 123" ending as "5 mm 0 10 12", would still parse, with a wrong
      // position.
      if (nl == std::string_view::npos) return at(line_ + 1, "the file ends inside a line (cut short?)");
      const std::string_view line = text.substr(pos, nl - pos);
      pos = nl + 1;
      ++line_;
      if (line.size() > kMaxReplayLineBytes) return at(line_, "longer than " + std::to_string(kMaxReplayLineBytes));
      if (line_ == 1) {
        // An exact comparison: a trailing space or a carriage return before the newline is enough
        // to refuse the file.
        if (line != kReplayMagic)
          return "replay: not a Laneshift replay (its first line is not '" + std::string(kReplayMagic) + "')";
        continue;
      }
      const std::vector<std::string_view> t = tokens(line);
      // A line of nothing but spaces counts as empty too. The header and entry parsers rely on
      // this, as they read t[0] unchecked.
      if (t.empty()) return at(line_, "empty line");
      // A header call sets inInput when it meets "input"; from the next line on, each line is read
      // as an entry and there is no way back.
      std::string err = inInput ? entry(t, r) : header(t, r, inInput);
      if (!err.empty()) return at(line_, err);
    }
    if (line_ == 0) return "replay: the file is empty";
    if (!inInput) return "replay: no 'input' line (the file is cut short?)";
    // Checked after the whole text, since header lines may come in any order. The other fields may
    // be missing and then keep the values Replay starts with.
    for (const int required : {kGame, kSeed, kScene, kFps, kEnd}) {
      if (!seen_[static_cast<std::size_t>(required)])
        return "replay: the header lacks '" + kHeaderNames[required] + "'";
    }
    // One past the end is allowed, for a recording that stopped before its run had a frame: with
    // "end 100", "run 101" passes and "run 102" does not.
    if (r.runStart > r.endFrame + 1) return "replay: the run starts after the last frame";
    // Looking at the last entry is enough, because entry() refuses frames that go back, so the
    // last one has the highest frame.
    if (!r.entries.empty() && r.entries.back().frame > r.endFrame) return "replay: input after the last frame";
    return {};
  }

 private:
  // Indexes both kHeaderNames and seen_, so the names must stand in this order, and a new field
  // needs its name there and a case in header(). "set", "store", "record" and "input" are not
  // fields: the first three may repeat, and header() handles all four before the table.
  enum Field {
    kGame,
    kSeed,
    kScene,
    kCharacter,
    kFps,
    kHeadless,
    kBot,
    kOffline,
    kAds,
    kScreen,
    kDpi,
    kRun,
    kEnd,
    kScore,
    kFieldCount
  };
  static inline const std::string kHeaderNames[kFieldCount] = {"game",     "seed", "scene",   "character", "fps",
                                                               "headless", "bot",  "offline", "ads",       "screen",
                                                               "dpi",      "run",  "end",     "score"};

  static std::string at(int line, const std::string& what) {
    return "replay line " + std::to_string(line) + ": " + what;
  }

  // Accepts exactly "0" or "1" and leaves `out` alone otherwise.
  static bool flag(std::string_view s, bool& out) {
    if (s == "0" || s == "1") {
      out = s == "1";
      return true;
    }
    return false;
  }

  // Marks a field as seen and refuses a second line for it, so a later value can't silently
  // replace an earlier one. The same marks serve the check for required fields at the end of
  // parse().
  std::string once(Field f) {
    if (seen_[f]) return "'" + kHeaderNames[f] + "' given twice";
    seen_[f] = true;
    return {};
  }

  // Reads one line before "input", with t[0] as its keyword. An "input" with further tokens
  // matches nothing below and ends as an unknown header line.
  std::string header(const std::vector<std::string_view>& t, Replay& r, bool& inInput) {
    const std::string_view w = t[0];
    const std::size_t n = t.size();
    if (w == "input" && n == 1) {
      inInput = true;
      return {};
    }
    if (w == "set") {
      if (n != 2) return "'set' needs one Class.field=V";
      if (r.sets.size() >= kMaxReplaySets) return "more than " + std::to_string(kMaxReplaySets) + " sets";
      std::string s;
      if (!decode(t[1], s)) return "bad %-escape in 'set'";
      const std::size_t dot = s.find('.');
      const std::size_t eq = s.find('=');
      // Splits at the first '.' and the first '=', with at least one character for the class and
      // one for the field. "A.b=1.5" has them at 1 and 3 and gives A, b and "1.5"; "A.=1" fails
      // because 2 < 1 + 2. The value may be empty or hold more dots and equals signs.
      if (dot == std::string::npos || eq == std::string::npos || dot == 0 || eq < dot + 2)
        return "'set' needs Class.field=V";
      r.sets.push_back({s.substr(0, dot), s.substr(dot + 1, eq - dot - 1), s.substr(eq + 1)});
      return {};
    }
    if (w == "store" || w == "record") {
      if (n != 4 || (t[1] != "int" && t[1] != "text")) return "'" + std::string(w) + "' needs int|text KEY VALUE";
      // Both kinds of line count towards one shared limit.
      const std::size_t count = r.store.size() + r.records.size();
      if (count >= kMaxReplayRecords) return "more than " + std::to_string(kMaxReplayRecords) + " records";
      std::string key;
      std::string text;
      // The store holds UTF-8 text, as --record requires of its keys and values.
      if (!decode(t[2], key) || key.empty() || key.size() > kMaxKeyBytes || !engine::isValidUtf8(key))
        return "bad record key";
      const bool isText = t[1] == "text";
      std::int32_t v = 0;
      if (isText) {
        // The bare "-" stands for an empty text and is tested before decoding, so "%2D" still
        // comes out as a real "-".
        if (t[3] != "-" && (!decode(t[3], text) || !engine::isValidUtf8(text))) return "bad record text";
      } else if (!parseWhole(t[3], v)) {
        return "bad record value (a 32-bit whole number)";
      }
      if (w == "store") {
        // Both values are passed whatever the type; the one that doesn't apply is still 0 or
        // empty.
        r.store.push_back({key, isText, v, text});
      } else {
        RecordOption o;
        o.key = key;
        o.kind = isText ? RecordOption::Kind::Text : RecordOption::Kind::Int;
        o.intValue = v;
        o.textValue = text;
        r.records.push_back(std::move(o));
      }
      return {};
    }
    for (int f = 0; f < kFieldCount; ++f) {
      if (w != kHeaderNames[f]) continue;
      if (std::string e = once(static_cast<Field>(f)); !e.empty()) return e;
      // k is the number of values after the keyword, so want(1) means two tokens in all. In the
      // cases below it stands first, which keeps t[1] and t[2] from being read when they are
      // missing.
      const auto want = [&](std::size_t k) { return n == k + 1; };
      switch (static_cast<Field>(f)) {
        case kGame:
          if (!want(1) || !decode(t[1], r.game) || r.game.empty()) return "'game' needs the version text";
          return {};
        case kSeed:
          if (!want(1) || !parseWhole(t[1], r.seed)) return "'seed' needs a whole number";
          return {};
        case kScene:
          if (!want(1) || !decode(t[1], r.scene) || r.scene.empty() || r.scene.size() > kMaxNameBytes)
            return "'scene' needs a scene name";
          return {};
        case kCharacter: {
          int c = 0;
          if (!want(1) || !parseWhole(t[1], c) || c < 0 || c > 4) return "'character' needs 0-4";
          r.character = c;
          return {};
        }
        case kFps:
          // finiteNumber bounds only the size, so -60 gets through it; the test against 1 then
          // refuses it along with 0 and fractions below 1.
          if (!want(1) || !finiteNumber(t[1], r.fps, 10000.0) || r.fps < 1.0) return "'fps' needs 1 to 10000";
          return {};
        case kHeadless:
          return want(1) && flag(t[1], r.headless) ? std::string() : "'headless' needs 0 or 1";
        case kBot:
          return want(1) && flag(t[1], r.bot) ? std::string() : "'bot' needs 0 or 1";
        case kOffline:
          return want(1) && flag(t[1], r.offline) ? std::string() : "'offline' needs 0 or 1";
        case kAds:
          if (!want(1) || (t[1] != "fill" && t[1] != "nofill")) return "'ads' needs fill or nofill";
          r.ads = t[1] == "fill" ? AdsAnswer::Fill : AdsAnswer::NoFill;
          return {};
        case kScreen:
          if (!want(2) || !size(t[1], t[2], r.screen)) return "'screen' needs a width and a height (1-16384)";
          return {};
        case kDpi:
          if (!want(1) || !finiteNumber(t[1], r.dpi, 100000.0F) || r.dpi < 0) return "'dpi' needs a number >= 0";
          return {};
        case kRun:
          if (!want(1) || !parseWhole(t[1], r.runStart) || r.runStart < 1 || r.runStart > kMaxReplayFrames)
            return "'run' needs a frame number";
          return {};
        case kEnd:
          // Zero is valid here while "run" and entries start at frame 1. With "end 0" the checks
          // in parse() therefore allow no entries.
          if (!want(1) || !parseWhole(t[1], r.endFrame) || r.endFrame < 0 || r.endFrame > kMaxReplayFrames)
            return "'end' needs a frame count";
          return {};
        case kScore:
          if (!want(1) || !parseWhole(t[1], r.score)) return "'score' needs a whole number";
          return {};
        case kFieldCount:
          break;
      }
    }
    return "unknown header line '" + std::string(w.substr(0, 40)) + "'";
  }

  // Shared by the "screen" header and the "size" entry, so both take the same range. `out` is
  // written only when both sides are good.
  static bool size(std::string_view ws, std::string_view hs, glm::vec2& out) {
    float w = 0;
    float h = 0;
    if (!finiteNumber(ws, w, 16384.0F) || !finiteNumber(hs, h, 16384.0F) || w < 1 || h < 1) return false;
    out = {w, h};
    return true;
  }

  // Reads one line after "input" and appends it to r.entries once it has passed the checks, so a
  // refused line adds nothing.
  std::string entry(const std::vector<std::string_view>& t, Replay& r) {
    if (r.entries.size() >= kMaxReplayEntries) return "more than " + std::to_string(kMaxReplayEntries) + " entries";
    ReplayEntry e;
    if (t.size() < 2 || !parseWhole(t[0], e.frame) || e.frame < 1 || e.frame > kMaxReplayFrames)
      return "an entry needs FRAME WHAT";
    // Equal frames are fine: several entries may belong to one frame, and they keep their order in
    // the file.
    if (!r.entries.empty() && e.frame < r.entries.back().frame) return "frames go back";
    const std::string_view w = t[1];
    const std::size_t n = t.size();
    bool known = false;
    for (std::size_t k = 0; k < kEventNames.size(); ++k) {
      if (w != kEventNames[k]) continue;
      known = true;
      e.kind = Kind::Input;
      // The place in kEventNames is the enum value, the reverse of the lookup in formatEntry.
      e.input.kind = static_cast<EvKind>(k);
      const bool positioned = hasPosition(e.input.kind);
      // The count includes the frame and the name: "12 mm 0 300 200" has 5 tokens, "12 kd 5" has
      // 3.
      if (n != (positioned ? 5U : 3U)) return "'" + std::string(w) + "' needs " + (positioned ? "ID X Y" : "ID");
      int id = 0;
      if (!parseWhole(t[2], id) || id < 0) return "bad id";
      // What an id may be depends on the event: a key or gamepad button must lie below its enum's
      // Count, and mouse moves and the stick have just the one id 0. Fingers and mouse buttons
      // share the default case.
      switch (e.input.kind) {
        case EvKind::KeyDown:
        case EvKind::KeyUp:
          if (id >= static_cast<int>(engine::Key::Count)) return "bad key";
          break;
        case EvKind::PadDown:
        case EvKind::PadUp:
          if (id >= static_cast<int>(engine::GamepadButton::Count)) return "bad gamepad button";
          break;
        case EvKind::MouseMove:
        case EvKind::PadStick:
          if (id != 0) return "bad id";
          break;
        default:
          if (id > kMaxPointerId) return "bad finger or button";
          break;
      }
      e.input.id = id;
      if (positioned) {
        // A stick position runs from -1 to 1 on each axis; the other positions are pixels.
        const float limit = e.input.kind == EvKind::PadStick ? 1.0F : kMaxCoordinate;
        if (!finiteNumber(t[3], e.input.position.x, limit) || !finiteNumber(t[4], e.input.position.y, limit))
          return "bad position";
      }
    }
    if (!known) {
      if (w == "size") {
        e.kind = Kind::ScreenSize;
        if (n != 4 || !size(t[2], t[3], e.size)) return "'size' needs a width and a height (1-16384)";
      } else if (w == "dpi") {
        e.kind = Kind::Dpi;
        if (n != 3 || !finiteNumber(t[2], e.number, 100000.0F) || e.number < 0) return "'dpi' needs a number >= 0";
      } else if (w == "pad" || w == "pause" || w == "net") {
        e.kind = w == "pad" ? Kind::Gamepad : w == "pause" ? Kind::AppPause : Kind::Net;
        if (n != 3 || !flag(t[2], e.flag)) return "'" + std::string(w) + "' needs 0 or 1";
      } else if (w == "ad") {
        e.kind = Kind::Ad;
        bool found = false;
        // With a wrong number of tokens the loop doesn't run at all, which protects t[2] and leads
        // to the same message as an unknown answer.
        for (std::size_t k = 0; n == 3 && k < kAdNames.size(); ++k) {
          if (t[2] == kAdNames[k]) {
            e.ad = static_cast<AdAnswer>(k);
            found = true;
          }
        }
        if (!found) return "'ad' needs fill, nofill, close or destroy";
      } else if (w == "click" || w == "probe") {
        e.kind = w == "click" ? Kind::Click : Kind::Probe;
        if (n != 3 || !decode(t[2], e.name) || e.name.empty() || e.name.size() > kMaxNameBytes)
          return "'" + std::string(w) + "' needs an object name";
      } else if (w == "quit" && n == 2) {
        // Takes nothing after the word: "40 quit" is valid, "40 quit now" is an unknown entry.
        e.kind = Kind::Quit;
      } else {
        // Cut to 40 bytes, as a token may be as long as the line limit allows.
        return "unknown entry '" + std::string(w.substr(0, 40)) + "'";
      }
    }
    r.entries.push_back(std::move(e));
    return {};
  }

  // Number of the line being read, counted from 1; it stays 0 for an empty text.
  int line_ = 0;
  std::array<bool, kFieldCount> seen_{};
};

}  // namespace

// Writes the form that Parser reads but checks no ranges itself, so a value outside the parser's
// limits is written and then refused on reading.
std::string formatReplay(const Replay& r) {
  std::string out;
  // A rough guess to save reallocations; the text may grow beyond it.
  out.reserve(256 + r.entries.size() * 20 + r.store.size() * 32);
  out += kReplayMagic;
  out += '\n';
  out += "game " + encode(r.game) + '\n';
  out += "seed " + std::to_string(r.seed) + '\n';
  out += "scene " + encode(r.scene) + '\n';
  // Left out when no character is set; the missing line is how the reader gets an empty optional
  // back.
  if (r.character) out += "character " + std::to_string(*r.character) + '\n';
  out += "fps " + number(r.fps) + '\n';
  out += std::string("headless ") + (r.headless ? "1" : "0") + '\n';
  out += std::string("bot ") + (r.bot ? "1" : "0") + '\n';
  out += std::string("offline ") + (r.offline ? "1" : "0") + '\n';
  out += std::string("ads ") + (r.ads == AdsAnswer::Fill ? "fill" : "nofill") + '\n';
  out += "screen " + number(r.screen.x) + ' ' + number(r.screen.y) + '\n';
  out += "dpi " + number(r.dpi) + '\n';
  // Escaped as a whole, so a value with spaces remains one token: the value "a b" for A.b is
  // written as "set A.b=a%20b".
  for (const SetOption& s : r.sets) out += "set " + encode(s.className + "." + s.field + "=" + s.valueText) + '\n';
  // An empty text is written "-" so every line keeps its four tokens; a text that is itself
  // "-" is escaped.
  const auto text = [](const std::string& v) { return v.empty() ? std::string("-") : v == "-" ? "%2D" : encode(v); };
  for (const ReplayRecord& rec : r.store) {
    out += rec.isText ? "store text " + encode(rec.key) + ' ' + text(rec.textValue)
                      : "store int " + encode(rec.key) + ' ' + std::to_string(rec.intValue);
    out += '\n';
  }
  for (const RecordOption& rec : r.records) {
    out += rec.kind == RecordOption::Kind::Text ? "record text " + encode(rec.key) + ' ' + text(rec.textValue)
                                                : "record int " + encode(rec.key) + ' ' + std::to_string(rec.intValue);
    out += '\n';
  }
  out += "run " + std::to_string(r.runStart) + '\n';
  out += "end " + std::to_string(r.endFrame) + '\n';
  out += "score " + std::to_string(r.score) + '\n';
  // Has to follow the last header line, since the reader takes everything after it as entries.
  out += "input\n";
  for (const ReplayEntry& e : r.entries) formatEntry(out, e);
  return out;
}

// On failure the half-filled replay is replaced by an empty one, so a caller can't pick up part of
// a refused file.
ReplayParseResult parseReplay(std::string_view text) {
  ReplayParseResult result;
  Parser p;
  result.error = p.parse(text, result.replay);
  if (!result.ok()) result.replay = {};
  return result;
}

ReplayParseResult readReplayFile(const std::filesystem::path& path) {
  ReplayParseResult result;
  const std::string name = shown(path.string());
  std::error_code ec;
  // Asked first because some platforms let a directory be opened as a file and fail only at the
  // read, with a less helpful message. The error_code form doesn't throw; if the query fails, the
  // open below reports the problem.
  if (std::filesystem::is_directory(path, ec)) {
    result.error = "cannot read replay " + name + ": it is a directory";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // ENOENT stands in when the failed open left errno at 0, which would otherwise give a message
    // about success.
    result.error = "cannot read replay " + name + ": " + std::generic_category().message(errno ? errno : ENOENT);
    return result;
  }
  std::string text;
  std::array<char, 65536> buf{};
  while (in) {
    in.read(buf.data(), buf.size());
    // The last read usually gets less than a full buffer and sets the fail state, yet its bytes
    // count: a file of 70000 bytes comes as 65536 and then 4464.
    text.append(buf.data(), static_cast<std::size_t>(in.gcount()));
    // Tested after each block, so a huge or endless input stops at most one buffer past the limit
    // and is not read to its end.
    if (text.size() > kMaxReplayBytes) {
      result.error = "cannot read replay " + name + ": larger than " + std::to_string(kMaxReplayBytes) + " bytes";
      return result;
    }
  }
  // Reaching the end also sets eof and fail, so only bad() tells a real read error from a normal
  // finish.
  if (in.bad()) {
    result.error = "cannot read replay " + name + ": read error";
    return result;
  }
  result = parseReplay(text);
  if (!result.ok()) result.error = name + ": " + result.error;
  return result;
}

// Returns an empty string when the replay may be played. The whole version text must be equal;
// "laneshift 0.1.0" is stored as "laneshift%200.1.0" and was decoded by the parser, so the plain
// texts are compared.
std::string versionMismatch(const Replay& replay) {
  const std::string mine = versionText();
  if (replay.game == mine) return {};
  return "this replay was recorded by " + shown(replay.game) + " and cannot be played by " + mine +
         ": another version may play it differently";
}

}  // namespace app
