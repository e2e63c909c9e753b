#pragma once
// The persistent key/value settings store: one SQLite file holding an integer slot and a
// text slot per key. Writes go straight to the file (write-ahead log, synchronous=NORMAL):
// once a setter returns, the value survives a crash of the process. The log is folded into
// the main file only by checkpoint() and at close, so a write never pays for a checkpoint
// inside a frame.
//
// An existing file is judged on a private copy, after SQLite has replayed any journal left
// beside it by a crash, so nothing is written into a file before it is known to be ours. A
// file that cannot be read or recognised as ours (damaged, another program's database, a
// schema this program did not make) is never written, never deleted: it is renamed aside
// (with its -wal/-shm/-journal files), one log line says why and where, and a new store starts
// at the original path. A good store that cannot be written (a read-only file or folder, a
// full disk) stays as it is and its records are read into memory for the session. A folder or
// other non-file standing at one of the journal names is moved aside on its own: it says
// nothing about the store. Only when nothing else works do the records live in memory alone.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // In memory, holding the records of a good store that cannot be written (see above).
  bool isReadOnlyCopy() const { return isInMemory() && readOnlyCopy_; }
  // The file in use; empty for a store in memory.
  const std::filesystem::path& file() const { return file_; }
  // Where open() moved a bad store; empty when nothing was moved.
  const std::filesystem::path& asidePath() const { return aside_; }

  // The first problem the player should hear of (progress that cannot be saved, saved progress
  // set aside), as one short sentence, e.g. "Progress can't be saved: database or disk is
  // full". Handed out once per store: empty after the first call and when nothing went wrong.
  std::string takePlayerProblem();

  // A slot never written reads as 0 / "". A failing write logs one line (and no more until a
  // write succeeds again); the session still reads the value written. When the failing
  // streak ends, by a success or at close, one more line says how many writes to which records
  // did not reach the file.
  int getInt(std::string_view key) const;
  void setInt(std::string_view key, int value);
  std::string getText(std::string_view key) const;
  void setText(std::string_view key, std::string_view value);
  // True when the key holds either slot.
  bool hasKey(std::string_view key) const;
  // Removes every record of every key.
  void deleteAll();
  // Every slot of every key as the file holds it (writes the file refused are not in it),
  // sorted by key (bytewise), the int slot before the text slot.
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
  // A store in memory holding every record the connection `source` reads.
  static SettingsStore copyToMemory(sqlite3* source);
  bool prepareStatements();
  void close();
  enum class Failed { Write, Other };
  void noteFailure(std::string_view what, std::string_view key, int rc, Failed kind) const;
  void noteSuccess() const {
    if (failing_) endFailingStreak("writing works again");
  }
  void endFailingStreak(std::string_view how) const;
  std::string where() const;
  void raiseProblem(std::string text) const;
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
  bool loadCache();  // false when the records cannot be read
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
  bool readOnlyCopy_ = false;
  mutable bool failing_ = false;                         // a failure was logged and nothing has succeeded since
  mutable int lostWrites_ = 0;                           // writes refused by the file during this failing streak
  mutable std::set<std::string, std::less<>> lostKeys_;  // their records ("" for deleteAll)
  mutable std::string problem_;                          // for takePlayerProblem(); set once
  mutable bool problemRaised_ = false;
  bool safetyCheckpointLogged_ = false;

  static int onWalCommit(void* self, sqlite3* db, const char* schema, int walPages);
};

}  // namespace platform
