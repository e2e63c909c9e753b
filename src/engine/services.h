#pragma once
// App-wide services of the layers above the engine (the settings store, the network state): one
// object per type, owned by the app, reached by type. The engine keeps them without knowing what
// they are, so the engine includes nothing of the platform. Unlike a System, a service takes no
// part in the frame.
//
// Lifetime: a service lives until the app ends, after every scene object is gone (components
// may still use one in their destroy entries); services go in reverse order of adding.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Services {
 public:
  Services() = default;
  ~Services() { clear(); }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Takes `service` over, replacing (and destroying) one of the same type.
  template <class T>
  T& add(std::unique_ptr<T> service);
  // The service of that type, or nullptr when none was added.
  template <class T>
  T* find() const;
  // The service of that type, made with its default constructor on first use: for state with
  // a plain starting value that every app must start from afresh.
  template <class T>
  T& get();
  // Hands the service of that type back to the caller (nullptr when none); the app forgets it.
  template <class T>
  std::unique_ptr<T> take();
  // Destroys every service, the last added first.
  void clear();

 private:
  struct Slot {
    void* ptr = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  // A small number per type, the same for the whole process; slots are indexed by it.
  static std::size_t nextTypeNumber();
  template <class T>
  static std::size_t typeNumber() {
    static const std::size_t number = nextTypeNumber();
    return number;
  }
  void release(std::size_t number);
  void* detach(std::size_t number);

  std::vector<Slot> slots_;
  std::vector<std::size_t> order_;  // type numbers in the order added
};

template <class T>
T& Services::add(std::unique_ptr<T> service) {
  const std::size_t n = typeNumber<T>();
  if (n >= slots_.size()) slots_.resize(n + 1);
  release(n);
  T& ref = *service;
  slots_[n] = Slot{service.release(), [](void* p) { delete static_cast<T*>(p); }};
  order_.push_back(n);
  return ref;
}

template <class T>
T* Services::find() const {
  const std::size_t n = typeNumber<T>();
  return n < slots_.size() ? static_cast<T*>(slots_[n].ptr) : nullptr;
}

template <class T>
std::unique_ptr<T> Services::take() {
  const std::size_t n = typeNumber<T>();
  return std::unique_ptr<T>(n < slots_.size() ? static_cast<T*>(detach(n)) : nullptr);
}

template <class T>
T& Services::get() {
  if (T* existing = find<T>()) return *existing;
  return add(std::make_unique<T>());
}

}  // namespace engine
