/*
 * Runs a small self-feeding scene. registerSandbox exposes two tunable fields and registers the
 * builder, which stores an inactive crate template and creates a spawner with a beacon child. The
 * spawner clones the template by its name "Crate", and each clone carries a mover that takes it
 * down the track and destroys it.
 */
#include "game/scenes/sandbox_scene.h"

#include "engine/app.h"
#include "engine/log.h"

namespace game::scenes {
namespace {

using engine::App;

// Moves its object towards -z every physics step and destroys it once it is behind.
class SandboxMover : public engine::ComponentOf<SandboxMover> {
 public:
  float speed = 30.0F;
  float despawnZ = -20.0F;

  void onPhysicsStep() override {
    // Scaling by the step time keeps the speed independent of the step length: at speed 30 a 0.02
    // s step moves 0.6. From z 48 to past -20 takes about 2.3 s, so at one crate per 0.5 s around
    // five exist at once.
    transform().translate({0.0F, 0.0F, -speed * App::current().time().deltaTime});
    if (transform().position().z < despawnZ) App::current().destroy(gameObject());
  }
};

// Clones the crate template into a random lane at a fixed rate, and blinks its beacon child.
class SandboxSpawner : public engine::ComponentOf<SandboxSpawner> {
 public:
  float interval = 0.5F;
  float spawnZ = 48.0F;
  int spawned = 0;

  void onStart() override {
    invokeRepeating("Spawn", 0.0F, interval, [this] { spawn(); });
    startRoutine(blink());
    App::current().trace().addSection(handle(), "sandbox", [this](engine::JsonWriter& w) {
      std::vector<engine::GameObject*> crates;
      App::current().findAllWithTag("Crate", crates);
      w.beginObject().key("crates").value(static_cast<int>(crates.size())).key("spawned").value(spawned).endObject();
    });
  }

 private:
  void spawn() {
    App& app = App::current();
    engine::GameObject* crate = app.findAsset("Crate");
    // Without the template nothing is cloned or counted.
    if (!crate) return;
    engine::GameObject* copy = app.instantiate(*crate);
    const int lane = app.random().range(-1, 2);  // -1, 0 or 1
    copy->transform().setPosition({2.0F * static_cast<float>(lane), 0.5F, spawnZ});
    // The template is stored inactive, so the copy is switched on, once it stands in its lane (x
    // -2, 0 or 2).
    copy->setActive(true);
    ++spawned;
  }

  // Endless by design: the wait hands control back each round, and without it the loop would hang
  // the app. A full on-off cycle takes 0.5 s.
  engine::Routine blink() {
    for (;;) {
      if (engine::GameObject* beacon = gameObject().child(0)) beacon->setActive(!beacon->activeSelf());
      co_await engine::WaitForSeconds{0.25F};
    }
  }
};

void buildSandbox(App& app) {
  // Building the scene again reuses a stored template instead of adding a second.
  if (!app.findAsset("Crate")) {
    engine::GameObject& crate = app.createAsset("Crate");
    crate.setTag("Crate");
    crate.setActive(false);
    crate.addComponent<SandboxMover>();
  }
  engine::GameObject& spawner = app.createObject("Spawner");
  spawner.addComponent<SandboxSpawner>();
  engine::GameObject& beacon = app.createObject("Beacon");
  // The blink looks for the beacon as child 0, so it has to stay the spawner's first child.
  beacon.setParent(&spawner, false);
}

}  // namespace

void registerSandbox(App& app) {
  auto& fields = app.fields();
  fields.add("SandboxMover", "speed", &SandboxMover::speed, 0.0F, 1000.0F);
  fields.add("SandboxSpawner", "interval", &SandboxSpawner::interval, 0.01F, 3600.0F);
  app.registerScene("Sandbox", buildSandbox);
}

}  // namespace game::scenes
