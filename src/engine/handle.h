#pragma once
// Checked handles: an index into a slot table plus the slot's generation. A handle whose
// object was destroyed resolves to nullptr instead of dangling. Generation 0 means "none".
#include <cstdint>

namespace engine {

class GameObject;
class Component;

struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  bool isNone() const { return generation == 0; }
  friend bool operator==(const Handle&, const Handle&) = default;
};

namespace detail {
GameObject* resolveObject(Handle h);
Component* resolveComponent(Handle h);
}  // namespace detail

// Holds a scene object or a component across frames. get() is nullptr once it is destroyed
// (at the end of the frame of its destruction) or when the app that made it is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target);  // NOLINT: implicit by design, so `Ref<X> r = ptr;` reads naturally
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  Handle handle() const { return handle_; }
  void reset() { handle_ = {}; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

 private:
  Handle handle_;
};

}  // namespace engine
