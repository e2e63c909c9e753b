// The soak's trace checker, fed small traces that keep or break one invariant each.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// One frame of a made-up trace. The defaults describe a runner standing in the centre lane with
// nothing wrong, so a case sets just the fields that matter to it.
struct Frame {
  long f = 1;
  double x = 0;
  const char* lane = "center";
  bool grounded = true;
  bool jumping = false;
  bool over = false;
  int coin = 0;
  int tiles = 7;
  const char* extra = "";  // more fields, written as they are
};

// Time is the frame number over 60, so frame 90 is stamped 1.5 s. The extra text lands inside the
// run object after its last field and therefore has to bring its own leading comma.
std::string frameLine(const Frame& fr) {
  std::ostringstream s;
  s << "{\"f\":" << fr.f << ",\"t\":" << static_cast<double>(fr.f) / 60.0 << ",\"ts\":1,\"scene\":\"Game2\",\"run\":{"
    << "\"player\":[" << fr.x << ",0.6,0],\"lane\":\"" << fr.lane
    << "\",\"jumping\":" << (fr.jumping ? "true" : "false") << ",\"grounded\":" << (fr.grounded ? "true" : "false")
    << ",\"over\":" << (fr.over ? "true" : "false") << ",\"coin\":" << fr.coin << ",\"tiles\":" << fr.tiles
    << ",\"popup\":\"none\"" << fr.extra << "}}\n";
  return s.str();
}

// `frames` frame lines from frame 1, each shaped by `shape` (which gets the frame number).
std::string trace(int frames, const std::function<void(Frame&)>& shape) {
  std::string out = "{\"f\":0,\"ev\":\"scene\",\"name\":\"Game2\"}\n";
  for (int f = 1; f <= frames; ++f) {
    Frame fr;
    fr.f = f;
    shape(fr);
    out += frameLine(fr);
  }
  return out;
}

struct Checked {
  int status = -1;
  std::string out;
};

