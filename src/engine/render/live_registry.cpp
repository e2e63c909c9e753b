/*
 * Holds the single registry, built on the first call.
 */
#include "engine/render/live_registry.h"

namespace engine {

LiveRegistry& liveRegistry() {
  static LiveRegistry registry;
  return registry;
}

}  // namespace engine
