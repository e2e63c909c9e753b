#pragma once
// The effect templates a hit leaves, made once per app as stored assets (kept switched off;
// copies are switched on once placed). The blast: eight pieces with rigid bodies filling a
// trigger volume, tag "BlastCube", one for each obstacle shape. The spark: a one-shot flash and
// burst that remove themselves.
#include <glm/glm.hpp>

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// The blast for an obstacle body of `size` whose centre sits `centre` from its pivot.
engine::GameObject& blastTemplate(engine::App& app, glm::vec3 size, glm::vec3 centre);
// The plain cube's blast.
engine::GameObject& blastTemplate(engine::App& app);
engine::GameObject& sparkTemplate(engine::App& app);

}  // namespace game::scenes
