#pragma once
// The UI of an app: its live canvases and buttons, the presses in progress, and the draw lists
// (see ui_draw_list.h). It is the render world's screen overlay: when there is a backend, it
// has the canvases lay out (each only when its UI changed, canvas.h) and builds the drawn list,
// label pictures included, each frame just before the backend draws. A press or release is tested against a list built
// the same way at that moment (without pictures), so a click always meets the layout that is drawn.
//
// installPresentation(app) adds it with the render world; UI components of an app without it
// still lay themselves out but take no clicks and are not drawn.
#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/handle.h"
#include "engine/render/render_world.h"
#include "engine/ui/text_cache.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_focus.h"

namespace engine {

class Button;
class Canvas;
class GameObject;

class UiSystem final : public System, public ScreenOverlay {
 public:
  // The current app's UI; null when there is no app or it has none.
  static UiSystem* find();

  // Live canvases and buttons (active object, enabled component), in the order they became so.
  const std::vector<Canvas*>& canvases() const { return canvases_; }
  const std::vector<Button*>& buttons() const { return buttons_; }

  // The topmost graphic's object at this screen point, as laid out now, or null.
  GameObject* graphicAt(glm::vec2 pixel);
  // The button a press at this point reaches: on the topmost graphic's object or an ancestor
  // below its canvas; null when none (or a graphic of no button lies on top).
  Button* buttonAt(glm::vec2 pixel);
  // A pointer went down on this button and has not been released.
  bool isHeld(const Button* button) const;
  // Clicks the first live, interactable button whose object has this name.
  bool clickByName(std::string_view objectName);

  // What the latest drawn frame drew (empty when nothing draws); valid until the next frame.
  const UiDrawList& drawList() const { return drawn_; }
  const TextCache& texts() const { return texts_; }
  // The keyboard and controller focus over the topmost canvas's buttons (ui_focus.h).
  const UiFocus& focus() const { return focus_; }

  const ScreenDrawList& screenDrawList() override;
  void releaseUnused() override;

 private:
  friend class Button;
  friend class Canvas;

  struct Press {
    int pointer = 0;  // -1 the mouse, else a finger
    Ref<Button> button;
  };
  void canvasLive(Canvas& canvas, bool live);
  void buttonLive(Button& button, bool live);
  // Once a frame (the first canvas's frame entry): lays every canvas out and turns this frame's
  // mouse and touch presses and releases into clicks.
  void processPointers(App& app);
  void sortCanvases();
  void pressAt(int pointer, glm::vec2 p);
  void releaseAt(int pointer, glm::vec2 p, bool cancelled);

  std::vector<Canvas*> canvases_;
  std::vector<Button*> buttons_;
  std::vector<Press> presses_;
  std::uint64_t lastPointerFrame_ = 0;
  std::vector<Canvas*> drawingOrder_;
  std::vector<UiTint> tints_;
  UiDrawList drawn_;
  UiDrawList clicks_;  // built the same way at each press or release, without label pictures
  TextCache texts_;
  UiFocus focus_;
};

// Adds the render world and the UI system (once) and lets the app's click-by-name reach UI
// buttons: the one call an app needs for drawing and UI clicks. Returns the render world, which
// stays valid as long as the app.
RenderWorld& installPresentation(App& app);

}  // namespace engine
