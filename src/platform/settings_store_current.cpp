// The running app's store, apart from the store itself: the store needs no app (the fuzz target
// and the kill -9 check open stores without one), only this lookup does.
#include "engine/app.h"
#include "platform/settings_store.h"

namespace platform {

SettingsStore* SettingsStore::current() {
  engine::App* app = engine::App::currentOrNull();
  return app ? app->services().find<SettingsStore>() : nullptr;
}

}  // namespace platform
