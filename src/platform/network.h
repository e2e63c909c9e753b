#pragma once
// Network reachability as the game asks for it: none, a carrier data network, or a local-area
// network. The desktop has no carrier network; we report LocalArea while online.
//
// Two inputs decide it. A forced state: --offline and the script's `net offline` force it off,
// `net online` lifts that. And, only when the app has a window, the machine's own state: online
// while an interface that is up carries a default route (/proc/net/route, /proc/net/ipv6_route).
// That check reads two small kernel tables, at most once a second of the app's real time, so a
// frame never waits on it. Headless there is no machine check, so runs do not depend on the host.
//
// The state belongs to the running app (one of its services, made on first use), so every app
// starts online whatever an earlier app in the same process was told.
#include <string_view>

namespace platform {

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class Network {
 public:
  static constexpr double kSystemCheckSeconds = 1.0;

  // The running app's state; online when no app runs.
  static Reachability reachability() {
    return isOnline() ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable;
  }
  static bool isOnline();
  // Forces the running app offline (false) or lifts that (true); with no app there is nothing
  // to set (one log line).
  static void setOnline(bool online);
  // The machine's own state takes part from now on (the app has a window).
  static void useSystemCheck(bool use);

  // Whether the kernel's routing tables name a default route through an interface that is up
  // and not the loopback. The texts are /proc/net/route and /proc/net/ipv6_route.
  static bool hasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes);
  // Reads the two tables now; false when neither can be read.
  static bool systemOnline();

 private:
  bool forcedOffline_ = false;
  bool systemCheck_ = false;
  bool systemOnline_ = true;
  double checkedAt_ = -1.0;  // app real time of the last machine check; < 0: never
};

}  // namespace platform
