#pragma once
// Routines and delayed calls of the app's components: when each is due, and resuming or calling
// it then (step 6 of the frame, and end-of-frame routines in step 7). Both belong to a
// component, named by its handle: a routine or call whose owner is gone never runs again.
//
// Records are kept in deques, so a routine that starts another (or a call that adds a call)
// never moves the one running; finished ones are swept at the end of the frame.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/slot_table.h"
#include "engine/time.h"

namespace engine {

class Component;

class Scheduler {
 public:
  // Reads the clocks from `time` and the owners' liveness from `components`; both outlive it.
  Scheduler(const Time& time, const SlotTable<Component>& components) : time_(time), components_(components) {}
  ~Scheduler() { destroyAll(); }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // ---- routines ----
  // Takes the routine over and runs it at once up to its first wait.
  RoutineId start(Handle owner, Routine routine);
  void stop(RoutineId id);
  void stopOwnedBy(Handle owner);
  // Resumes every routine that is due: end-of-frame waits when `endOfFrame`, all others if not.
  void resumeRoutines(bool endOfFrame);

  // ---- delayed calls, on game time; a negative rate calls once ----
  void addInvoke(Handle owner, std::string_view name, float delay, float rate, std::function<void()> call);
  // The owner's calls of that name, or all of them when `all`.
  void cancelInvokes(Handle owner, std::string_view name, bool all);
  bool isInvoking(Handle owner, std::string_view name) const;
  void runInvokes();

  // End of frame: drops finished routines and cancelled calls.
  void sweep();
  // Destroys every routine wherever it waits and forgets every call.
  void destroyAll();

 private:
  struct RoutineRec {
    RoutineId id;
    Handle owner;
    Routine::Handle coro;
    WaitKind wait = WaitKind::None;
    double wakeAt = 0.0;
    std::uint64_t frame = 0;
    std::function<bool()> until;
    bool dead = false;
    bool running = false;
  };
  struct InvokeRec {
    Handle owner;
    std::string name;
    double due = 0.0;
    float rate = 0.0F;
    std::function<void()> call;
    bool dead = false;
  };
  void resumeOne(RoutineRec& rec);
  void scheduleWait(RoutineRec& rec);

  const Time& time_;
  const SlotTable<Component>& components_;
  std::deque<RoutineRec> routines_;
  std::uint32_t nextRoutineId_ = 1;
  bool routinesDirty_ = false;
  std::deque<InvokeRec> invokes_;
  bool invokesDirty_ = false;
};

}  // namespace engine
