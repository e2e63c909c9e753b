// Reads a run's trace (JSON lines, standard input or a file) and checks, on every frame line and
// record event, the invariants a run must keep whatever the player does. Prints one line per
// break and a summary; exits 1 when an invariant broke, 2 on bad usage. The soak pipes
// sanitizer builds of the game into it.
//
//   laneshift_trace_check [--name NAME] [--report-only INV[,INV...]] [FILE|-]
//
// Invariants (names for --report-only):
//   json           every line is a JSON object with a frame number "f"; frames never go back
//   nan            no null anywhere: the trace writes NaN and infinities as null
//   lane           the lane is one of left, center, right (exactly one lane flag set), and a
//                  runner that rests on a lane rests on the lane its flags name
//   between-lanes  the runner is never off every lane on the ground for more than 0.2 s
//   coins          the run's coins and the coin balance record are >= 0
//   counter        the game-over counter record stays within 0-3
//   tiles          5 to 9 tiles are out on the track while a run is on
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "game/services/constants.h"
#include "game/track/tile_anatomy.h"

namespace {

using nlohmann::json;

// How far from a lane's centre the runner may stand and still be on it: a landing settles
// within a few hundredths, a hop passes through the whole gap.
constexpr double kOnLane = 0.1;
// How long the runner may stand on the ground off every lane (a hop's landing frames).
constexpr double kOffLaneSeconds = 0.2;
constexpr int kMinTiles = 5;
constexpr int kMaxTiles = 9;
constexpr int kMaxCounter = 3;
constexpr int kMaxReportsPerInvariant = 20;

const char* const kLaneNames[] = {"left", "center", "right"};

class Checker {
 public:
  Checker(std::string name, std::set<std::string> reportOnly)
      : name_(std::move(name)), reportOnly_(std::move(reportOnly)) {}

  void line(std::string_view text, long lineNo) {
    lineNo_ = lineNo;
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("f") || !j["f"].is_number_integer()) {
      brk("json", "not a JSON object with a frame number");
      return;
    }
    frame_ = j["f"].get<long long>();
    if (frame_ < lastFrame_)
      brk("json", "frame " + std::to_string(frame_) + " after frame " + std::to_string(lastFrame_));
    lastFrame_ = frame_;
    if (hasNull(j)) brk("nan", "a null value (NaN or infinity): " + std::string(text.substr(0, 160)));
    if (j.contains("ev")) {
      event(j);
    } else if (j.contains("run") && j["run"].is_object()) {
      ++frameLines_;
      run(j["run"], j.value("t", 0.0));
    } else {
      offLaneSince_ = -1;
      settledSince_ = -1;
    }
  }

  int finish() {
    int failing = 0;
    for (const auto& [inv, n] : breaks_) {
      const bool counted = reportOnly_.count(inv) == 0;
      if (counted) failing += n;
      std::printf("%s: %d break%s of %s%s\n", name_.c_str(), n, n == 1 ? "" : "s", inv.c_str(),
                  counted ? "" : " (reported only)");
    }
    std::printf("%s: %ld lines, %ld frame lines checked, %d invariant breaks\n", name_.c_str(), lineNo_, frameLines_,
                failing);
    return failing == 0 ? 0 : 1;
  }

 private:
  static bool hasNull(const json& j) {
    if (j.is_null()) return true;
    if (j.is_object() || j.is_array())
      for (const auto& v : j)
        if (hasNull(v)) return true;
    return false;
  }

  void event(const json& j) {
    if (j["ev"] != "record" || !j.contains("key") || !j.contains("value") || !j["value"].is_number_integer()) return;
    const std::string key = j["key"].is_string() ? j["key"].get<std::string>() : "";
    const long long v = j["value"].get<long long>();
    if (key == Constants::TotalCoins && v < 0) brk("coins", "the coin balance record is " + std::to_string(v));
    if (key == Constants::counter && (v < 0 || v > kMaxCounter))
      brk("counter", "the game-over counter record is " + std::to_string(v));
  }

