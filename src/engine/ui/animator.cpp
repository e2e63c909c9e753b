/*
 * Plays keyframe clips on a tree of objects through a state machine. A controller holds states,
 * triggers and transitions, addressed by index; the animator keeps its progress in run_: current
 * state, time in it, set triggers and the objects the clip's tracks drive. update() advances the
 * time, fires the events passed, applies the pose and then takes at most one transition, which
 * enters the new state and poses again. Event receivers may destroy the animator or change its
 * state, so update() and fireEvents() check for that after calling them.
 */
#include "engine/ui/animator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// Keys must be in ascending time order. Outside them the nearest end value holds, and no keys give
// zero. Between them values run linearly: with 0 at 0 s and 10 at 0.5 s, t = 0.2 gives f = 0.4 and
// the value 4.
glm::vec4 AnimationTrack::sample(float t) const {
  if (keys.empty()) return glm::vec4(0.0F);
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The two tests above leave t strictly between the first and last key, so hi is neither begin
  // nor end and hi - 1 exists. Of two inner keys at the same time the later one counts from that
  // time on, which makes a jump.
  auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  auto lo = hi - 1;
  const float span = hi->time - lo->time;
  const float f = span > 0.0F ? (t - lo->time) / span : 1.0F;
  return lo->value + (hi->value - lo->value) * f;
}

std::shared_ptr<AnimationClip> AnimationClip::single(std::string name, float length, AnimatedProperty property,
                                                     std::vector<Keyframe> keys) {
  auto c = std::make_shared<AnimationClip>();
  c->name = std::move(name);
  c->length = length;
  // The empty path means the animator's own object, see rebind().
  c->track("", property, std::move(keys));
  return c;
}

