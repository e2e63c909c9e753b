#include "game/scenes/tutorial_arrow.h"

#include "engine/app.h"
#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "game/content/tutorial_art.h"
#include "game/run_interface/tutorial_arrow_look.h"
#include "game/run_interface/tutorial_script.h"

namespace game::scenes {
namespace {

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::Keyframe;

// Over the centre lane, above and ahead of the runner: in view, and clear of the cubes coming.
const glm::vec3 kHintPlace{0.0F, 3.0F, 2.5F};
constexpr float kHintScale = 1.8F;
constexpr float kSlide = 0.8F;        // how far the picture travels each way from its place
constexpr float kPassSeconds = 1.2F;  // one showing of a move

// A down pass travels less below its place than above it: lower down it would sink into the
// cubes on the track ahead.
// One pass of a move: the picture fades in, travels the way of the move and fades out.
std::shared_ptr<AnimationClip> movePass(const char* name, glm::vec3 from, glm::vec3 to, bool loop) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  clip->length = kPassSeconds;
  clip->loop = loop;
  clip->track("", AnimatedProperty::LocalPosition,
              {{0.0F, glm::vec4(from, 0.0F)}, {0.85F, glm::vec4(to, 0.0F)}, {kPassSeconds, glm::vec4(to, 0.0F)}});
  clip->track("", AnimatedProperty::SpriteColor,
              {{0.0F, glm::vec4(1.0F, 1.0F, 1.0F, 0.0F)},
               {0.2F, glm::vec4(1.0F)},
               {0.7F, glm::vec4(1.0F)},
               {0.95F, glm::vec4(1.0F, 1.0F, 1.0F, 0.0F)},
               {kPassSeconds, glm::vec4(1.0F, 1.0F, 1.0F, 0.0F)}});
  return clip;
}

}  // namespace

std::shared_ptr<const engine::AnimatorController> tutorialArrowController() {
  static const auto controller = [] {
    using L = TutorialArrowLook;
    using T = TutorialScript;
    auto c = std::make_shared<engine::AnimatorController>();
    c->addState(L::kRightState, movePass(L::kRightState, {-kSlide, 0.0F, 0.0F}, {kSlide, 0.0F, 0.0F}, true));
    c->addState(L::kLeftState, movePass(L::kLeftState, {kSlide, 0.0F, 0.0F}, {-kSlide, 0.0F, 0.0F}, true));
    c->addState(L::kDownState,
                movePass(L::kDownState, {0.0F, kSlide * 0.6F, 0.0F}, {0.0F, -kSlide * 0.3F, 0.0F}, false));
    c->addState(L::kDownCheckState);
    c->addState(L::kIdleState);
    // A full meter (the down trigger) wins over everything; then "both sides done" (idle) over
    // "right done" (left).
    c->addTransition(L::kRightState, L::kDownState, {T::kDownTrigger});
    c->addTransition(L::kRightState, L::kIdleState, {T::kIdleTrigger});
    c->addTransition(L::kRightState, L::kLeftState, {T::kLeftTrigger});
    c->addTransition(L::kLeftState, L::kDownState, {T::kDownTrigger});
    c->addTransition(L::kLeftState, L::kIdleState, {T::kIdleTrigger});
    c->addTransition(L::kIdleState, L::kDownState, {T::kDownTrigger});
    // The down trigger is set on every frame the meter is full and nothing else clears it, so the
    // down hint plays one pass at a time and then asks again: the meter still full shows another
    // pass; otherwise the hint the records call for comes back.
    c->addExitTransition(L::kDownState, L::kDownCheckState);
    c->addTransition(L::kDownCheckState, L::kDownState, {T::kDownTrigger});
    c->addTransition(L::kDownCheckState, L::kIdleState, {T::kIdleTrigger});
    c->addTransition(L::kDownCheckState, L::kLeftState, {T::kLeftTrigger});
    c->addExitTransition(L::kDownCheckState, L::kRightState, 0.0F);
    return c;
  }();
  return controller;
}

void buildTutorialArrow(engine::App& app) {
  // The arrow changes picture with the player's device and move: all of them are ready before
  // the run starts.
  content::paintTutorialHints();
  engine::GameObject& place = app.createObject("TutorialHint");
  place.transform().setPosition(kHintPlace);
  place.transform().setLocalScale(glm::vec3(kHintScale));
  engine::GameObject& arrow = app.createObject(TutorialScript::kArrowName);
  arrow.setParent(&place, false);
  auto& sprite = arrow.addComponent<engine::SpriteRenderer>();
  sprite.sprite = content::tutorialHint(content::HintDevice::Swipe, content::HintMove::Right);
  sprite.color = glm::vec4(1.0F, 1.0F, 1.0F, 0.0F);  // the first pass fades it in
  arrow.addComponent<engine::Animator>(tutorialArrowController());
  arrow.addComponent<TutorialArrowLook>();

  // Made after the arrow, so the arrow's animator has started afresh before the script's first
  // trigger.
  engine::GameObject& tutorial = app.createObject("Tutorial");
  tutorial.addComponent<TutorialScript>().TutArrow = &arrow;
}

}  // namespace game::scenes
