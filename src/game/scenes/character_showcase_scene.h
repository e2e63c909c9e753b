#pragma once
// "Characters": the five runners side by side on a plain floor, each playing the same clip, for
// looking at them (and taking their pictures) without a run. Editor values:
// CharacterShowcase.clip (0 run, 1 take-off, 2 flight, 3 landing; looped), CharacterShowcase.front
// (true: seen from the front instead of from behind), CharacterShowcase.only (0-4: that character
// alone, close up; -1: all five).
namespace engine {
class App;
}

namespace game::scenes {

void registerCharacterShowcase(engine::App& app);

}  // namespace game::scenes