// Writes the text to a file, runs the checker on it and returns its exit status with both output
// streams merged. The folder is named by process id alone and removed before returning, so calls
// must follow one another, not overlap. A checker that did not exit normally gives -1, which
// matches no expected status.
Checked check(const std::string& text, const std::string& args = "") {
  const fs::path dir = fs::temp_directory_path() / ("laneshift-trace-check-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "t.jsonl", std::ios::binary) << text;
  const std::string cmd = std::string(LANESHIFT_TRACE_CHECK) + " " + args + " " + (dir / "t.jsonl").string() + " >" +
                          (dir / "out").string() + " 2>&1";
  const int raw = std::system(cmd.c_str());
  Checked c;
  c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(dir / "out");
  std::stringstream s;
  s << in.rdbuf();
  c.out = s.str();
  fs::remove_all(dir);
  return c;
}

TEST(TraceCheck, EachInvariantIsKeptOrBrokenAsItShould) {
  const struct {
    const char* name;
    std::string text;
    const char* broken;  // nullptr: the trace keeps every invariant
  } cases[] = {
      {"a clean run",
       trace(120,
             [](Frame& f) {
               // Position and lane change in the same frame, 60, so no frame stands between lanes
               // or disagrees with its lane name.
               f.x = f.f < 60 ? 0.0 : 2.0;
               f.lane = f.f < 60 ? "center" : "right";
             }),
       nullptr},
      {"a hop: off the lanes in the air",
       trace(120,
             [](Frame& f) {
               // Frames 31 to 90 are in the air at x 1.0, halfway between the centre at 0 and the
               // right lane at 2. The lane already names the target from frame 31, which must be
               // accepted while hopping.
               const bool hopping = f.f > 30 && f.f <= 90;
               f.x = hopping ? 1.0 : (f.f > 90 ? 2.0 : 0.0);
               f.grounded = !hopping;
               f.jumping = hopping;
               f.lane = f.f > 30 ? "right" : "center";
             }),
       nullptr},
      {"off the lanes on the ground for 0.15 s",
       trace(120,
             [](Frame& f) {
               // Frames 51 to 59 are nine frames of 1/60 s, or 0.15 s, short enough to be let
               // through.
               if (f.f > 50 && f.f <= 59) f.x = -1.6;
             }),
       nullptr},
      {"off the lanes on the ground for 0.25 s",
       trace(120,
             [](Frame& f) {
               // Frames 51 to 66 lie 15 steps of 1/60 s apart, or 0.25 s, which is too long.
               if (f.f > 50 && f.f <= 66) {
                 f.x = -1.6;
                 f.lane = "left";
               }
             }),
       "between-lanes"},
      {"beyond the outer lane on the ground",
       trace(120,
             [](Frame& f) {
               f.x = 2.4;
               f.lane = "right";
             }),
       "between-lanes"},
      {"a run that is over may stand anywhere",
       trace(120,
             [](Frame& f) {
               // Both the position and the tile count would be out of bounds in a live run; the
               // over flag excuses them.
               f.x = 1.3;
               f.over = true;
               f.tiles = 0;
             }),
       nullptr},
      {"a lane that is none of the three", trace(10, [](Frame& f) { f.lane = "middle"; }), "lane"},
      {"standing on a lane its flags do not name",
       trace(120,
             [](Frame& f) {
               // The runner stays at x 0 while the lane says left from frame 41 on.
               if (f.f > 40) f.lane = "left";
             }),
       "lane"},
      {"coins below 0", trace(10, [](Frame& f) { f.coin = f.f == 5 ? -1 : 3; }), "coins"},
      {"too few tiles", trace(10, [](Frame& f) { f.tiles = f.f == 5 ? 4 : 7; }), "tiles"},
      {"too many tiles", trace(10, [](Frame& f) { f.tiles = f.f == 5 ? 10 : 9; }), "tiles"},
      {"a NaN written as null",
       trace(10,
             [](Frame& f) {
               // Frame 3 alone carries the null; a single bad frame must be enough.
               if (f.f == 3) f.extra = ",\"pSpeed\":null";
             }),
       "nan"},
      {"the counter above 3",
       trace(3, [](Frame&) {}) + "{\"f\":3,\"ev\":\"record\",\"key\":\"Orvik_Counter\",\"value\":4}\n", "counter"},
      {"the counter at 3",
       trace(3, [](Frame&) {}) + "{\"f\":3,\"ev\":\"record\",\"key\":\"Orvik_Counter\",\"value\":3}\n", nullptr},
      {"a negative coin balance",
       trace(3, [](Frame&) {}) + "{\"f\":3,\"ev\":\"record\",\"key\":\"Orvik_TotalCoins\",\"value\":-5}\n", "coins"},
      {"a line that is not JSON", trace(3, [](Frame&) {}) + "{\"f\":4,\"t\":\n", "json"},
      {"frames that go back", trace(5, [](Frame&) {}) + "{\"f\":2,\"ev\":\"quit\"}\n", "json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked r = check(c.text);
    if (c.broken == nullptr) {
      EXPECT_EQ(r.status, 0) << r.out;
      // The leading space matters: without it "10 invariant breaks" would match too.
      EXPECT_NE(r.out.find(" 0 invariant breaks"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 1) << r.out;
      // The name is looked for between its separators. Other invariants may break in the same
      // trace without failing the case.
      EXPECT_NE(r.out.find(std::string(": ") + c.broken + ": "), std::string::npos) << r.out;
    }
  }
}

TEST(TraceCheck, ReportOnlyInvariantsAreShownButDoNotFail) {
  // Frames 51 to 120 are one unbroken stretch off the lane, which must be counted as one break,
  // not as 70.
  const std::string text = trace(120, [](Frame& f) {
    if (f.f > 50) {
      f.x = -1.6;
      f.lane = "left";
    }
  });
  const Checked r = check(text, "--report-only between-lanes --name seed-9");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("seed-9: 1 break of between-lanes (reported only)"), std::string::npos) << r.out;
  // Status 2 sets a bad command line apart from status 1, a trace that fails. Without it a typing
  // error could quietly leave an invariant unexcused.
  EXPECT_EQ(check(text, "--report-only lanes").status, 2) << "a misspelt invariant is refused";
  EXPECT_EQ(check("").status, 1) << "an empty trace is no clean run";
}

}  // namespace
