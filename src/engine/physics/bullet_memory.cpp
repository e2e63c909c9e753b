#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

namespace engine::bullet {
namespace {

// Every block starts with a header of one alignment unit holding its size class, so free needs
// only the pointer. Bullet asks for 16-byte alignment at most; malloc gives 16 on this platform.
constexpr std::size_t kUnit = 16;
constexpr std::size_t kClasses = kLargestRecycled / kUnit;
constexpr std::size_t kDirect = kClasses;  // the class of a block too large to recycle

struct Header {
  std::size_t sizeClass;
  Header* next;  // in a free list
};
static_assert(sizeof(Header) <= kUnit);

struct Memory {
  std::mutex mutex;
  std::array<Header*, kClasses> free{};
  std::array<int, kClasses> freeCount{};
  std::int64_t live = 0;
  std::int64_t systemAllocs = 0;
};

Memory& memory() {
  // Never destroyed: Bullet objects in static storage may be freed after main returns.
  static Memory* m = new Memory();
  return *m;
}

void* allocate(std::size_t size, int alignment) {
  if (alignment > static_cast<int>(kUnit)) return nullptr;  // Bullet never asks for more
  const std::size_t sizeClass =
      size <= kLargestRecycled ? std::max<std::size_t>((size + kUnit - 1) / kUnit, 1) : kDirect;
  Memory& m = memory();
  Header* h = nullptr;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    ++m.live;
    if (sizeClass != kDirect && m.free[sizeClass - 1]) {
      h = m.free[sizeClass - 1];
      m.free[sizeClass - 1] = h->next;
      --m.freeCount[sizeClass - 1];
    } else {
      ++m.systemAllocs;
    }
  }
  if (!h) {
    const std::size_t bytes = sizeClass == kDirect ? size : sizeClass * kUnit;
    h = static_cast<Header*>(std::malloc(kUnit + bytes));
    if (!h) {
      std::lock_guard<std::mutex> lock(m.mutex);
      --m.live;
      return nullptr;
    }
  }
  h->sizeClass = sizeClass;
  return reinterpret_cast<char*>(h) + kUnit;
}

void release(void* p) {
  if (!p) return;
  auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - kUnit);
  Memory& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  --m.live;
  if (h->sizeClass == kDirect) {
    std::free(h);
    return;
  }
  h->next = m.free[h->sizeClass - 1];
  m.free[h->sizeClass - 1] = h;
  ++m.freeCount[h->sizeClass - 1];
}

// Before any other static object of the program could make a Bullet object.
[[maybe_unused]] const bool kInstalledAtStartUp = (installMemory(), true);

}  // namespace

void installMemory() {
  static std::once_flag once;
  std::call_once(once, [] { btAlignedAllocSetCustomAligned(&allocate, &release); });
}

void reserveBlocks(std::size_t size, int count) {
  if (size == 0 || size > kLargestRecycled) return;
  const std::size_t sizeClass = (size + kUnit - 1) / kUnit;
  Memory& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  while (m.freeCount[sizeClass - 1] < count) {
    auto* h = static_cast<Header*>(std::malloc(kUnit + sizeClass * kUnit));
    if (!h) return;
    ++m.systemAllocs;
    h->sizeClass = sizeClass;
    h->next = m.free[sizeClass - 1];
    m.free[sizeClass - 1] = h;
    ++m.freeCount[sizeClass - 1];
  }
}

MemoryStats memoryStats() {
  Memory& m = memory();
  std::lock_guard<std::mutex> lock(m.mutex);
  return {m.live, m.systemAllocs};
}

}  // namespace engine::bullet
