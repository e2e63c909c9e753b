#pragma once
// The persistent key/value settings store: one SQLite file holding an integer slot and a
// text slot per key. Writes go straight to the file (write-ahead log, synchronous=NORMAL):
// once a setter returns, the value survives a crash of the process. The log is folded into
// the main file only by checkpoint() and at close, so a write never pays for a checkpoint
// inside a frame.
//
// A file that cannot be opened, read or recognised as ours is never written, never deleted:
// it is renamed aside (with its -wal/-shm/-journal files), one log line says why and where,
// and a new store starts at the original path; if that cannot be created either, the
// records live in memory for the session.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

enum class RecordKind { Int, Text };

// One slot of one key, as allRecords() lists them.
struct Record {
  std::string key;
  RecordKind kind = RecordKind::Int;
  int intValue = 0;       // meaningful when kind == Int
  std::string textValue;  // meaningful when kind == Text
};

// What a write observer is told; the views are valid only during the call.
struct RecordWrite {
  enum class Op { SetInt, SetText, DeleteAll };
  Op op = Op::SetInt;
  std::string_view key;        // empty for DeleteAll
  int intValue = 0;            // for SetInt
  std::string_view textValue;  // for SetText
};

class SettingsStore {
 public:
  static constexpr std::string_view kFileName = "settings.sqlite3";

  // Opens or creates the store at `file` (creating its folder). Never fails: a bad file is
  // set aside as described above; the result is valid unless even memory is exhausted.
  static SettingsStore open(const std::filesystem::path& file);
  // A store that lives in memory and is gone at close.
  static SettingsStore inMemory();
  // $XDG_DATA_HOME/laneshift, else $HOME/.local/share/laneshift (home from the password
  // database when HOME is unset); empty when no home can be found.
  static std::filesystem::path defaultDataDir();

  SettingsStore() = default;  // an invalid store: getters read 0/"", setters do nothing
  ~SettingsStore();           // closes the file, folding the write-ahead log into it
  SettingsStore(SettingsStore&& other) noexcept;
  SettingsStore& operator=(SettingsStore&& other) noexcept;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  bool isValid() const { return db_ != nullptr; }
  bool isInMemory() const { return isValid() && file_.empty(); }
  // The file in use; empty for a store in memory.
  const std::filesystem::path& file() const { return file_; }
  // Where open() moved a bad store; empty when nothing was moved.
  const std::filesystem::path& asidePath() const { return aside_; }

  // A slot never written reads as 0 / "". A failing read or write logs one line (and no
  // more until an operation succeeds again) and reads 0 / "".
  int getInt(std::string_view key) const;
  void setInt(std::string_view key, int value);
  std::string getText(std::string_view key) const;
  void setText(std::string_view key, std::string_view value);
  // True when the key holds either slot.
  bool hasKey(std::string_view key) const;
  // Removes every record of every key.
  void deleteAll();
  // Every slot of every key, sorted by key (bytewise), the int slot before the text slot.
  std::vector<Record> allRecords() const;

  // Folds the write-ahead log into the main file. Takes milliseconds: call it between
  // scenes and before quitting, never inside a frame. No-op for a store in memory.
  void checkpoint();

  // Called after every setInt/setText/deleteAll the game makes, whether or not the disk
  // accepted it (a failure is logged separately). An empty function removes the observer.
  using WriteObserver = std::function<void(const RecordWrite&)>;
  void setWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

  // The store the game's records use: the running app's service, or nullptr when there is
  // no app or it has none. The app owns it (app.services().add(std::make_unique<SettingsStore>(
  // ...))), so it lives exactly as long as the app and outlasts every component.
  static SettingsStore* current();

 private:
  // Takes over an open connection; `file` empty for memory. Invalid if preparing fails.
  static SettingsStore adopt(sqlite3* db, std::filesystem::path file);
  bool prepareStatements();
  void close();
  void noteFailure(std::string_view what, std::string_view key, int rc) const;
  void noteSuccess() const { failing_ = false; }
  void notify(const RecordWrite& write) const;

  // Reads are served from memory: the store owns its file for the session, and every write goes
  // to the file and to this copy at once, so a read costs a hash lookup instead of a query
  // (the path-change scenery reads a record each time a tile is laid).
  struct Cached {
    bool hasInt = false;
    int intValue = 0;
    bool hasText = false;
    std::string textValue;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  std::unordered_map<std::string, Cached, KeyHash, std::equal_to<>> cache_;
  void loadCache();
  Cached& cacheEntry(std::string_view key) {
    auto it = cache_.find(key);
    return it != cache_.end() ? it->second : cache_[std::string(key)];
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* setInt_ = nullptr;
  sqlite3_stmt* setText_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  std::filesystem::path file_;
  std::filesystem::path aside_;
  WriteObserver observer_;
  mutable bool failing_ = false;  // a failure was logged and nothing has succeeded since
  bool safetyCheckpointLogged_ = false;

  static int onWalCommit(void* self, sqlite3* db, const char* schema, int walPages);
};

}  // namespace platform