  void run(const json& r, double t) {
    if (r.contains("coin") && r["coin"].is_number() && r["coin"].get<double>() < 0)
      brk("coins", "the run's coins are " + r["coin"].dump());
    // A finished run stops laying tiles, and a reload empties the pools before the new run
    // lays its first ones: the count holds while a run is on.
    if (!r.value("over", false) && r.contains("tiles") && r["tiles"].is_number_integer()) {
      const int tiles = r["tiles"].get<int>();
      if (tiles < kMinTiles || tiles > kMaxTiles) brk("tiles", std::to_string(tiles) + " tiles on the track");
    }
    if (!r.contains("lane")) return;
    int lane = -1;
    for (int i = 0; i < 3; ++i)
      if (r["lane"] == kLaneNames[i]) lane = i;
    if (lane < 0) {
      brk("lane", "lane " + r["lane"].dump() + " is none of left, center, right");
      return;
    }
    const json& p = r.value("player", json::array());
    if (!p.is_array() || p.size() != 3 || !p[0].is_number()) return;
    const double x = p[0].get<double>();
    auto offBy = [x](int i) { return std::abs(x - static_cast<double>(game::laneX(i))); };
    int nearest = 0;
    for (int i = 1; i < 3; ++i)
      if (offBy(i) < offBy(nearest)) nearest = i;
    const bool onLane = offBy(nearest) <= kOnLane;
    // Standing and running: a finished run, a popup or the air say nothing about the lanes.
    const bool standing = r.value("grounded", false) && !r.value("jumping", false) && !r.value("over", false) &&
                          r.value("popup", std::string("none")) == "none";

    if (standing && !onLane) {
      if (offLaneSince_ < 0) offLaneSince_ = t;
      if (t - offLaneSince_ > kOffLaneSeconds + 1e-9 && !offLaneReported_) {
        offLaneReported_ = true;
        brk("between-lanes", "the runner has stood at x = " + p[0].dump() +
                                 ", off every lane, since t = " + std::to_string(offLaneSince_));
      }
    } else {
      offLaneSince_ = -1;
      offLaneReported_ = false;
    }
    if (standing && onLane && nearest != lane) {
      if (settledSince_ < 0) settledSince_ = t;
      if (t - settledSince_ > kOffLaneSeconds + 1e-9 && !settledReported_) {
        settledReported_ = true;
        brk("lane", std::string("the runner stands on the ") + kLaneNames[nearest] + " lane (x = " + p[0].dump() +
                        ") while its flags say " + kLaneNames[lane]);
      }
    } else {
      settledSince_ = -1;
      settledReported_ = false;
    }
  }

  void brk(const std::string& inv, const std::string& what) {
    const int n = ++breaks_[inv];
    if (n <= kMaxReportsPerInvariant)
      std::printf("%s: line %ld, frame %lld: %s: %s\n", name_.c_str(), lineNo_, frame_, inv.c_str(), what.c_str());
    else if (n == kMaxReportsPerInvariant + 1)
      std::printf("%s: further breaks of %s are counted, not shown\n", name_.c_str(), inv.c_str());
  }

  std::string name_;
  std::set<std::string> reportOnly_;
  std::map<std::string, int> breaks_;
  long lineNo_ = 0;
  long frameLines_ = 0;
  long long frame_ = 0;
  long long lastFrame_ = 0;
  double offLaneSince_ = -1;
  bool offLaneReported_ = false;
  double settledSince_ = -1;
  bool settledReported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string name = "trace";
  std::string file = "-";
  std::set<std::string> reportOnly;
  const std::set<std::string> known = {"json", "nan", "lane", "between-lanes", "coins", "counter", "tiles"};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--name" || a == "--report-only") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--name") {
        name = v;
        continue;
      }
      for (std::size_t at = 0; at <= v.size();) {
        const std::size_t comma = std::min(v.find(',', at), v.size());
        const std::string inv = v.substr(at, comma - at);
        if (known.count(inv) == 0) {
          std::fprintf(stderr, "laneshift_trace_check: unknown invariant '%s'\n", inv.c_str());
          return 2;
        }
        reportOnly.insert(inv);
        at = comma + 1;
      }
    } else if (a.starts_with("--")) {
      std::fprintf(stderr, "usage: laneshift_trace_check [--name NAME] [--report-only INV[,INV...]] [FILE|-]\n");
      return 2;
    } else {
      file = a;
    }
  }
  std::ifstream in;
  if (file != "-") {
    in.open(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "laneshift_trace_check: cannot read '%s'\n", file.c_str());
      return 2;
    }
  }
  std::istream& source = file == "-" ? std::cin : in;
  Checker checker(name, reportOnly);
  std::string text;
  long lineNo = 0;
  while (std::getline(source, text)) checker.line(text, ++lineNo);
  if (source.bad()) {
    std::fprintf(stderr, "laneshift_trace_check: reading '%s' failed\n", file.c_str());
    return 2;
  }
  if (lineNo == 0) {
    std::printf("%s: the trace is empty\n", name.c_str());
    return 1;
  }
  return checker.finish();
}
