#pragma once
// Counts heap allocations made by this process, for benchmarks that promise none per frame.
// Include from exactly one source file of a benchmark executable. It replaces malloc, calloc,
// realloc, the aligned allocators and free for the whole process (the executable's definitions
// come first for every shared library too), so it sees operator new, which allocates through
// malloc, and Bullet, which calls malloc directly. The real work is glibc's own __libc_* entry.
//
// bench::traceAllocations(true) prints a backtrace of each allocation on standard error, to
// find where a steady frame still allocates.
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace bench {
inline std::atomic<long long> gAllocations{0};
inline std::atomic<bool> gTrace{false};
inline thread_local bool tInTrace = false;
inline long long allocations() { return gAllocations.load(std::memory_order_relaxed); }
inline void traceAllocations(bool on) { gTrace.store(on, std::memory_order_relaxed); }

inline void countAllocation() {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (!gTrace.load(std::memory_order_relaxed) || tInTrace) return;
  tInTrace = true;  // backtrace() may allocate on its first call
  void* frames[24];
  const int n = backtrace(frames, 24);
  static const char kLine[] = "-- allocation\n";
  [[maybe_unused]] const auto w = write(2, kLine, sizeof kLine - 1);
  backtrace_symbols_fd(frames, n, 2);
  tInTrace = false;
}
}  // namespace bench

extern "C" {
void* malloc(std::size_t size) noexcept {
  bench::countAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  bench::countAllocation();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  bench::countAllocation();
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  bench::countAllocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  bench::countAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  bench::countAllocation();
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}
