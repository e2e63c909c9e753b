#include "game/obstacles/cubes_script.h"

#include <string>

#include "engine/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/player/jump_script.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/score_script.h"
#include "game/services/audio_manager.h"
#include "game/services/layers.h"
#include "game/services/orvik_memory_handler.h"

namespace {

bool unharmable(const JumpScript& js) { return js.BlinkBool || js.wingPowerBool || js.doubleTapBool; }

void traceGameOver(const char* effect, const std::string& cube) {
  engine::Trace& trace = engine::App::current().trace();
  if (engine::JsonWriter* w = trace.beginEvent("gameover")) {
    w->key("cause").value("cube").key("effect").value(effect).key("name").value(cube);
    trace.endEvent();
  }
}

}  // namespace

int CubesScript::wantedLayer() {
  const JumpScript* js = JumpScript::Instance();
  return js && unharmable(*js) ? game::layers::kHarmlessCube : game::layers::kCube;
}

void CubesScript::onEnable() {
  // A cube laid anew from its pool is a fresh obstacle: one that blasted in an earlier pass
  // must hurt again (otherwise a visible cube could never end a run after a continue).
  blastBool = false;
}

void CubesScript::onFrame() {
  const JumpScript* js = JumpScript::Instance();
  if (js && js->isGameOver) return;
  const int layer = wantedLayer();
  if (gameObject().layer() != layer) gameObject().setLayer(layer);
}

void CubesScript::onContactEnter(const engine::Collision& c) {
  JumpScript* js = JumpScript::Instance();
  if (!js || !c.gameObject) return;
  if (js->wingPowerBool || c.gameObject->name() != "Player" || blastBool || js->doubleTapBool || js->BlinkBool) return;
  // A run already over takes no second hit (a released cube landing on the stopped runner, two
  // cubes touched in one step): it would book the run's coins and the counter twice.
  if (js->isGameOver) return;
  if (js->cannotDie) return;  // soak runs

  engine::App& app = engine::App::current();
  engine::GameObject* body = HurdleObj1.get();
  const auto* bodyRenderer = body ? body->getComponent<engine::MeshRenderer>() : nullptr;
  const std::string name = gameObject().name();
  if (bodyRenderer && bodyRenderer->enabled()) {
    js->CubeBlastBool = true;
    if (engine::GameObject* tmpl = HuredleBalstObj1.get()) {
      const glm::vec3 at = body->transform().position();
      const glm::quat turn = body->transform().rotation();
      // Templates are kept switched off: the copy comes to life only once it stands in place.
      engine::GameObject* blast = app.instantiate(*tmpl);
      blast->transform().setPosition(at);
      blast->transform().setRotation(turn);
      blast->setActive(true);
    }
    blastBool = true;
    traceGameOver("blast", name);
    body->setActive(false);  // may be this very object: nothing below reads its components
  } else {
    if (engine::GameObject* tmpl = SparkParticle.get()) {
      engine::GameObject* spark = app.instantiate(*tmpl);
      spark->transform().setPosition(transform().position());
      spark->transform().setRotation(glm::quat(1.0F, 0.0F, 0.0F, 0.0F));
      spark->setActive(true);
    }
    engine::log("NAME    " + name);
    traceGameOver("spark", name);
  }

  if (AudioManager* audio = AudioManager::instance) audio->OncollisionGameOver();
  ScoreScript::updateScoreInt = 0;
  js->isGameOver = true;
  if (engine::Rigidbody* rb = js->rb) {
    rb->setUseGravity(false);
    rb->setIsKinematic(true);  // the runner stops where it is
  }
  const int counter = OrvikMemoryHandler::GetGameOverCounter();
  if (counter <= 2 && !PopUPScript::showSaveMeBool) {
    OrvikMemoryHandler::SetGameOverCounter(counter + 1);
    engine::log("============ cube     " + std::to_string(counter + 1));
  }
}
