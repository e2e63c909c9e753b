#pragma once
// The slot table behind checked handles: a handle is a slot index plus the slot's generation,
// and removing an entry bumps the generation, so every handle to it resolves to nullptr from
// then on, even after the slot is reused. Generation 0 is never handed out ("none").
#include <cstdint>
#include <vector>

#include "engine/handle.h"

namespace engine {

template <class T>
class SlotTable {
 public:
  // A handle to `ptr`, which the table does not own.
  Handle add(T* ptr) {
    std::uint32_t index = 0;
    if (!freeList_.empty()) {
      index = freeList_.back();
      freeList_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.ptr = ptr;
    if (++s.generation == 0) s.generation = 1;
    return {index, s.generation};
  }

  // Stale or unknown handles are ignored.
  void remove(Handle h) {
    if (h.index >= slots_.size() || slots_[h.index].generation != h.generation) return;
    Slot& s = slots_[h.index];
    s.ptr = nullptr;
    if (++s.generation == 0) s.generation = 1;
    freeList_.push_back(h.index);
  }

  // The entry, or nullptr for none, a removed entry or a handle of another table's size.
  T* get(Handle h) const {
    if (h.generation == 0 || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.ptr : nullptr;
  }

 private:
  struct Slot {
    T* ptr = nullptr;
    std::uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeList_;
};

}  // namespace engine
