#pragma once
// A picture or caption that belongs to an image and shows only while that image is enabled: the
// roster's lock and buy button are switched by their images alone, and the padlock drawn on the
// lock and the word on the button must go with them, or a free runner would show a padlock.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/ui/graphic.h"

class ShownWithImage : public engine::ComponentOf<ShownWithImage> {
 public:
  engine::Ref<engine::Image> image;

  // After every frame entry, so it sees what the scripts switched this frame.
  void onAfterFrame() override { follow(); }
  void onStart() override { follow(); }

 private:
  void follow() {
    const engine::Image* owner = image.get();
    const bool on = owner != nullptr && owner->enabled();
    if (engine::Graphic* g = gameObject().getComponent<engine::Graphic>(); g && g->enabled() != on) g->setEnabled(on);
  }
};
