#pragma once
// The run's tutorial arrow: "TutArrow" with its picture and animator, over the track ahead of
// the runner, and the TutorialScript that drives it.
#include <memory>

namespace engine {
class App;
class AnimatorController;
}  // namespace engine

namespace game::scenes {

void buildTutorialArrow(engine::App& app);
// The arrow's states and triggers (shared by every run).
std::shared_ptr<const engine::AnimatorController> tutorialArrowController();

}  // namespace game::scenes
