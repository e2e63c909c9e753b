#include "engine/component.h"

#include <new>
#include <utility>

#include "engine/app.h"
#include "engine/game_object.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }

void Component::setEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (owner_) owner_->app_->componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

RoutineId Component::startRoutine(Routine routine) { return owner_->app_->startRoutineFor(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { owner_->app_->scheduler_.stop(id); }
void Component::stopAllRoutines() { owner_->app_->scheduler_.stopOwnedBy(handle_); }

void Component::invoke(std::string_view name, float delaySeconds, std::function<void()> call) {
  owner_->app_->scheduler_.addInvoke(handle_, name, delaySeconds, -1.0F, std::move(call));
}

void Component::invokeRepeating(std::string_view name, float delaySeconds, float rateSeconds,
                                std::function<void()> call) {
  owner_->app_->scheduler_.addInvoke(handle_, name, delaySeconds, rateSeconds < 0.0F ? 0.0F : rateSeconds,
                                     std::move(call));
}

void Component::cancelInvoke(std::string_view name) { owner_->app_->scheduler_.cancelInvokes(handle_, name, false); }
void Component::cancelInvoke() { owner_->app_->scheduler_.cancelInvokes(handle_, {}, true); }
bool Component::isInvoking(std::string_view name) const { return owner_->app_->scheduler_.isInvoking(handle_, name); }

namespace {

// Routine frames by size, rounded up to a step: freed frames wait in a list of their size for
// the next routine of that size. Per thread, as routines are started and ended on the thread of
// their app. Big frames and a full list go straight to the heap.
class RoutineFrames {
 public:
  static constexpr std::size_t kStep = 64;
  static constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are kept
  static constexpr int kKeptPerClass = 64;

  static std::size_t classOf(std::size_t size) { return (size + kStep - 1) / kStep; }

  void* take(std::size_t size) {
    const std::size_t c = classOf(size);
    if (c < kClasses && free_[c].head) {
      Block* b = free_[c].head;
      free_[c].head = b->next;
      --free_[c].count;
      return b;
    }
    return ::operator new(c < kClasses ? c * kStep : size);
  }

  void give(void* frame, std::size_t size) noexcept {
    const std::size_t c = classOf(size);
    if (c >= kClasses || free_[c].count >= kKeptPerClass || closed_) {
      ::operator delete(frame);
      return;
    }
    Block* b = static_cast<Block*>(frame);
    b->next = free_[c].head;
    free_[c].head = b;
    ++free_[c].count;
  }

  RoutineFrames() = default;
  RoutineFrames(const RoutineFrames&) = delete;
  RoutineFrames& operator=(const RoutineFrames&) = delete;
  // A routine ended after its thread's lists are gone (an app in static storage) frees its frame.
  ~RoutineFrames() {
    closed_ = true;
    for (List& l : free_) {
      while (l.head) ::operator delete(std::exchange(l.head, l.head->next));
    }
  }

 private:
  struct Block {
    Block* next;
  };
  struct List {
    Block* head = nullptr;
    int count = 0;
  };
  List free_[kClasses];
  bool closed_ = false;
};

RoutineFrames& routineFrames() {
  thread_local RoutineFrames frames;
  return frames;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) { return routineFrames().take(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  routineFrames().give(frame, size);
}

void Routine::promise_type::unhandled_exception() {
  // Game logic reports no errors by exceptions; one escaping a routine is a bug worth a stop.
  std::terminate();
}

}  // namespace engine
