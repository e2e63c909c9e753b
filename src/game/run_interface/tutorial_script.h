#pragma once
// The tutorial arrow of the run: one animated picture that teaches a new player the three moves,
// driven every frame from the three tutorial records, the UI manager's left-swipe flag and the
// power meter. The records say which moves were ever made ("NO": done; "YES", the empty text or
// anything else: pending); the arrow's animator turns the triggers into the hints: no trigger
// shows the right-swipe hint, "LeftTrigger" the left one, "DownTrigger" the down one, and
// "IdleTrigger" a state that shows nothing of its own (the script hides the picture with it).
#include <string_view>

#include "engine/app.h"

class TutorialScript : public engine::ComponentOf<TutorialScript> {
 public:
  static constexpr const char* kIdleTrigger = "IdleTrigger";
  static constexpr const char* kLeftTrigger = "LeftTrigger";
  static constexpr const char* kDownTrigger = "DownTrigger";
  static constexpr const char* kArrowName = "TutArrow";

  // The arrow: a sprite renderer (its picture) and an animator with the three triggers.
  engine::Ref<engine::GameObject> TutArrow;

  // A tutorial record is done only when it holds "NO"; anything else keeps its hint pending.
  static bool isDone(std::string_view record) { return record == "NO"; }

  void onEnable() override;
  void onFrame() override;

 private:
  void setPicture(bool shown) const;
  void setTrigger(const char* name) const;
};
