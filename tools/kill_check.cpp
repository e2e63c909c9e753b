// The kill -9 check of the settings store, with the real game writing its records: a child
// process plays (the autopilot steers, the run restarts after each game over, and every few
// frames a purchase or a reward changes the coin balance and the bought characters, as the
// roster screen does) and reports every write the store has acknowledged down a pipe; the
// parent kills it with SIGKILL at a random moment, opens the store and checks that it opens
// cleanly (no log line, not set aside, not in memory) and holds every acknowledged write.
//
//   laneshift_kill_check [--kills N] [--seed S] [--dir DIR] [--max-ms MS]
//
// A write that the store finished but whose acknowledgement the kill cut off can be in the
// store too. The child names each of its own writes before making it, so such a write is
// known exactly; only inside a frame (where the game writes without notice) may one slot hold
// a value the parent has not seen. Anything else that differs from the acknowledged writes is
// a loss. Exit 0 when nothing was lost and the store opened cleanly after every kill.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/runner.h"
#include "engine/log.h"
#include "game/services/constants.h"
#include "game/services/orvik_memory_handler.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;
using platform::RecordWrite;
using platform::SettingsStore;

// One slot of one key: 'i' or 't' followed by the key.
using Slot = std::string;
struct Value {
  bool isInt = true;
  int i = 0;
  std::string t;
  bool operator==(const Value& o) const { return isInt == o.isInt && (isInt ? i == o.i : t == o.t); }
};
using Records = std::map<Slot, Value>;

std::string describe(const Value& v) { return v.isInt ? std::to_string(v.i) : "\"" + v.t + "\""; }

// Messages on the pipe: a tag byte, then length-prefixed fields.
void sendAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) ::_exit(3);
    done += static_cast<std::size_t>(n);
  }
}

std::string field(std::string_view s) {
  const auto n = static_cast<std::uint32_t>(s.size());
  std::string out(sizeof n, '\0');
  std::memcpy(out.data(), &n, sizeof n);
  out.append(s);
  return out;
}

[[noreturn]] void child(int out, const fs::path& dir, std::uint64_t seed) {
  engine::setLogToStderr(false);
  app::Options options;
  options.headless = true;
  options.bot = true;
  options.seed = seed;
  options.dataDir = dir.string();
  app::Runner runner;
  std::string error;
  if (!runner.setUp(options, error)) {
    sendAll(out, "F" + field(error));
    ::_exit(4);
  }
  // Every line about the store is a failure the parent reports (and runs before the write's
  // acknowledgement, so an acknowledged write that did not reach the file is known).
  engine::setLogSink([out](std::string_view line) {
    if (line.starts_with("settings store")) sendAll(out, "L" + field(line));
  });
  runner.store()->setWriteObserver([out](const RecordWrite& w) {
    switch (w.op) {
      case RecordWrite::Op::SetInt:
        sendAll(out, "I" + field(w.key) + field(std::to_string(w.intValue)));
        break;
      case RecordWrite::Op::SetText:
        sendAll(out, "T" + field(w.key) + field(w.textValue));
        break;
      case RecordWrite::Op::DeleteAll:
        sendAll(out, "D");
        break;
    }
  });
  sendAll(out, "S");  // set up: the kill may come now
  using H = OrvikMemoryHandler;
  void (*const buy[])(std::string_view) = {&H::SetPlayer2Purchased, &H::SetPlayer3Purchased, &H::SetPlayer4Purchased,
                                           &H::SetPlayer5Purchased};
  const std::string_view buyKeys[] = {Constants::Player2purchased, Constants::Player3purchased,
                                      Constants::Player4purchased, Constants::Player5purchased};
  const int prices[] = {Constants::Player2Price, Constants::Player3Price, Constants::Player4Price,
                        Constants::Player5Price};
  // Before each of its own writes the child names it, so the parent knows exactly which write
  // a kill can have cut off; in a frame the game's own writes are not known in advance.
  auto intent = [out](char kind, std::string_view key, const std::string& value) {
    sendAll(out, std::string("W") + kind + field(key) + field(value));
  };
  for (std::int64_t frame = 1;; ++frame) {
    sendAll(out, "B");
    runner.step();
    if (frame % 300 == 0) runner.app().click("RestartButton");
    sendAll(out, "E");
    if (frame % 4 != 0) continue;
    const auto n = static_cast<std::size_t>((frame / 4) % 4);
    const int balance = H::GetTotalCoins();
    if ((frame / 4) % 2 == 0) {
      intent('i', Constants::TotalCoins, std::to_string(balance + 50));
      H::AddTotalCoins(50);  // a rewarded video
    } else if (balance >= prices[n]) {
      intent('i', Constants::TotalCoins, std::to_string(balance - prices[n]));
      H::AddTotalCoins(-prices[n]);  // a purchase: the price first, then the character
      intent('t', buyKeys[n], "yes");
      buy[n]("yes");
    } else {
      const char* value = frame % 3 == 0 ? "" : "no";
      intent('t', buyKeys[n], value);
      buy[n](value);
    }
  }
}

