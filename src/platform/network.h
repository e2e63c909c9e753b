#pragma once
// Network reachability as the game asks for it: none, a carrier data network, or a local-area
// network. The desktop has no carrier network; we report LocalArea while online. --offline and
// the script's `net` command set it; nothing probes a real network.
//
// The state belongs to the running app (one of its services, made on first use), so every app
// starts online whatever an earlier app in the same process was told.
namespace platform {

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class Network {
 public:
  // The running app's state; online when no app runs.
  static Reachability reachability() { return isOnline() ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable; }
  static bool isOnline();
  // Sets the running app's state; with no app there is nothing to set (one log line).
  static void setOnline(bool online);

 private:
  bool online_ = true;
};

}  // namespace platform
