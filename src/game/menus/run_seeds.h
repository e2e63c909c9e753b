#pragma once
// The seed a run's track came from, for the about panel to show and a friend to race: the
// session's seed (the app's random numbers start from it), or the seed typed on the roster for
// a race, which starts the random numbers afresh from it. An app service; the app that knows
// its seed adds it.
#include <cstdint>

struct RunSeeds {
  std::uint64_t lastRunSeed = 0;
  bool known = false;
};
