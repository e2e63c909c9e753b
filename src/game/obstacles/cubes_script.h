#pragma once
// On every obstacle cube (and every fixed block of a variant tile): the runner touching it ends
// the run, in a blast of the cube when its body shows (a plain cube or a block) or in a spark
// when it shows a figure (a falling or move-up cube). While a power mode or the blink makes
// the runner unharmable the cube sits on the harmless layer, which the runner passes through.
#include "engine/app.h"

class CubesScript : public engine::ComponentOf<CubesScript> {
 public:
  // This cube has ended a run; later contacts are ignored until it is laid anew.
  bool blastBool = false;
  engine::Ref<engine::GameObject> HurdleObj1;        // the body; its renderer on selects the blast
  engine::Ref<engine::GameObject> HuredleBalstObj1;  // the blast object's template
  engine::Ref<engine::GameObject> SparkParticle;     // the spark effect's template

  void onStart() override { blastBool = false; }
  void onEnable() override;
  void onFrame() override;
  void onContactEnter(const engine::Collision& c) override;
  void onCloned(const engine::CloneMap& map) override { map.remap(HurdleObj1); }

  // The layer the cube should be on now: harmless while the runner cannot be hurt.
  static int wantedLayer();
};
