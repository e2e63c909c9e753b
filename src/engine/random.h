#pragma once
// Uniform random numbers from one seeded generator per app (xoshiro128**), so the same seed
// gives the same run on every machine: no std distribution, whose output varies by library.
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);

  // A whole number from min up to but excluding max; min itself when max <= min.
  int range(int min, int maxExclusive);
  // A number from min to max, both included.
  float range(float min, float max);
  // A number from 0 to 1, both included.
  float value();
  std::uint32_t nextU32();

 private:
  std::uint32_t s_[4] = {};
};

}  // namespace engine
