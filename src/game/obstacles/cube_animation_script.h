#pragma once
// On the floor of each plain tile, the part its falling cubes land on: a landing turns the
// cube's figure toward the runner, puffs its dust and plays the figure's landing animation,
// which is reset a second later so the next landing plays it again.
#include <array>
#include <cstddef>

#include "engine/app.h"

class CubeAnimationScript : public engine::ComponentOf<CubeAnimationScript> {
 public:
  // The tile's five obstacle cubes; each has its dust effect (a ParticleSystem), a cube part.
  engine::Ref<engine::GameObject> obj1, obj2, obj3, obj4, obj5;

  void onCreate() override;
  void onContactEnter(const engine::Collision& c) override;
  void onFrame() override;
  void onDisable() override { pending_ = {}; }
  void onCloned(const engine::CloneMap& map) override {
    map.remap(obj1);
    map.remap(obj2);
    map.remap(obj3);
    map.remap(obj4);
    map.remap(obj5);
  }

 private:
  engine::Routine resetFallDown(engine::Ref<engine::GameObject> figure);

  // The resets under way, kept here rather than in a routine each (a coroutine frame on the
  // heap per landing). They wait as a routine's waits on game time do, end when the tile is
  // switched off, and a copy of the component starts with none.
  struct Reset {
    engine::Ref<engine::GameObject> figure;
    double wakeAt = 0.0;
    bool triggered = false;  // ResetFallDown set; clearing both triggers is next
  };
  struct Pending {
    static constexpr std::size_t kCapacity = 8;
    Pending() = default;
    Pending(const Pending&) {}
    Pending& operator=(const Pending&) {
      count = 0;
      return *this;
    }
    std::array<Reset, kCapacity> resets{};
    std::size_t count = 0;
  };
  Pending pending_;
};
