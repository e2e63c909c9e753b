/*
 * Decides whether the game counts as online from a forced switch and, when enabled, the kernel's
 * routing tables. isOnline() lets the forced state win, then reuses or refreshes the machine's
 * answer through systemOnline(), which passes both tables to hasDefaultRoute(). The setters change
 * the state kept in the running app's services.
 */
#include "platform/network.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/app.h"
#include "engine/log.h"

namespace platform {
namespace {

constexpr unsigned kRouteUp = 0x1;  // RTF_UP

// Reads to the end of the stream because files under /proc report a size of zero. `ok` tells a
// file that could not be opened from an empty one.
std::string readSmallFile(const char* path, bool& ok) {
  std::ifstream in(path);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One line's whitespace-separated fields into `out`; false when fewer than `need`.
bool fields(std::string_view line, std::string_view* out, int need) {
  int n = 0;
  std::size_t i = 0;
  // Columns after the first `need` are ignored. The results are views into `line`, so they must
  // not outlive its text.
  while (n < need) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return false;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    out[n++] = line.substr(start, i - start);
  }
  return true;
}

bool hexValue(std::string_view text, std::uint64_t& out) {
  // Sixteen digits fill 64 bits; one more would push the top digit out.
  if (text.empty() || text.size() > 16) return false;
  out = 0;
  for (const char c : text) {
    // Each digit moves the earlier ones up four bits: "1F" goes from 1 to 16 + 15 = 31.
    out <<= 4;
    if (c >= '0' && c <= '9') {
      out |= static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      out |= static_cast<std::uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      out |= static_cast<std::uint64_t>(c - 'A' + 10);
    } else {
      return false;
    }
  }
  return true;
}

// A last line without a newline is still passed on, and a final newline adds no empty line.
template <class Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    fn(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

bool Network::hasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes) {
  bool found = false;
  // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line is a header.
  forEachLine(ipv4Routes, [&](std::string_view line) {
    std::string_view f[8];
    std::uint64_t destination = 0, flags = 0, mask = 0;
    // forEachLine() cannot stop early, so once a route is found the remaining lines are skipped
    // here.
    if (found || !fields(line, f, 8) || f[0] == "lo") return;
    if (!hexValue(f[1], destination) || !hexValue(f[3], flags) || !hexValue(f[7], mask)) return;  // the header
    if (destination == 0 && mask == 0 && (flags & kRouteUp)) found = true;
  });
  // Destination/len Source/len NextHop Metric RefCnt Use Flags Iface, all hexadecimal.
  forEachLine(ipv6Routes, [&](std::string_view line) {
    std::string_view f[10];
    std::uint64_t flags = 0;
    if (found || !fields(line, f, 10) || f[9] == "lo") return;
    // Compared as text because 32 digits are more than hexValue() takes. The length "00" makes it
    // ::/0, the default route.
    if (f[0] != "00000000000000000000000000000000" || f[1] != "00") return;
    if (hexValue(f[8], flags) && (flags & kRouteUp)) found = true;
  });
  return found;
}

bool Network::systemOnline() {
  bool ok4 = false, ok6 = false;
  const std::string v4 = readSmallFile("/proc/net/route", ok4);
  const std::string v6 = readSmallFile("/proc/net/ipv6_route", ok6);
  // A table that could not be read is empty text and adds no route, so a machine with just one of
  // them still gets an answer.
  return (ok4 || ok6) && hasDefaultRoute(v4, v6);
}

bool Network::isOnline() {
  engine::App* app = engine::App::currentOrNull();
  if (!app) return true;
  Network* state = app->services().find<Network>();
  if (!state) return true;  // not made yet: still the starting value
  if (state->forcedOffline_) return false;
  if (!state->systemCheck_) return true;
  const double now = app->time().realtimeSinceStartup;
  // A check made at 10.0 s is reused until 11.0 s; a negative time forces a fresh one.
  if (state->checkedAt_ < 0.0 || now - state->checkedAt_ >= kSystemCheckSeconds) {
    const bool online = systemOnline();
    // Logs the first result and later changes, not every check.
    if (online != state->systemOnline_ || state->checkedAt_ < 0.0) {
      engine::log(std::string("network: the machine is ") +
                  (online ? "online" : "offline (no interface up with a default route)"));
    }
    state->systemOnline_ = online;
    state->checkedAt_ = now;
  }
  return state->systemOnline_;
}

void Network::setOnline(bool online) {
  engine::App* app = engine::App::currentOrNull();
  if (!app) {
    engine::log(std::string("network: set ") + (online ? "online" : "offline") + " with no app running; ignored");
    return;
  }
  // Lifting the forced state does not promise online: the machine check, if enabled, still
  // decides.
  app->services().get<Network>().forcedOffline_ = !online;
}

void Network::useSystemCheck(bool use) {
  engine::App* app = engine::App::currentOrNull();
  if (!app) return;
  Network& state = app->services().get<Network>();
  state.systemCheck_ = use;
  // Forgets the last check, so the next one reads the tables at once.
  state.checkedAt_ = -1.0;
}

}  // namespace platform
