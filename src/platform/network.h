#pragma once
// Network reachability as the game asks for it: none, a carrier data network, or a local-area
// network. The desktop has no carrier network; we report LocalArea while online. --offline and
// the script's `net` command set it; nothing probes a real network.
namespace platform {

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class Network {
 public:
  static Reachability reachability() { return online_ ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable; }
  static bool isOnline() { return online_; }
  static void setOnline(bool online) { online_ = online; }

 private:
  static inline bool online_ = true;
};

}  // namespace platform
