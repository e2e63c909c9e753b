/*
 * Runs coroutines and timed calls from two deques of records. start() resumes a new routine at
 * once; resumeOne() then frees a finished one or has scheduleWait() note what it waits for, and
 * resumeRoutines() later tests that wait against the clocks in time_. Delayed calls go from
 * addInvoke() to runInvokes() on game time. Stopping and cancelling only set flags, since the
 * record concerned may be the one executing; sweep() erases later and must not run inside a pass.
 */
#include "engine/scheduler.h"

#include <utility>

namespace engine {
namespace {
// Waits are given in float seconds (0.1F is 0.10000000149 s) and frame times are sums of
// doubles: a wait due "at 0.1 s" must not slip a frame to rounding. 1 µs is far below any frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Routines

RoutineId Scheduler::start(Handle owner, Routine routine) {
  RoutineRec& rec = routines_.emplace_back();
  rec.id = RoutineId{nextRoutineId_++};
  // The counter skips 0 when it wraps, so no routine gets id 0.
  if (nextRoutineId_ == 0) nextRoutineId_ = 1;
  rec.owner = owner;
  rec.coro = routine.release();
  const RoutineId id = rec.id;
  resumeOne(rec);  // a routine runs at once up to its first wait
  return id;
}

// The running flag keeps a nested resumeRoutines() from resuming this coroutine again and sweep()
// from destroying it mid-run. A stop() made by the routine itself takes effect here, at its next
// suspension.
void Scheduler::resumeOne(RoutineRec& rec) {
  rec.running = true;
  // Cleared so that a suspension that sets no wait reads as None, which scheduleWait() turns into
  // NextFrame.
  rec.coro.promise().wait = WaitKind::None;
  rec.coro.resume();
  rec.running = false;
  if (rec.dead || rec.coro.done()) {
    rec.dead = true;
    rec.coro.destroy();
    rec.coro = {};
    routinesDirty_ = true;
    return;
  }
  scheduleWait(rec);
}

void Scheduler::scheduleWait(RoutineRec& rec) {
  auto& p = rec.coro.promise();
  rec.wait = p.wait == WaitKind::None ? WaitKind::NextFrame : p.wait;
  rec.frame = time_.frameCount;
  switch (rec.wait) {
    case WaitKind::GameSeconds:
      rec.wakeAt = time_.time + p.seconds;
      break;
    case WaitKind::RealSeconds:
      rec.wakeAt = time_.realtimeSinceStartup + p.seconds;
      break;
    case WaitKind::Until:
      rec.until = std::move(p.until);
      break;
    default:
      break;
  }
}

void Scheduler::resumeRoutines(bool endOfFrame) {
  const std::size_t n = routines_.size();  // routines started during this pass wait a frame
  for (std::size_t i = 0; i < n; ++i) {
    RoutineRec& r = routines_[i];
    if (r.dead || r.running) continue;
    bool due = false;
    switch (r.wait) {
      case WaitKind::EndOfFrame:
        due = endOfFrame;
        break;
      case WaitKind::NextFrame:
        // A routine that began waiting in frame 7 is due from frame 8 on, even if this pass runs
        // later in frame 7.
        due = !endOfFrame && time_.frameCount > r.frame;
        break;
      case WaitKind::GameSeconds:
        due = !endOfFrame && time_.time + kTimeEpsilon >= r.wakeAt;
        break;
      case WaitKind::RealSeconds:
        due = !endOfFrame && time_.realtimeSinceStartup + kTimeEpsilon >= r.wakeAt;
        break;
      case WaitKind::Until:
        due = !endOfFrame && time_.frameCount > r.frame && r.until && r.until();
        break;
      case WaitKind::None:
        due = !endOfFrame;
        break;
    }
    // The until() test above may itself have stopped this routine.
    if (due && !r.dead) resumeOne(r);
  }
}

void Scheduler::stop(RoutineId id) {
  for (RoutineRec& r : routines_) {
    if (r.id == id && !r.dead) {
      r.dead = true;
      routinesDirty_ = true;
    }
  }
}

void Scheduler::stopOwnedBy(Handle owner) {
  for (RoutineRec& r : routines_) {
    if (r.owner == owner && !r.dead) {
      r.dead = true;
      routinesDirty_ = true;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

void Scheduler::addInvoke(Handle owner, std::string_view name, float delay, float rate, std::function<void()> call) {
  InvokeRec& rec = invokes_.emplace_back();
  rec.owner = owner;
  rec.name = std::string(name);
  rec.due = time_.time + static_cast<double>(delay < 0.0F ? 0.0F : delay);
  rec.rate = rate;
  rec.call = std::move(call);
}

// A positive rate is added to the due time, not to the present, so calls do not drift: due 1.0,
// rate 0.5 and time 2.1 give calls for 1.0, 1.5 and 2.0, with 2.5 next. Calls added during the
// pass lie beyond n and wait for the next one.
void Scheduler::runInvokes() {
  const std::size_t n = invokes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    InvokeRec& r = invokes_[i];
    if (r.dead) continue;
    if (!components_.get(r.owner)) {
      r.dead = true;
      invokesDirty_ = true;
      continue;
    }
    // A repeating call that fell behind (a long frame) catches up, within reason.
    for (int guard = 0; guard < 1000 && !r.dead && time_.time + kTimeEpsilon >= r.due; ++guard) {
      if (r.rate < 0.0F) {
        // Marked before the call, so isInvoking() no longer counts this record inside it, and a
        // call of the same name added there is a separate record.
        r.dead = true;
        invokesDirty_ = true;
        r.call();
        break;
      }
      r.due += r.rate > 0.0F ? static_cast<double>(r.rate) : (time_.time - r.due) + 1e-6;
      r.call();
    }
  }
}

void Scheduler::cancelInvokes(Handle owner, std::string_view name, bool all) {
  for (InvokeRec& r : invokes_) {
    if (r.owner == owner && !r.dead && (all || r.name == name)) {
      r.dead = true;
      invokesDirty_ = true;
    }
  }
}

bool Scheduler::isInvoking(Handle owner, std::string_view name) const {
  for (const InvokeRec& r : invokes_) {
    if (r.owner == owner && !r.dead && r.name == name) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Housekeeping

void Scheduler::sweep() {
  if (routinesDirty_) {
    // Cleared first: destroying a coroutine runs the destructors of its locals, and a stop() made
    // there must set the flag again.
    routinesDirty_ = false;
    for (RoutineRec& r : routines_) {
      if (r.dead && r.coro && !r.running) {
        r.coro.destroy();
        r.coro = {};
      }
    }
    std::erase_if(routines_, [](const RoutineRec& r) { return r.dead && !r.coro; });
  }
  if (invokesDirty_) {
    invokesDirty_ = false;
    std::erase_if(invokes_, [](const InvokeRec& r) { return r.dead; });
  }
}

// Must not be called from inside a routine, since a coroutine may be destroyed only while
// suspended.
void Scheduler::destroyAll() {
  for (RoutineRec& r : routines_) {
    if (r.coro) r.coro.destroy();
  }
  routines_.clear();
  invokes_.clear();
}

}  // namespace engine
