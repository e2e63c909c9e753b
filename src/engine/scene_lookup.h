#pragma once
// A cached "first object of this type" lookup, as the game's run-scene singletons use: the
// registered object while it lives, otherwise a search of the active objects. A search that
// finds nothing is not repeated within the same frame, so code that asks every physics step
// in a scene without that object does not walk the scene again and again.
#include <cstdint>

#include "engine/app.h"

namespace engine {

template <class T>
class SceneLookup {
 public:
  T* get() {
    if (T* found = ref_.get()) return found;
    App* app = App::currentOrNull();
    if (!app) return nullptr;
    const std::uint64_t frame = app->time().frameCount + 1;  // +1: frame 0 (loading) counts too
    if (missFrame_ == frame) return nullptr;
    T* found = app->findObjectOfType<T>();
    ref_ = found;
    if (!found) missFrame_ = frame;
    return found;
  }
  void reset() {
    ref_.reset();
    missFrame_ = 0;
  }
  // Forgets a miss, e.g. when such an object has just been made.
  void forgetMiss() { missFrame_ = 0; }
  // Same object remembered and same miss: a class-wide lookup compares with its default.
  friend bool operator==(const SceneLookup&, const SceneLookup&) = default;

 private:
  Ref<T> ref_;
  std::uint64_t missFrame_ = 0;
};

}  // namespace engine
