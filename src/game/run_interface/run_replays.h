#pragma once
// What the game-over popup needs from whoever keeps the session's replays (the app's runner,
// which records every run): a way to watch the run that just ended. Found as an app service;
// with none, no replay exists to watch.
class RunReplays {
 public:
  virtual ~RunReplays() = default;
  // Starts playing the run that ended last; false when none was saved.
  virtual bool watchLastRun() = 0;
};
