#pragma once
// The character "Player" of the run scene and the pieces that steer it and show its powers:
// the swipe detector, the boost and blink driver, the wing flight, the speed lines, the coin and
// landing effects, and the power meter's script on the run screen. Its visible body is the
// character of CharacterSelection::i on its bones; the body it runs with is the same capsule
// for every character.
namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// The body: a capsule that rests with its centre 0.6 above the floor; mass and impulses give a
// hop of one lane (2 units) and a jump 1.8 high and about 30 units of track long.
inline constexpr float kPlayerMass = 5.0F;
inline constexpr float kPlayerRadius = 0.5F;
inline constexpr float kPlayerHeight = 1.2F;
inline constexpr float kJumpSpeed = 15.0F;
inline constexpr float kMoveSpeed = 15.6F;

struct RunScreenRefs {
  engine::GameObject* canvas = nullptr;
  engine::GameObject* powerUpButton = nullptr;  // shown when the meter is full
};

engine::GameObject& buildPlayer(engine::App& app, const RunScreenRefs& screen);

}  // namespace game::scenes
