#pragma once
// Where the game's data files live (clips/, locale/): one folder, found relative to the running
// executable so that neither the working directory nor the install prefix matters.
//   installed:      PREFIX/bin/laneshift  ->  PREFIX/share/laneshift
//   the build tree: BUILD/laneshift       ->  BUILD/data (the build lays it out the same way)
#include <filesystem>

namespace platform {

// The data folder for an executable at `executable`; empty when neither place holds the data.
std::filesystem::path dataDirFor(const std::filesystem::path& executable);
// The data folder of this process (found once, from /proc/self/exe); empty, with one log line
// the first time, when there is none.
const std::filesystem::path& dataDir();

}  // namespace platform
