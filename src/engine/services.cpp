#include "engine/services.h"

#include <algorithm>
#include <atomic>

namespace engine {

std::size_t Services::nextTypeNumber() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

void* Services::detach(std::size_t number) {
  void* ptr = std::exchange(slots_[number], Slot{}).ptr;
  if (ptr) std::erase(order_, number);
  return ptr;
}

void Services::release(std::size_t number) {
  const Slot s = slots_[number];
  if (detach(number)) s.destroy(s.ptr);
}

void Services::clear() {
  // One at a time, so a service that asks for another in its destructor finds it or nothing.
  while (!order_.empty()) release(order_.back());
}

}  // namespace engine
