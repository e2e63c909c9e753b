#pragma once
// Routines: C++20 coroutines that a component starts and the app resumes after a wait.
//
//   engine::Routine Blink() {
//     for (int i = 0; i < 6; ++i) { toggle(); co_await engine::WaitForSeconds{0.1F}; }
//   }
//   startRoutine(Blink());
//
// A routine runs at once up to its first wait. It is owned by the component that started it
// and is destroyed, wherever it waits, when that component's object is switched off or
// destroyed. Waits on game time stand still while the time scale is 0.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

struct RoutineId {
  std::uint32_t value = 0;
  bool isNone() const { return value == 0; }
  friend bool operator==(RoutineId, RoutineId) = default;
};

enum class WaitKind : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double seconds = 0.0;
    std::function<bool()> until;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames are kept for the next routine of about the same size: a routine started on a game
    // event (a blink, a flash) would otherwise take and give back heap on each start.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool isValid() const { return static_cast<bool>(handle_); }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0.0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    h.promise().wait = kind;
    h.promise().seconds = seconds;
    h.promise().until = std::move(until);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the first frame whose game time is at least the wait's start plus `seconds`.
struct WaitForSeconds {
  float seconds;
  detail::WaitAwaiter operator co_await() const { return {WaitKind::GameSeconds, static_cast<double>(seconds), {}}; }
};
// The same on real time: unaffected by the time scale.
struct WaitForSecondsRealtime {
  float seconds;
  detail::WaitAwaiter operator co_await() const { return {WaitKind::RealSeconds, static_cast<double>(seconds), {}}; }
};
// Resumes in the next frame, after the frame entries.
struct NextFrame {
  detail::WaitAwaiter operator co_await() const { return {WaitKind::NextFrame, 0.0, {}}; }
};
// Resumes at the end of this frame, after drawing.
struct EndOfFrame {
  detail::WaitAwaiter operator co_await() const { return {WaitKind::EndOfFrame, 0.0, {}}; }
};
// Resumes in the first frame (from the next one on) in which the predicate holds.
struct WaitUntil {
  std::function<bool()> predicate;
  detail::WaitAwaiter operator co_await() const { return {WaitKind::Until, 0.0, predicate}; }
};

}  // namespace engine
