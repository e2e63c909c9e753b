#pragma once
// Animators: a state machine of keyframed clips, driven by named triggers, as scene code
// expects of a game editor's animator. Plain logic that runs with or without a display, on game
// time after every frame's entries (so a trigger set in any frame entry is seen the same frame).
//
// Triggers stay set until a transition uses them (which clears every trigger it needed) or
// resetTrigger clears them. Each update: the state's time advances, events passed on the way
// fire, then the first transition whose conditions hold is taken (any-state transitions first,
// then those from the current state, each list in the order added), then the pose of the
// current state is written. An animator that becomes active starts again in the default state
// with no trigger set. A clip's events go to every component on the animator's object that is an
// AnimationEventReceiver.
#include <cstdint>
#include <glm/glm.hpp>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"

namespace engine {

class GameObject;

enum class AnimatedProperty : std::uint8_t {
  LocalPosition,     // xyz
  LocalScale,        // xyz
  LocalEulerAngles,  // xyz, degrees
  AnchoredPosition,  // xy, of the RectTransform
  SizeDelta,         // xy, of the RectTransform
  GraphicColor,      // rgba of the Image or Label
  GraphicAlpha,      // x: alpha of the Image or Label
  SpriteColor,       // rgba of the SpriteRenderer
  ActiveSelf,        // x >= 0.5: the object is switched on
};

struct Keyframe {
  float time = 0.0F;
  glm::vec4 value{0.0F};
};

struct AnimationTrack {
  std::string path;  // child names from the animator's object, "a/b"; empty: the object itself
  AnimatedProperty property = AnimatedProperty::LocalPosition;
  std::vector<Keyframe> keys;  // in time order; linear in between, held before and after
  glm::vec4 sample(float t) const;
};

struct AnimationEvent {
  float time = 0.0F;
  std::string function;
  std::string text;
};

struct AnimationClip {
  std::string name;
  float length = 1.0F;
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;

  AnimationClip& track(std::string path, AnimatedProperty property, std::vector<Keyframe> keys);
  // A clip of one track on the animated object itself, the shape most UI clips take.
  static std::shared_ptr<AnimationClip> single(std::string name, float length, AnimatedProperty property,
                                               std::vector<Keyframe> keys);
  AnimationClip& event(float time, std::string function, std::string text = {});
};

// Receives a clip's events (for example the end of an unlock animation and its text).
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual void onAnimationEvent(std::string_view function, std::string_view text) = 0;
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // none: the state holds still
  float speed = 1.0F;
};

constexpr int kAnyState = -1;

struct AnimatorTransition {
  int from = kAnyState;
  int to = 0;
  std::vector<int> triggers;  // all must be set
  bool hasExitTime = false;   // also (or only, without triggers) once normalized time >= exitTime
  float exitTime = 1.0F;
};

class AnimatorController {
 public:
  // Returns the state's index; the first state added is the default.
  int addState(std::string name, std::shared_ptr<const AnimationClip> clip = nullptr, float speed = 1.0F);
  int addTrigger(std::string name);  // the existing index when the name is known
  // from "*" means any state. Unknown state names are a builder's mistake: logged and ignored.
  void addTransition(std::string_view from, std::string_view to, std::initializer_list<std::string_view> triggers);
  void addExitTransition(std::string_view from, std::string_view to, float exitTime = 1.0F);

  int stateIndex(std::string_view name) const;    // -1 when unknown
  int triggerIndex(std::string_view name) const;  // -1 when unknown
  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<std::string>& triggers() const { return triggers_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  int defaultState = 0;

 private:
  std::vector<AnimatorState> states_;
  std::vector<std::string> triggers_;
  std::vector<AnimatorTransition> transitions_;
};

// An animator's editor values; a copy takes them whole and starts afresh in the default state.
struct AnimatorValues {
  std::shared_ptr<const AnimatorController> controller;
  float speed = 1.0F;

  bool operator==(const AnimatorValues&) const = default;
};

class Animator : public ComponentOf<Animator>, public AnimatorValues {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> c) { controller = std::move(c); }
  Animator(const Animator&) = default;  // the values; the copy starts afresh in the default state

  // Unknown names are logged once per animator and otherwise ignored.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool isTriggerSet(std::string_view name) const;

  // The empty name before the first update.
  const std::string& currentStateName() const;
  bool isInState(std::string_view name) const { return currentStateName() == name; }
  float stateTime() const { return run_.time; }
  // Time in the state over the clip's length (past 1 once a clip has played through).
  float normalizedTime() const;

  void update(float dt);
  // Finds the animated objects again (after children were added or renamed).
  void rebind();

  void onEnable() override;
  void onAfterFrame() override;
  void onCloned(const CloneMap& map) override;

 private:
  int triggerOf(std::string_view name, bool warn);
  void enter(int state);
  void fireEvents(float from, float to, bool includeFrom);
  void applyPose();
  bool conditionsHold(const AnimatorTransition& t) const;

  // Where a running animator is: a copy starts before its first update, with no trigger set.
  struct RunState {
    int state = -1;
    float time = 0.0F;
    std::vector<std::uint8_t> triggerSet;
    std::vector<Ref<GameObject>> targets;  // one per track of the current clip
    std::vector<std::string> warned;
    RunState() = default;
    RunState(const RunState&) : RunState() {}
    RunState& operator=(const RunState&) = delete;
  };
  RunState run_;
};

}  // namespace engine
