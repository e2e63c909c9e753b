#include "platform/store_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/log.h"
#include "engine/printable.h"
#include "platform/settings_store.h"

namespace platform {
namespace fs = std::filesystem;

StoreFolder::~StoreFolder() { release(); }

StoreFolder::StoreFolder(StoreFolder&& other) noexcept { *this = std::move(other); }

StoreFolder& StoreFolder::operator=(StoreFolder&& other) noexcept {
  if (this == &other) return *this;
  release();
  fd_ = std::exchange(other.fd_, -1);
  path_ = std::move(other.path_);
  other.path_.clear();
  access_ = other.access_;
  return *this;
}

void StoreFolder::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
}

bool StoreFolder::claim(const fs::path& dir, std::string& error) {
  release();
  const std::string shown = "'" + engine::printable(dir.string()) + "'";
  auto unusable = [&](const std::string& why) {
    error = "unusable data directory " + shown + ": " + why;
    return false;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (status.type() == fs::file_type::not_found) {
    fs::create_directories(dir, ec);
    if (ec) return unusable(ec.message());
  } else if (ec) {
    return unusable(ec.message());
  } else if (status.type() != fs::file_type::directory) {
    return unusable("not a directory");
  }

  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return unusable(std::strerror(errno));
  if (::access(dir.c_str(), R_OK | X_OK) != 0) {
    const int err = errno;
    ::close(fd);
    return unusable(std::strerror(err));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      ::close(fd);
      error = "the game is already running with the data directory " + shown +
              " (one copy at a time keeps its records whole)";
      return false;
    }
    // A file system without locks (some network mounts) must not keep the game from starting.
    engine::log("data directory " + shown + ": cannot be locked (" + std::strerror(err) +
                "); nothing keeps a second copy of the game off it");
  }

  access_ = Access::Writable;
  // A file made, not access(): permission bits do not stop root, yet a folder such as
  // /proc/self takes no file from anyone. An unnamed file leaves nothing behind even if the
  // game dies here; a file system without them gets a named one, removed at once.
  int probeFd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probeFd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string probe = (dir / ".laneshift-write-test-XXXXXX").string();
    probeFd = ::mkstemp(probe.data());
    if (probeFd >= 0) ::unlink(probe.c_str());
  }
  if (probeFd >= 0) {
    ::close(probeFd);
  } else {
    const int err = errno;
    const fs::path store = dir / SettingsStore::kFileName;
    if (!fs::is_regular_file(store, ec) || ::access(store.c_str(), R_OK) != 0) {
      ::close(fd);
      return unusable(std::string("cannot be written (") + std::strerror(err) +
                      ") and holds no readable settings store");
    }
    access_ = Access::ReadOnly;
  }
  fd_ = fd;
  path_ = dir;
  return true;
}

}  // namespace platform
