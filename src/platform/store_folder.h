#pragma once
// The folder that holds the settings store, claimed by one copy of the game at a time. Two
// copies on one store would each keep their own idea of the records and write over each
// other's (the coin total is read, added to and written back), so the second copy is refused
// before it opens anything. The claim is an flock() on the folder itself: it needs no file of
// its own (so a read-only folder can be claimed too) and the kernel drops it when the process
// ends, however it ends.
#include <filesystem>
#include <string>

namespace platform {

class StoreFolder {
 public:
  enum class Access { Writable, ReadOnly };

  // Makes the folder if it is missing, checks that the game can use it and locks it for the
  // life of the object. A folder the game cannot write is usable only when it holds a
  // readable store (its records are then read and kept in memory). False with a one-line
  // message in `error` (the folder is unusable, or another copy of the game holds it).
  bool claim(const std::filesystem::path& dir, std::string& error);

  StoreFolder() = default;
  ~StoreFolder();  // releases the lock
  StoreFolder(StoreFolder&& other) noexcept;
  StoreFolder& operator=(StoreFolder&& other) noexcept;
  StoreFolder(const StoreFolder&) = delete;
  StoreFolder& operator=(const StoreFolder&) = delete;

  bool isClaimed() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }
  Access access() const { return access_; }

 private:
  void release();

  int fd_ = -1;
  std::filesystem::path path_;
  Access access_ = Access::Writable;
};

}  // namespace platform
