#include "platform/network.h"

#include <string>

#include "engine/app.h"
#include "engine/log.h"

namespace platform {

bool Network::isOnline() {
  engine::App* app = engine::App::currentOrNull();
  if (!app) return true;
  const Network* state = app->services().find<Network>();
  return state ? state->online_ : true;  // not made yet: still the starting value
}

void Network::setOnline(bool online) {
  engine::App* app = engine::App::currentOrNull();
  if (!app) {
    engine::log(std::string("network: set ") + (online ? "online" : "offline") + " with no app running; ignored");
    return;
  }
  app->services().get<Network>().online_ = online;
}

}  // namespace platform
