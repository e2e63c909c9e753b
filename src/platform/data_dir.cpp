/*
 * Tries two places beside the executable, the installed layout first, and keeps the answer for the
 * life of the process. dataDir() asks the kernel for the executable's path and hands it to
 * dataDirFor(), which neither logs nor remembers.
 */
#include "platform/data_dir.h"

#include <mutex>
#include <system_error>

#include "engine/log.h"

namespace platform {
namespace {

// Either subfolder is enough. With the error_code overloads, a missing or unreadable path counts
// as false instead of throwing.
bool holdsData(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir / "clips", ec) || std::filesystem::is_directory(dir / "locale", ec);
}

}  // namespace

std::filesystem::path dataDirFor(const std::filesystem::path& executable) {
  const std::filesystem::path bin = executable.parent_path();
  for (const std::filesystem::path& candidate : {bin / ".." / "share" / "laneshift", bin / "data"}) {
    if (holdsData(candidate)) return candidate.lexically_normal();
  }
  return {};
}

const std::filesystem::path& dataDir() {
  static std::filesystem::path dir;
  static std::once_flag once;
  // A failure is remembered too: the early return still completes the once_flag, so neither the
  // search nor its log line repeats.
  std::call_once(once, [] {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
      engine::log("data: cannot tell where this program lives (/proc/self/exe: " + ec.message() +
                  "): no clips and no translations");
      return;
    }
    dir = dataDirFor(exe);
    if (dir.empty()) {
      engine::log("data: no data folder at " +
                  (exe.parent_path() / ".." / "share" / "laneshift").lexically_normal().string() + " or " +
                  (exe.parent_path() / "data").string() + ": no clips and no translations");
    }
  });
  return dir;
}

}  // namespace platform
