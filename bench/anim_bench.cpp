// One character's skeleton a frame: the clip sampled, blended and written to its bone objects,
// for each of the five characters playing their run cycle, and a cross-fade into the flight.
// The goal is under 5 us a frame with no heap allocation in steady play.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/anim/armature.h"
#include "engine/app.h"
#include "engine/log.h"
#include "game/content/characters.h"
#include "game/game.h"
#include "game/menus/character_selection.h"
#include "platform/settings_store.h"

namespace {

void BM_CharacterPose(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  engine::App app;
  const game::content::CharacterData& data = game::content::characterData(index);
  if (!data.skeleton || !data.clips) {
    state.SkipWithError("the character's files did not load");
    return;
  }
  engine::GameObject& holder = app.createObject("Holder");
  const game::content::CharacterLook look = game::content::buildCharacterLook(app, holder, data, "Runner");
  engine::anim::Armature& armature = *look.armature;
  armature.play(game::content::clipName(game::content::kIdleClip, index), -1);
  for (int i = 0; i < 120; ++i) armature.advance(1.0F / 60.0F);
  const long long before = bench::allocations();
  for (auto _ : state) {
    armature.advance(1.0F / 60.0F);
    benchmark::DoNotOptimize(armature.bone(1)->transform().localRotation());
  }
  const long long allocations = bench::allocations() - before;  // before the counters' own map grows
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["bones"] = static_cast<double>(armature.boneCount());
}
BENCHMARK(BM_CharacterPose)->DenseRange(0, game::content::kCharacterCount - 1)->Unit(benchmark::kMicrosecond);

// The switch from one clip to another, with its cross-fade, every 30 frames (the trace event
// written with each start goes nowhere: no trace is open).
void BM_CharacterPoseWithClipChanges(benchmark::State& state) {
  engine::App app;
  const game::content::CharacterData& data = game::content::characterData(0);
  if (!data.skeleton || !data.clips) {
    state.SkipWithError("the character's files did not load");
    return;
  }
  engine::GameObject& holder = app.createObject("Holder");
  engine::anim::Armature& armature = *game::content::buildCharacterLook(app, holder, data, "Runner").armature;
  const std::string names[2] = {game::content::clipName(game::content::kIdleClip, 0),
                                game::content::clipName(game::content::kFlyClip, 0)};
  armature.play(names[0], -1);
  for (int i = 0; i < 120; ++i) armature.advance(1.0F / 60.0F);
  const long long before = bench::allocations();
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 30 == 0) armature.play(names[(frame / 30) % 2], -1);
    armature.advance(1.0F / 60.0F);
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CharacterPoseWithClipChanges)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A whole frame of the run scene with character 1 or 4 on show, no input, the runner kept alive
// (cannotDie), for the character's share of a frame. Its allocations are the run's own (the
// effect cloned for a coin taken, the tiles laid): switching the armature off leaves them as
// they are.
void BM_RunSceneFrame(benchmark::State& state) {
  engine::setLogToStderr(false);
  {
    engine::App app;
    app.services().add(std::make_unique<platform::SettingsStore>(platform::SettingsStore::inMemory()));
    game::registerGame(app, "bench");
    CharacterSelection::i = static_cast<int>(state.range(0));
    std::string error;
    app.setOverrides({{"JumpScript", "cannotDie", "1"}}, error);
    app.loadScene("Game2");
    for (int i = 0; i < 600; ++i) app.runFrame(1.0 / 60.0);
    const long long before = bench::allocations();
    for (auto _ : state) app.runFrame(1.0 / 60.0);
    const long long allocations = bench::allocations() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  }
  engine::setLogToStderr(true);
}
BENCHMARK(BM_RunSceneFrame)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