AnimationClip& AnimationClip::track(std::string path, AnimatedProperty property, std::vector<Keyframe> keys) {
  tracks.push_back({std::move(path), property, std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::event(float time, std::string function, std::string text) {
  events.push_back({time, std::move(function), std::move(text)});
  // fireEvents() walks the list in order; the stable sort keeps events of equal time in the order
  // they were added.
  std::stable_sort(events.begin(), events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Controller

int AnimatorController::addState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed) {
  states_.push_back({std::move(name), std::move(clip), speed});
  return static_cast<int>(states_.size()) - 1;
}

int AnimatorController::addTrigger(std::string name) {
  const int known = triggerIndex(name);
  if (known >= 0) return known;
  triggers_.push_back(std::move(name));
  return static_cast<int>(triggers_.size()) - 1;
}

// Both states must have been added before. A transition made with an empty trigger list is never
// taken, since conditionsHold() refuses one that has neither trigger nor exit time.
void AnimatorController::addTransition(std::string_view from, std::string_view to,
                                       std::initializer_list<std::string_view> triggers) {
  AnimatorTransition t;
  t.from = from == "*" ? kAnyState : stateIndex(from);
  t.to = stateIndex(to);
  if ((from != "*" && t.from < 0) || t.to < 0) {
    log("animator: transition from '" + std::string(from) + "' to '" + std::string(to) +
        "' names an unknown state; ignored");
    return;
  }
  for (std::string_view name : triggers) t.triggers.push_back(addTrigger(std::string(name)));
  transitions_.push_back(std::move(t));
}

// The exit time is in clip lengths, as normalizedTime() counts: 1 is the end of the clip. Here "*"
// does not stand for any state.
void AnimatorController::addExitTransition(std::string_view from, std::string_view to, float exitTime) {
  AnimatorTransition t;
  t.from = stateIndex(from);
  t.to = stateIndex(to);
  if (t.from < 0 || t.to < 0) {
    log("animator: exit transition from '" + std::string(from) + "' to '" + std::string(to) +
        "' names an unknown state; ignored");
    return;
  }
  t.hasExitTime = true;
  t.exitTime = exitTime;
  transitions_.push_back(std::move(t));
}

int AnimatorController::stateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::triggerIndex(std::string_view name) const {
  for (std::size_t i = 0; i < triggers_.size(); ++i) {
    if (triggers_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Animator

int Animator::triggerOf(std::string_view name, bool warn) {
  // Gives -1 for an unknown name or a missing controller; with warn, such a name is logged once
  // and then remembered in run_.warned.
  const int i = controller ? controller->triggerIndex(name) : -1;
  if (i < 0 && warn && std::find(run_.warned.begin(), run_.warned.end(), name) == run_.warned.end()) {
    run_.warned.emplace_back(name);
    log("animator on '" + gameObject().name() + "': no trigger named '" + std::string(name) + "'");
  }
  return i;
}

// The trigger stays set until a transition uses it, resetTrigger() clears it or the animator is
// enabled again.
void Animator::setTrigger(std::string_view name) {
  const int i = triggerOf(name, true);
  if (i < 0) return;
  // The controller may have gained triggers since the flags were sized; new flags start unset.
  if (run_.triggerSet.size() < controller->triggers().size()) run_.triggerSet.resize(controller->triggers().size(), 0);
  run_.triggerSet[static_cast<std::size_t>(i)] = 1;
}

void Animator::resetTrigger(std::string_view name) {
  const int i = triggerOf(name, true);
  if (i >= 0 && static_cast<std::size_t>(i) < run_.triggerSet.size()) run_.triggerSet[static_cast<std::size_t>(i)] = 0;
}

bool Animator::isTriggerSet(std::string_view name) const {
  const int i = controller ? controller->triggerIndex(name) : -1;
  return i >= 0 && static_cast<std::size_t>(i) < run_.triggerSet.size() &&
         run_.triggerSet[static_cast<std::size_t>(i)] != 0;
}

const std::string& Animator::currentStateName() const {
  static const std::string kNone;
  if (!controller || run_.state < 0 || static_cast<std::size_t>(run_.state) >= controller->states().size())
    return kNone;
  return controller->states()[static_cast<std::size_t>(run_.state)].name;
}

float Animator::normalizedTime() const {
  if (!controller || run_.state < 0) return 0.0F;
  const AnimationClip* clip = controller->states()[static_cast<std::size_t>(run_.state)].clip.get();
  // Without a clip or a length the state counts as finished, so an exit time of up to 1 is met at
  // once.
  if (!clip || clip->length <= 0.0F) return 1.0F;
  return run_.time / clip->length;
}

void Animator::onEnable() {
  // The next update() enters the default state afresh; triggers set while disabled are lost.
  run_.state = -1;
  run_.time = 0.0F;
  std::fill(run_.triggerSet.begin(), run_.triggerSet.end(), std::uint8_t{0});
}

void Animator::onAfterFrame() { update(App::current().time().deltaTime); }

void Animator::onCloned(const CloneMap& /*map*/) {
  // Pools clone their copies up front and hand them out in the middle of a run: the room a
  // state change needs is taken now, with the clone, rather than on the copy's first trigger.
  if (!controller) return;
  run_.triggerSet.assign(controller->triggers().size(), std::uint8_t{0});
  std::size_t tracks = 0;
  for (const AnimatorState& s : controller->states()) {
    if (s.clip) tracks = std::max(tracks, s.clip->tracks.size());
  }
  run_.targets.reserve(tracks);
}

// Resolves the track paths once per state entry; children renamed or added later are not seen
// until the next entry.
void Animator::rebind() {
  run_.targets.clear();
  if (!controller || run_.state < 0) return;
  const AnimationClip* clip = controller->states()[static_cast<std::size_t>(run_.state)].clip.get();
  if (!clip) return;
  for (const AnimationTrack& track : clip->tracks) {
    GameObject* o = &gameObject();
    std::string_view rest = track.path;
    while (o && !rest.empty()) {
      const std::size_t slash = rest.find('/');
      // The path "body/arm" looks up "body", then "arm" below it. A missing child ends the walk
      // with null, which is stored too, as applyPose() pairs targets with tracks by index.
      o = o->findChild(rest.substr(0, slash));
      rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    run_.targets.emplace_back(o);
  }
}

// State, time and targets are in place before the events at time 0 fire, because a receiver may
// query them or switch the state again.
void Animator::enter(int state) {
  run_.state = state;
  run_.time = 0.0F;
  rebind();
  fireEvents(0.0F, 0.0F, true);
}

// Fires the events after from and up to to, with from itself only when includeFrom is set, so an
// event on the border of two updates is not fired by both. Time running backwards fires none.
void Animator::fireEvents(float from, float to, bool includeFrom) {
  if (!controller || run_.state < 0) return;
  // This copy of the shared pointer keeps the clip and its events alive while receivers run.
  const std::shared_ptr<const AnimationClip> clip = controller->states()[static_cast<std::size_t>(run_.state)].clip;
  if (!clip || clip->events.empty()) return;
  const Ref<Animator> self(this);
  const int state = run_.state;
  auto fireRange = [&](float a, float b, bool inclusiveA) {
    for (const AnimationEvent& e : clip->events) {
      if ((inclusiveA ? e.time >= a : e.time > a) && e.time <= b) {
        bool delivered = false;
        // Copy the list: a receiver may add components. On the stack, since events fire in
        // steady play; an object with more receivers than that spills to the heap. Not a
        // member: a receiver may make this animator fire again before the loop is done.
        constexpr std::size_t kInline = 16;
        std::array<AnimationEventReceiver*, kInline> inlineReceivers{};
        std::vector<AnimationEventReceiver*> spilled;
        std::size_t count = 0;
        for (const auto& c : gameObject().components()) {
          auto* r = dynamic_cast<AnimationEventReceiver*>(c.get());
          if (!r || !c->isActiveAndEnabled()) continue;
          if (count < kInline) {
            inlineReceivers[count] = r;
          } else {
            // The 17th receiver first brings the 16 inline ones over, so spilled holds the whole
            // list in order.
            if (spilled.empty()) spilled.assign(inlineReceivers.begin(), inlineReceivers.end());
            spilled.push_back(r);
          }
          ++count;
        }
        AnimationEventReceiver* const* receivers = spilled.empty() ? inlineReceivers.data() : spilled.data();
        for (std::size_t i = 0; i < count; ++i) {
          receivers[i]->onAnimationEvent(e.function, e.text);
          delivered = true;
        }
        if (!delivered) log("animator on '" + gameObject().name() + "': event '" + e.function + "' has no receiver");
        if (!self || run_.state != state) return false;  // a receiver switched us off or away
      }
    }
    return true;
  };
  if (!clip->loop || clip->length <= 0.0F) {
    // The upper bound stops at the length while run_.time goes on: from 0.9 to 1.05 in a 1 s clip
    // fires events up to 1.0, and the next range, starting at 1.05, is empty.
    fireRange(from, std::min(to, clip->length), includeFrom);
    return;
  }
  // Looping: walk the passes over the clip, at most a few per update.
  float a = std::fmod(from, clip->length);
  float remaining = to - from;
  bool inclusive = includeFrom;
  // From 0.9 to 1.2 in a 1 s loop, the first pass covers 0.9 to 1.0 and leaves 0.2; the second
  // covers 0 to 0.2 with 0 included. Events beyond the fourth pass are dropped, though run_.time
  // keeps the full step.
  for (int pass = 0; pass < 4 && remaining >= 0.0F; ++pass) {
    const float b = std::min(a + remaining, clip->length);
    if (!fireRange(a, b, inclusive)) return;
    remaining -= (b - a);
    if (remaining <= 0.0F) break;
    a = 0.0F;
    inclusive = true;
  }
}

// All listed triggers must be set and the exit time, if there is one, reached. With an exit time,
// run_.state must be a valid index.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
  if (t.triggers.empty() && !t.hasExitTime) return false;
  for (int trig : t.triggers) {
    if (static_cast<std::size_t>(trig) >= run_.triggerSet.size() ||
        run_.triggerSet[static_cast<std::size_t>(trig)] == 0)
      return false;
  }
  if (t.hasExitTime) {
    const AnimationClip* clip = controller->states()[static_cast<std::size_t>(run_.state)].clip.get();
    const float n = normalizedTime();
    const bool looping = clip && clip->loop;
    // A looping clip passes its exit time once per loop.
    const float within = looping ? n - std::floor(n) : n;
    // With exit time 0.75 a looping clip at 0.5 is refused and at 0.8 accepted; once a full loop
    // is done it passes at any point.
    if (looping ? (n < 1.0F && within < t.exitTime) : n < t.exitTime) return false;
  }
  return true;
}

void Animator::update(float dt) {
  if (!controller || controller->states().empty()) return;
  if (run_.triggerSet.size() < controller->triggers().size()) run_.triggerSet.resize(controller->triggers().size(), 0);
  const Ref<Animator> self(this);
  if (run_.state < 0) {
    // The index is clamped into the list, so one out of range still starts a state. This first
    // update leaves dt unused.
    const int def = std::clamp(controller->defaultState, 0, static_cast<int>(controller->states().size()) - 1);
    enter(def);
  } else {
    const float before = run_.time;
    run_.time += dt * speed * controller->states()[static_cast<std::size_t>(run_.state)].speed;
    fireEvents(before, run_.time, false);
  }
  // A receiver may have destroyed the animator, or enabled it anew, which leaves the state at -1.
  if (!self || run_.state < 0) return;
  // The state's pose at its time first, so a clip that ends through a transition ends on its
  // last keyframe.
  applyPose();

  const auto& all = controller->transitions();
  const AnimatorTransition* taken = nullptr;
  // Transitions from any state come first, then those of the current state; within a pass the one
  // added first wins.
  for (int pass = 0; pass < 2 && !taken; ++pass) {
    for (const AnimatorTransition& t : all) {
      const bool fromHere = pass == 0 ? t.from == kAnyState : t.from == run_.state;
      if (fromHere && conditionsHold(t)) {
        taken = &t;
        break;
      }
    }
  }
  if (taken) {
    // Only the taken transition's triggers are used up, and before enter(), so one set by a
    // receiver of an entry event survives. Time past the end of the old clip is not carried over.
    for (int trig : taken->triggers) run_.triggerSet[static_cast<std::size_t>(trig)] = 0;
    enter(taken->to);
    if (!self) return;
    applyPose();
  }
}

void Animator::applyPose() {
  if (!controller || run_.state < 0) return;
  const AnimationClip* clip = controller->states()[static_cast<std::size_t>(run_.state)].clip.get();
  if (!clip) return;
  float t = run_.time;
  if (clip->loop && clip->length > 0.0F) {
    // A loop is back at its start at exactly its length: 2.0 in a 1 s clip gives 0.
    t = std::fmod(t, clip->length);
  } else {
    t = std::min(t, clip->length);
  }
  for (std::size_t i = 0; i < clip->tracks.size() && i < run_.targets.size(); ++i) {
    GameObject* o = run_.targets[i].get();
    if (!o) continue;
    const AnimationTrack& track = clip->tracks[i];
    const glm::vec4 v = track.sample(t);
    Transform& tr = o->transform();
    switch (track.property) {
      case AnimatedProperty::LocalPosition:
        // Setting an equal value would still bump the version and, for a watched transform, report
        // a UI change.
        if (tr.localPosition() != glm::vec3(v)) tr.setLocalPosition(glm::vec3(v));
        break;
      case AnimatedProperty::LocalScale:
        if (tr.localScale() != glm::vec3(v)) tr.setLocalScale(glm::vec3(v));
        break;
      case AnimatedProperty::LocalEulerAngles:
        tr.setLocalEulerAngles(glm::vec3(v));
        break;
      case AnimatedProperty::AnchoredPosition:
        if (auto* rt = o->getComponent<RectTransform>()) rt->setAnchoredPosition(glm::vec2(v));
        break;
      case AnimatedProperty::SizeDelta:
        if (auto* rt = o->getComponent<RectTransform>()) rt->setSizeDelta(glm::vec2(v));
        break;
      case AnimatedProperty::GraphicColor:
        if (auto* g = o->getComponent<Graphic>()) g->color = v;
        break;
      case AnimatedProperty::GraphicAlpha:
        if (auto* g = o->getComponent<Graphic>()) g->color.a = v.x;
        break;
      case AnimatedProperty::SpriteColor:
        if (auto* s = o->getComponent<SpriteRenderer>()) s->color = v;
        break;
      case AnimatedProperty::ActiveSelf:
        // An interpolated value flips at 0.5. A track on the animator's own object is ignored, so
        // a clip cannot switch off the object that plays it this way.
        if (o != &gameObject() && o->activeSelf() != (v.x >= 0.5F)) o->setActive(v.x >= 0.5F);
        break;
    }
  }
}

}  // namespace engine
