#pragma once
// The run's part of the trace's frame line: {"run":{...}} while the run scene is active.
#include "engine/app.h"

class RunTrace : public engine::ComponentOf<RunTrace> {
 public:
  void onStart() override;
  // Tiles out of their pools (and the start platform while it lasts).
  static int activeTiles();

 private:
  void write(engine::JsonWriter& w) const;
};
