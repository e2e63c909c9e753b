#pragma once
// The swipe detector: records where a press starts and ends (touch 0 and mouse button 0, each
// press and release at its own event's position, even when both fall inside one frame),
// measures it through the screen's density and classifies it into four or eight directions by
// dot products against fixed vectors. Its state is class-wide; the component in the run scene
// supplies the settings. On a desktop the arrow keys, WASD, a gamepad's d-pad and its left
// stick give the same answers: a press of one is a finished swipe in its direction, in the
// frame of the press.
#include <functional>
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "engine/app.h"

enum class Swipe : std::int32_t { None, Up, Down, Left, Right, UpLeft, UpRight, DownLeft, DownRight, Tap };
const char* swipeName(Swipe s);

// The eight direction vectors in screen orientation (x right, y up); diagonals not normalised.
class CardinalDirection {
 public:
  static inline const glm::vec2 Up{0.0F, 1.0F};
  static inline const glm::vec2 Down{0.0F, -1.0F};
  static inline const glm::vec2 Right{1.0F, 0.0F};
  static inline const glm::vec2 Left{-1.0F, 0.0F};
  static inline const glm::vec2 UpRight{1.0F, 1.0F};
  static inline const glm::vec2 UpLeft{-1.0F, 1.0F};
  static inline const glm::vec2 DownRight{1.0F, -1.0F};
  static inline const glm::vec2 DownLeft{-1.0F, -1.0F};
};

class SwipeManager : public engine::ComponentOf<SwipeManager> {
 public:
  using Subscriber = std::function<void(Swipe, glm::vec2)>;

  // ---- scene values ----
  float minSwipeLength = 0.5F;  // centimetres
  bool triggerSwipeAtMinLength = false;
  bool useEightDirections = false;

  static constexpr float eightDirAngle = 0.906F;
  static constexpr float fourDirAngle = 0.5F;
  static constexpr float defaultDPI = 72.0F;
  static constexpr float dpcmFactor = 2.54F;

  // ---- class-wide state ----
  static inline std::vector<std::pair<Swipe, glm::vec2>> cardinalDirections;
  static inline std::vector<Subscriber> OnSwipeDetected;
  static inline glm::vec2 swipeVelocity{0.0F};
  static inline float dpcm = defaultDPI / dpcmFactor;
  static inline float swipeStartTime = 0.0F;
  static inline float swipeEndTime = 0.0F;
  static inline bool autoDetectSwipes = false;
  static inline bool swipeEnded = false;
  static inline Swipe swipeDirection = Swipe::None;
  static inline glm::vec2 firstPressPos{0.0F};
  static inline glm::vec2 secondPressPos{0.0F};
  static inline SwipeManager* instance = nullptr;
  // How far this frame's pointer edges have been read (the detector is asked several times a
  // frame and must see each press and release once) and whether one of them was a release.
  static inline std::uint64_t edgesFrame = 0;
  static inline std::size_t edgesRead = 0;
  static inline bool releasedThisFrame = false;
  ENGINE_CLASS_WIDE(SwipeManager, cardinalDirections, OnSwipeDetected, swipeVelocity, dpcm, swipeStartTime,
                    swipeEndTime, autoDetectSwipes, swipeEnded, swipeDirection, firstPressPos, secondPressPos, instance,
                    edgesFrame, edgesRead, releasedThisFrame);

  static bool IsSwipingUp() { return IsSwipingDirection(Swipe::Up); }
  static bool IsSwipingDown() { return IsSwipingDirection(Swipe::Down); }
  static bool IsSwipingLeft() { return IsSwipingDirection(Swipe::Left); }
  static bool IsSwipingRight() { return IsSwipingDirection(Swipe::Right); }
  static bool IsSwipingUpLeft() { return IsSwipingDirection(Swipe::UpLeft); }
  static bool IsSwipingUpRight() { return IsSwipingDirection(Swipe::UpRight); }
  static bool IsSwipingDownLeft() { return IsSwipingDirection(Swipe::DownLeft); }
  static bool IsSwipingDownRight() { return IsSwipingDirection(Swipe::DownRight); }
  static bool IsTapping() { return IsSwipingDirection(Swipe::Tap); }

  void onCreate() override;
  void onDestroy() override;
  void onFrame() override;

  // The direction a vector of screen pixels is classified as (the detector's last step).
  static Swipe GetSwipeDirByTouch(glm::vec2 currentSwipe);

 private:
  static bool IsSwipingDirection(Swipe swipeDir);
  static void DetectSwipe();
  enum class PointerRead { Nothing, Released, Held };
  // Reads this frame's new presses and releases; each release finishes its swipe.
  static PointerRead ReadPointerEdges();
  static void FinishSwipe();
  static bool IsDirection(glm::vec2 direction, glm::vec2 cardinalDirection);
  static Swipe keyboardOrPadSwipe();
  static void buildDirections();
};
