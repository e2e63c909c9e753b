#pragma once
// A label that names the last swipe the swipe detector saw.
#include "engine/app.h"
#include "engine/ui/graphic.h"

class SwipeTest : public engine::ComponentOf<SwipeTest> {
 public:
  engine::Ref<engine::Label> SwipeText;

  void onFrame() override;
};
