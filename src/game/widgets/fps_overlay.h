#pragma once
// The frame-rate counter over every scene: F3 shows and hides it, and the choice is kept in the
// records ("Orvik_ShowFps": "YES" shown, anything else hidden), so it survives a restart. Lives
// as long as the app, on a canvas above the scenes' own.
#include <string_view>

#include "engine/app.h"

namespace engine {
class App;
}

class FpsOverlay : public engine::ComponentOf<FpsOverlay> {
 public:
  static constexpr std::string_view kRecordKey = "Orvik_ShowFps";
  static constexpr const char* kCounterName = "FpsCounter";

  engine::Ref<engine::GameObject> counter;  // the FPS widget and its label; on while shown

  static bool shownInRecords();
  bool shown() const;
  // Shows or hides the counter and writes the choice to the records.
  void setShown(bool shown);

  void onStart() override;
  void onFrame() override;
};

namespace game::widgets {
// Makes the overlay once per app; later calls find it kept.
void ensureFpsOverlay(engine::App& app);
}  // namespace game::widgets
