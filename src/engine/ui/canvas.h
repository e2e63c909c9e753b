#pragma once
// The root of a UI: lays its rectangles out over the window and delivers mouse and touch
// presses to buttons. Canvas units scale to the window from the reference resolution: the scale
// is (w / refW)^(1 - match) x (h / refH)^match, so with match 0.5 a window twice as wide and as
// tall doubles everything, and other shapes take the geometric mean.
//
// The canvas object needs a RectTransform (makeCanvas adds one); it should be a root object.
// Clicks: a press on a button (the topmost graphic under the pointer, or one of its ancestors,
// carries the Button) followed by a release over the same button clicks it. Pointer handling
// runs once a frame, in the first canvas's frame entry, through the app's UiSystem.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "engine/component.h"

namespace engine {

class App;
class Button;
class GameObject;

class Canvas : public ComponentOf<Canvas> {
 public:
  Canvas() = default;
  Canvas(const Canvas&) = default;

  glm::vec2 referenceResolution{1280.0F, 720.0F};
  float matchWidthOrHeight = 0.5F;
  int sortingOrder = 0;  // higher canvases draw on top and take clicks first

  float scaleFactor() const;  // screen pixels per canvas unit, for the current window
  glm::vec2 size() const;     // the window in canvas units
  // Places the canvas over the screen and lays out every rectangle below it, when anything
  // that can move one changed since this canvas's last layout: the app's UI generation
  // (App::uiGeneration), the window size, the reference resolution or the match.
  void layout();
  // The same, whether or not anything changed.
  void forceLayout();

  // The current app's UiSystem answers these (null and false without one).
  // The button a press at this screen point would reach, or null (no button there, or a graphic
  // of no button lies on top).
  static Button* buttonAt(glm::vec2 pixel);
  // The topmost graphic's object at this screen point, or null.
  static GameObject* graphicAt(glm::vec2 pixel);
  // A pointer went down on this button and is still down.
  static bool isHeld(const Button* button);

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  // What the last layout saw; a copy has laid nothing out yet.
  struct LaidOut {
    std::uint64_t generation = 0;
    glm::vec2 screen{0.0F};
    glm::vec2 reference{0.0F};
    float match = 0.0F;
    bool any = false;
    LaidOut() = default;
    LaidOut(const LaidOut&) : LaidOut() {}
    LaidOut& operator=(const LaidOut&) = delete;
  };
  LaidOut laidOut_;
};

// A root object with a Canvas and its RectTransform.
Canvas& makeCanvas(App& app, std::string name = "Canvas");

}  // namespace engine
