#pragma once
// On the floor of each plain tile, the part its falling cubes land on: a landing turns the
// cube's figure toward the runner, puffs its dust and plays the figure's landing animation,
// which a routine resets a second later so the next landing plays it again.
#include "engine/app.h"

class CubeAnimationScript : public engine::ComponentOf<CubeAnimationScript> {
 public:
  // The tile's five obstacle cubes; each has its dust effect (a ParticleSystem), a cube part.
  engine::Ref<engine::GameObject> obj1, obj2, obj3, obj4, obj5;

  void onCreate() override;
  void onContactEnter(const engine::Collision& c) override;
  void onCloned(const engine::CloneMap& map) override {
    map.remap(obj1);
    map.remap(obj2);
    map.remap(obj3);
    map.remap(obj4);
    map.remap(obj5);
  }

 private:
  engine::Routine resetFallDown(engine::Ref<engine::GameObject> figure);
};
