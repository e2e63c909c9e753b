#pragma once
// On the blast object that replaces a blasted cube: its pieces hang where the cube stood until
// the runner is found inside its trigger volume; at the next frame they get gravity and one
// explosion push, and fly apart. The push is given once.
#include <vector>

#include "engine/app.h"
#include "engine/physics/rigidbody.h"

class cubeBlastScript : public engine::ComponentOf<cubeBlastScript> {
 public:
  float force = 100.0F;
  float radius = 5.0F;
  float upwardsModifier = 0.0F;
  engine::ForceMode forceMode = engine::ForceMode::Force;
  std::vector<engine::Ref<engine::GameObject>> MyObjects;  // the pieces

  void onFrame() override;
  void onTriggerEnter(engine::Component& other) override;
  void onCloned(const engine::CloneMap& map) override {
    for (auto& piece : MyObjects) map.remap(piece);
  }

  bool touched() const { return blastBool; }
  bool pushed() const { return StopblastBool; }

 private:
  bool blastBool = false;
  bool StopblastBool = false;
};
