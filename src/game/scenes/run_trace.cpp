/*
 * Reports the run as one JSON object in the app's trace. The component looks up the runner's
 * armature and trail once, at start, and registers a callback that reads the rest afresh from the
 * game's singletons and statics at each call. It only reads, so it can't change the run. Keys
 * whose source object is absent are left out, while "popup" falls back to "none".
 */
#include "game/scenes/run_trace.h"

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/player/jump_script.h"
#include "game/player/presentation.h"
#include "game/player/trails.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/run_interface/score_script.h"
#include "game/track/object_pool.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"

void RunTrace::onStart() {
  engine::App& app = engine::App::current();
  if (const auto* look = app.findObjectOfType<ChangePlayerScript>()) armature_ = look->dbAramatureData;
  trail_ = shownTrail(app);
  // The callback holds a bare `this`, so it may run only while this component lives.
  engine::App::current().trace().addSection(handle(), "run", [this](engine::JsonWriter& w) { write(w); });
}

// Pooled tiles stay listed while they wait for reuse, so a tile's own active flag tells whether it
// is in play. An entry whose object is gone is skipped.
int RunTrace::activeTiles() {
  int n = 0;
  for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
    for (const auto& ref : pool->all()) {
      if (const engine::GameObject* tile = ref.get(); tile && tile->activeSelf()) ++n;
    }
  }
  // The start platform is counted apart from the pools: five active pooled tiles and a visible
  // platform give 6.
  const TileManager* tm = TileManager::Instance();
  if (const engine::GameObject* start = tm ? tm->StartBoxObj.get() : nullptr; start && start->activeInHierarchy()) ++n;
  return n;
}

void RunTrace::write(engine::JsonWriter& w) const {
  const TileManager* tm = TileManager::Instance();
  w.beginObject();
  if (tm) {
    w.key("stage").value(tm->stages);
    w.key("level").value(tm->level);
    w.key("n").value(tm->noOfTileGapPlane);
    w.key("pSpeed").value(Platform_Movement::pSpeed);
    w.key("theme").value(tm->randTexture);
  }
  if (const JumpScript* js = JumpScript::Instance()) {
    const glm::vec3 p = js->transform().position();
    w.key("player").beginArray().value(p.x).value(p.y).value(p.z).endArray();
    static const char* const kLanes[] = {"left", "center", "right"};
    // lane() indexes the three names directly, so it must stay within 0 to 2.
    w.key("lane").value(kLanes[js->lane()]);
    w.key("jumping").value(js->isJumping);
    w.key("grounded").value(js->isGroundedBool);
    w.key("over").value(js->isGameOver);
    w.key("boost").value(js->doubleTapBool);
    w.key("wing").value(js->wingPowerBool);
    w.key("blink").value(js->BlinkBool);
    w.key("meterFull").value(js->ispowerUpBool);
    w.key("boostReq").value(js->PowerBoostBool);
    w.key("blueFilling").value(js->PowerUpBool);
    w.key("coin").value(js->coin);
  }
  if (tm) {
    if (const engine::GameObject* mask = tm->PowerUPMask.get()) {
      if (const auto* rect = mask->getComponent<engine::RectTransform>()) w.key("mask").value(rect->sizeDelta().y);
    }
    if (const engine::GameObject* sign = tm->PowerButton.get()) {
      if (const auto* image = sign->getComponent<engine::Image>()) w.key("buttonAlpha").value(image->color.a);
    }
  }
  w.key("tiles").value(activeTiles());
  w.key("score").value(ScoreScript::score);
  const PopUPScript* popups = PopUPScript::Instance();
  w.key("popup").value(popups ? popups->shownPopup() : "none");
  w.key("saveMeTimer").value(SaveMEScript::timer);
  // Both references are resolved again at each write, so a destroyed armature or trail drops its
  // key.
  if (const engine::anim::Armature* a = armature_.get()) w.key("anim").value(a->currentClip());
  if (const engine::ParticleSystem* t = trail_.get(); t && t->gameObject().activeSelf())
    w.key("trail").value(t->startLifetime.constant());
  w.endObject();
}
