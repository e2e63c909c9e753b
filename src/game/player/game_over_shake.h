#pragma once
// Shakes the run camera once, at the first game over in the life of the run scene: a revival
// followed by a second game over does not shake it again; a reloaded run scene does.
#include "engine/app.h"
#include "engine/render/camera_shake.h"

class tst0 : public engine::ComponentOf<tst0> {
 public:
  engine::Ref<engine::CameraShake> randomShaker;  // unset: the shake on this object

  void onStart() override;
  void onFrame() override;

  bool shaken() const { return callOnce; }

 private:
  bool callOnce = false;
};