Records readStore(const SettingsStore& store) {
  Records out;
  for (const platform::Record& r : store.allRecords()) {
    Value v;
    v.isInt = r.kind == platform::RecordKind::Int;
    v.i = r.intValue;
    v.t = r.textValue;
    out[(v.isInt ? "i" : "t") + r.key] = v;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int kills = 20;
  std::uint64_t seed = 1;
  int maxMs = 400;
  fs::path dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--kills")
      kills = std::atoi(argv[i + 1]);
    else if (a == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (a == "--dir")
      dir = argv[i + 1];
    else if (a == "--max-ms")
      maxMs = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: laneshift_kill_check [--kills N] [--seed S] [--dir DIR] [--max-ms MS]\n");
      return 2;
    }
  }
  if (argc % 2 == 0 || kills < 1 || maxMs < 1) {
    std::fprintf(stderr, "usage: laneshift_kill_check [--kills N] [--seed S] [--dir DIR] [--max-ms MS]\n");
    return 2;
  }
  bool ownDir = false;
  if (dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "laneshift-kill-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 2;
    dir = pattern;
    ownDir = true;
  }
  const fs::path file = dir / SettingsStore::kFileName;
  std::mt19937_64 random(seed);
  Records expected;
  long acknowledged = 0;
  long slotsChecked = 0;
  int inFlightKept = 0;
  int notes = 0;
  int lostRounds = 0;
  int uncleanOpens = 0;
  int earlyKills = 0;
  for (int round = 1; round <= kills; ++round) {
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      ::close(fds[0]);
      child(fds[1], dir, seed * 100003 + static_cast<std::uint64_t>(round));
    }
    ::close(fds[1]);
    // A reader drains the pipe all along, so the child never waits on it and the kill finds
    // it at work: in a frame, in the store, between the two.
    std::string bytes;
    std::atomic<bool> heard{false};
    std::thread reader([&] {
      char buffer[1 << 16];
      ssize_t n = 0;
      while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        heard = true;
      }
    });
    // Most kills land in play, a few hundred milliseconds in; every tenth lands anywhere from
    // the start, the store's opening included.
    const int delayMs = std::uniform_int_distribution<int>(1, maxMs)(random);
    if (round % 10 != 0) {
      for (int waited = 0; !heard && waited < 10000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    reader.join();
    ::close(fds[0]);

    bool started = false;
    std::vector<std::string> storeLines;
    Records acks;
    // What the kill may have cut off: nothing, one named write of the child's, or (inside a
    // frame) one write of the game's.
    enum class InFlight { None, Named, Game } inFlight = InFlight::None;
    Slot namedSlot;
    Value namedValue;
    std::size_t at = 0;
    auto take = [&](std::string& out) {
      std::uint32_t n = 0;
      if (at + sizeof n > bytes.size()) return false;
      std::memcpy(&n, bytes.data() + at, sizeof n);
      if (at + sizeof n + n > bytes.size()) return false;
      out.assign(bytes, at + sizeof n, n);
      at += sizeof n + n;
      return true;
    };
    while (at < bytes.size()) {
      const char tag = bytes[at++];
      std::string key;
      std::string value;
      if (tag == 'S') started = true;
      if (tag == 'B') inFlight = InFlight::Game;
      if (tag == 'E') inFlight = InFlight::None;
      if ((tag == 'F' || tag == 'L') && take(value)) storeLines.push_back(value);
      if (tag == 'D') acks.clear(), expected.clear();
      if (tag == 'W') {
        if (at >= bytes.size()) break;
        const char kind = bytes[at++];
        if (!take(key) || !take(value)) break;
        inFlight = InFlight::Named;
        namedSlot = kind + key;
        namedValue.isInt = kind == 'i';
        namedValue.i = namedValue.isInt ? std::atoi(value.c_str()) : 0;
        namedValue.t = namedValue.isInt ? std::string() : value;
      }
      if (tag == 'I' || tag == 'T') {
        if (!take(key) || !take(value)) break;  // cut off by the kill: not acknowledged
        Value v;
        v.isInt = tag == 'I';
        if (v.isInt)
          v.i = std::atoi(value.c_str());
        else
          v.t = value;
        const Slot slot = (v.isInt ? "i" : "t") + key;
        acks[slot] = v;
        ++acknowledged;
        if (inFlight == InFlight::Named && slot == namedSlot) inFlight = InFlight::None;
      }
    }
    if (!started) ++earlyKills;
    for (const auto& [slot, v] : acks) expected[slot] = v;

    std::vector<std::string> lines;
    engine::setLogToStderr(false);
    engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    Records stored;
    bool clean = false;
    {
      SettingsStore store = SettingsStore::open(file);
      clean = lines.empty() && !store.isInMemory() && store.asidePath().empty();
      stored = readStore(store);
    }
    engine::setLogSink({});
    engine::setLogToStderr(true);
    // A failed write or open is a failure; other lines (the log folded in during a long
    // session) are notes.
    bool childFailed = false;
    for (const std::string& l : storeLines) {
      const bool failure = l.find("could not") != std::string::npos || l.find("cannot") != std::string::npos ||
                           l.find("moved it") != std::string::npos;
      childFailed = childFailed || failure;
      if (failure)
        std::printf("kill %d: the child logged: %s\n", round, l.c_str());
      else
        ++notes;
    }
    if (!clean || childFailed) {
      ++uncleanOpens;
      for (const std::string& l : lines) std::printf("kill %d: reopening logged: %s\n", round, l.c_str());
    }
    std::vector<std::string> differing;
    int excused = 0;
    // The records the game itself writes inside a frame (the rest are the child's own).
    static const std::set<std::string_view> kGameKeys = {
        Constants::HighScore,  Constants::TotalCoins,    Constants::counter,      Constants::GameLaunchFirstTime,
        Constants::ChangePath, Constants::RightArrowTut, Constants::LeftArrowTut, Constants::DownArrowTut};
    auto excuse = [&](const Slot& slot, const Value& v) {
      if (inFlight == InFlight::Game && excused == 0 && kGameKeys.count(std::string_view(slot).substr(1)) != 0)
        return ++excused, true;
      if (inFlight == InFlight::Named && slot == namedSlot && v == namedValue && excused == 0) return ++excused, true;
      return false;
    };
    for (const auto& [slot, v] : expected) {
      ++slotsChecked;
      auto it = stored.find(slot);
      if ((it == stored.end() || !(it->second == v)) && !(it != stored.end() && excuse(slot, it->second)))
        differing.push_back(slot.substr(1) + " (" + (slot[0] == 'i' ? "int" : "text") + "): acknowledged " +
                            describe(v) + ", stored " + (it == stored.end() ? "nothing" : describe(it->second)));
    }
    for (const auto& [slot, v] : stored)
      if (expected.count(slot) == 0 && !excuse(slot, v))
        differing.push_back(slot.substr(1) + ": stored " + describe(v) + ", never acknowledged");
    inFlightKept += excused;
    if (!differing.empty()) {
      ++lostRounds;
      for (const std::string& d : differing) std::printf("kill %d after %d ms: %s\n", round, delayMs, d.c_str());
    }
    expected = stored;  // the next child starts from what the store holds
  }
  if (ownDir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::printf(
      "kill-check: %d kills (%d before the game was set up), %ld acknowledged writes, %ld record slots checked "
      "after the kills; %d kills with acknowledged writes lost, %d with an unclean store; %d kills left one "
      "unacknowledged write in flight in the store; %d notes from the store (its log folded in during a write)\n",
      kills, earlyKills, acknowledged, slotsChecked, lostRounds, uncleanOpens, inFlightKept, notes);
  return lostRounds == 0 && uncleanOpens == 0 ? 0 : 1;
}
