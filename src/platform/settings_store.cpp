#include "platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "engine/log.h"
#include "engine/printable.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Marks a file as ours in the SQLite header ("LNSH"); a database without it is not touched.
constexpr int kApplicationId = 0x4C4E5348;
constexpr int kFormatVersion = 1;
// In a session only another program on the same file makes SQLite wait (one copy of the game
// holds the data directory at a time): a short wait beats a lost write, a long one would
// stall a frame.
constexpr int kBusyTimeoutMs = 100;
// Opening happens before the first frame, where outwaiting another program costs nothing.
constexpr int kOpenBusyTimeoutMs = 2000;
// Checkpoints belong to the app (between scenes); this only bounds the log if it never does.
constexpr int kWalSafetyPages = 2000;
// A store of this program's records stays far below this; a bigger file is judged where it
// lies instead of on a copy.
constexpr std::uintmax_t kMaxCopyBytes = std::uintmax_t{64} << 20;
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};
// The journals SQLite replays when it opens a store; the -shm index it rebuilds by itself.
constexpr const char* kJournals[] = {"-wal", "-journal"};

// The CHECK keeps every row one that getInt/getText can read back unchanged.
constexpr const char* kCreateTable = R"sql(
CREATE TABLE records(
  key   TEXT NOT NULL,
  kind  TEXT NOT NULL,
  value      NOT NULL,
  PRIMARY KEY (key, kind),
  CHECK ((kind = 'int' AND typeof(value) = 'integer'
          AND value BETWEEN -2147483648 AND 2147483647)
      OR (kind = 'text' AND typeof(value) = 'text'))
) WITHOUT ROWID)sql";

// Every object of the schema, one text per row, in a fixed order.
constexpr const char* kSchemaQuery =
    "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, '') FROM sqlite_schema "
    "ORDER BY type, name";

struct Statement {
  sqlite3_stmt* s = nullptr;
  ~Statement() { sqlite3_finalize(s); }
};

struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { reset(); }
  void reset() { sqlite3_close_v2(std::exchange(db, nullptr)); }
  sqlite3* release() { return std::exchange(db, nullptr); }
};

std::string shownPath(const fs::path& p) { return engine::printable(p.string()); }

bool isBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// SQLite's message for a failure, with the system's reason where one exists. A foreign file
// can put any text into a message (a table name, an integrity report), so it is escaped.
std::string sqliteReason(sqlite3* db, int rc) {
  std::string reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int sys = db != nullptr ? sqlite3_system_errno(db) : 0;
  const int primary = rc & 0xff;
  if (sys != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)) {
    reason += " (";
    reason += std::strerror(sys);
    reason += ")";
  }
  return engine::printable(reason);
}

// Binds a view without copying; SQLite would bind NULL for a null data pointer.
int bindText(sqlite3_stmt* s, int index, std::string_view text) {
  return sqlite3_bind_text64(s, index, text.data() != nullptr ? text.data() : "", text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* s, int column) {
  const unsigned char* p = sqlite3_column_text(s, column);
  const int n = sqlite3_column_bytes(s, column);
  if (p == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

// Runs a one-row query; SQLITE_OK when it ran (a row or none).
int queryInt(sqlite3* db, const char* sql, long long& out) {
  Statement st;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st.s);
  if (rc == SQLITE_ROW) out = sqlite3_column_int64(st.s, 0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int queryText(sqlite3* db, const char* sql, std::string& out) {
  Statement st;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st.s);
  if (rc == SQLITE_ROW) out = columnText(st.s, 0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int queryRows(sqlite3* db, const char* sql, std::vector<std::string>& out) {
  Statement st;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) out.push_back(columnText(st.s, 0));
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool exec(sqlite3* db, const char* sql, std::string& reason, int& rc) {
  rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  reason = sqliteReason(db, rc);
  return false;
}

// Write-ahead log with NORMAL sync: a commit is one append to the log, durable against a
// crash of the process; only a power loss can take the last commits.
bool configureFile(sqlite3* db, std::string& reason, int& rc) {
  std::string mode;
  rc = queryText(db, "PRAGMA journal_mode=WAL", mode);
  if (rc != SQLITE_OK) {
    reason = sqliteReason(db, rc);
    return false;
  }
  if (mode != "wal") {
    rc = SQLITE_CANTOPEN;
    reason = "the write-ahead log cannot be used (journal mode " + engine::printable(mode) + ")";
    return false;
  }
  return exec(db, "PRAGMA synchronous=NORMAL", reason, rc);
}

bool createSchema(sqlite3* db, std::string& reason, int& rc) {
  const std::string ids = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(kFormatVersion);
  if (exec(db, "BEGIN IMMEDIATE", reason, rc) && exec(db, kCreateTable, reason, rc) &&
      exec(db, ids.c_str(), reason, rc) && exec(db, "COMMIT", reason, rc))
    return true;
  std::string ignoredReason;
  int ignoredRc = 0;
  exec(db, "ROLLBACK", ignoredReason, ignoredRc);
  return false;
}

// The schema a store made by this build holds, read back from one made in memory (SQLite keeps
// the statement's text as it reformats it, so the text is taken from SQLite, not written here).
const std::vector<std::string>& expectedSchema() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> out;
    Connection c;
    std::string reason;
    int rc = 0;
    if (sqlite3_open_v2(":memory:", &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        createSchema(c.db, reason, rc))
      queryRows(c.db, kSchemaQuery, out);
    return out;
  }();
  return rows;
}

enum class Verdict { Ours, Empty, Bad, Busy };
struct Inspection {
  Verdict verdict;
  std::string reason;  // for Bad
};

// Judges the database behind an open connection without writing to it.
Inspection inspect(sqlite3* db) {
  auto failed = [&](int code, const char* what) -> Inspection {
    if (isBusy(code)) return {Verdict::Busy, {}};
    return {Verdict::Bad, std::string(what) + ": " + sqliteReason(db, code)};
  };
  int rc = SQLITE_OK;
  std::string check;
  if ((rc = queryText(db, "PRAGMA quick_check(1)", check)) != SQLITE_OK) return failed(rc, "cannot be read");
  if (check != "ok") return {Verdict::Bad, "fails its integrity check: " + engine::printable(check)};

  long long appId = 0;
  long long version = 0;
  long long objects = 0;
  if ((rc = queryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK ||
      (rc = queryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
      (rc = queryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK)
    return failed(rc, "cannot be read");
  if (appId == 0 && version == 0 && objects == 0) return {Verdict::Empty, {}};
  if (appId != kApplicationId) return {Verdict::Bad, "is an SQLite database that this program did not make"};
  if (version != kFormatVersion)
    return {Verdict::Bad, "has records format " + std::to_string(version) + ", which this build does not read"};
  // Our mark on a schema we did not make (another table, an index, a trigger, a changed
  // table) would fail later, in the middle of a run; and a trigger would run on our writes.
  std::vector<std::string> schema;
  if ((rc = queryRows(db, kSchemaQuery, schema)) != SQLITE_OK) return failed(rc, "cannot be read");
  if (schema != expectedSchema()) return {Verdict::Bad, "carries this program's mark but a schema it did not make"};

  Statement rows;
  rc = sqlite3_prepare_v2(db, "SELECT typeof(key), kind, typeof(value), value FROM records", -1, &rows.s, nullptr);
  if (rc != SQLITE_OK) return failed(rc, "has no readable records table");
  while ((rc = sqlite3_step(rows.s)) == SQLITE_ROW) {
    const std::string keyType = columnText(rows.s, 0);
    const std::string kind = columnText(rows.s, 1);
    const std::string valueType = columnText(rows.s, 2);
    const long long v = sqlite3_column_int64(rows.s, 3);
    const bool intOk = kind == "int" && valueType == "integer" && v >= -2147483648LL && v <= 2147483647LL;
    const bool textOk = kind == "text" && valueType == "text";
    if (keyType != "text" || !(intOk || textOk)) return {Verdict::Bad, "holds a record this program does not write"};
  }
  if (rc != SQLITE_DONE) return failed(rc, "cannot be read");
  return {Verdict::Ours, {}};
}

void configureConnection(sqlite3* db, int busyMs) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busyMs);
}

// Opens read-write without creating; flags a file we may read but not write.
sqlite3* openWritable(const fs::path& file, int extraFlags, std::string& reason, int& rc) {
  Connection c;
  rc = sqlite3_open_v2(file.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | extraFlags, nullptr);
  if (rc != SQLITE_OK) {
    reason = sqliteReason(c.db, rc);
    return nullptr;
  }
  configureConnection(c.db, kOpenBusyTimeoutMs);
  if (sqlite3_db_readonly(c.db, "main") == 1) {
    rc = SQLITE_READONLY;
    reason = "it may be read but not written";
    return nullptr;
  }
  return c.release();
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += std::string(suffix);
  return out;
}

std::vector<fs::path> presentSidecars(const fs::path& file) {
  std::vector<fs::path> out;
  for (const char* suffix : kSidecars)
    if (present(withSuffix(file, suffix))) out.push_back(withSuffix(file, suffix));
  return out;
}

// Bytes in the journals beside `file` (0 when there are none).
std::uintmax_t journalBytes(const fs::path& file) {
  std::uintmax_t total = 0;
  for (const char* suffix : kJournals) {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(withSuffix(file, suffix), ec);
    if (!ec) total += n;
  }
  return total;
}

// 0 or an errno; never replaces an existing target.
int renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system without RENAME_NOREPLACE: check, then rename.
  if (present(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames the file and its journal files to a free "<file>.unreadable-<time>[-n]" name.
bool moveAside(const fs::path& file, fs::path& aside, std::string& error) {
  const std::string base = ".unreadable-" + timestamp();
  for (int n = 1; n < 1000; ++n) {
    const fs::path candidate = withSuffix(file, n == 1 ? base : base + "-" + std::to_string(n));
    bool taken = present(candidate);
    for (const char* suffix : kSidecars) taken = taken || present(withSuffix(candidate, suffix));
    if (taken) continue;
    if (present(file)) {
      const int err = renameNoReplace(file, candidate);
      if (err == EEXIST) continue;
      if (err != 0) {
        error = std::string("renaming it failed: ") + std::strerror(err);
        return false;
      }
    }
    for (const char* suffix : kSidecars) {
      const fs::path from = withSuffix(file, suffix);
      if (!present(from)) continue;
      const int err = renameNoReplace(from, withSuffix(candidate, suffix));
      if (err != 0) {
        // Its journal stays behind: a new store must not start beside it.
        error = "moved it to " + shownPath(candidate) + " but not its " + suffix + " file: " + std::strerror(err);
        return false;
      }
    }
    aside = candidate;
    return true;
  }
  error = "no free name beside it";
  return false;
}

// Moves one thing that is in the way to a free "<path>.moved-<time>[-n]" name.
bool moveOutOfTheWay(const fs::path& path, fs::path& moved, std::string& error) {
  const std::string base = ".moved-" + timestamp();
  for (int n = 1; n < 1000; ++n) {
    const fs::path candidate = withSuffix(path, n == 1 ? base : base + "-" + std::to_string(n));
    const int err = renameNoReplace(path, candidate);
    if (err == EEXIST) continue;
    if (err != 0) {
      error = std::strerror(err);
      return false;
    }
    moved = candidate;
    return true;
  }
  error = "no free name beside it";
  return false;
}

const char* typeName(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::symlink:
      return "a symbolic link";
    case fs::file_type::fifo:
      return "a pipe";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "something other than a file";
  }
}

// A folder, link or device at a journal's name is no part of the store, but SQLite cannot
// keep its log there: it is moved aside on its own and the store is judged as if it were
// not there. False (with `blocked` saying what) when one cannot be moved.
bool clearSidecarObstacles(const fs::path& file, const std::string& where, std::string& blocked) {
  for (const char* suffix : kSidecars) {
    const fs::path p = withSuffix(file, suffix);
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(p, ec).type();
    if (ec || type == fs::file_type::not_found || type == fs::file_type::regular) continue;
    fs::path moved;
    std::string error;
    if (!moveOutOfTheWay(p, moved, error)) {
      blocked = std::string(typeName(type)) + " named " + shownPath(p) +
                " is in the way of its journal and cannot be moved (" + error + ")";
      return false;
    }
    engine::log(where + ": " + typeName(type) + " named " + shownPath(p) +
                " was in the way of its journal; moved it to " + shownPath(moved));
  }
  return true;
}

// Copies a file into a new file of mode 0600; 0 or an errno.
int copyFile(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = errno;
        break;
      }
      done += w;
    }
    if (err != 0) break;
  }
  ::close(in);
  if (::close(out) != 0 && err == 0) err = errno;
  return err;
}

// A copy of the store and its journals in a private folder, removed with this object. The
// store is judged on it after SQLite has replayed the journals there, the way it will when the
// store itself is opened for writing, so a file is never written before it is known to be ours;
// and a store that cannot be written in place (a read-only folder) can still be read from it.
class ProbeCopy {
 public:
  ProbeCopy() = default;
  ProbeCopy(const ProbeCopy&) = delete;
  ProbeCopy& operator=(const ProbeCopy&) = delete;
  ~ProbeCopy() {
    if (dir_.empty()) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  enum class Result { Made, Denied, Unavailable };
  // Denied: the store or a journal cannot be read for lack of permission (errno in `err`).
  Result make(const fs::path& file, int& err) {
    std::uintmax_t total = 0;
    std::error_code ec;
    total = fs::file_size(file, ec);
    if (ec || total + journalBytes(file) > kMaxCopyBytes) return Result::Unavailable;
    std::string pattern = (fs::temp_directory_path(ec) / "laneshift-store-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) return Result::Unavailable;
    dir_ = pattern;
    copy_ = dir_ / file.filename();
    if ((err = copyFile(file, copy_)) != 0) return err == EACCES || err == EPERM ? Result::Denied : Result::Unavailable;
    for (const char* suffix : kJournals) {
      const fs::path from = withSuffix(file, suffix);
      if (!present(from)) continue;
      if ((err = copyFile(from, withSuffix(copy_, suffix))) != 0)
        return err == EACCES || err == EPERM ? Result::Denied : Result::Unavailable;
    }
    return Result::Made;
  }
  const fs::path& file() const { return copy_; }

 private:
  fs::path dir_;
  fs::path copy_;
};

// Why a good store could not be opened for writing where it lies.
enum class Blocked { ReadOnly, Busy, Unavailable, Damaged };

Blocked classifyWriteFailure(const fs::path& file, int rc) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (::access(file.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0) return Blocked::ReadOnly;
  switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return Blocked::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Blocked::Busy;
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
      return Blocked::Unavailable;
    default:
      // SQLITE_CORRUPT, SQLITE_NOTADB, a schema that does not take our statements
      // (SQLITE_ERROR), ...: the file itself is at fault.
      return Blocked::Damaged;
  }
}

const char* kindName(RecordKind kind) { return kind == RecordKind::Int ? "int" : "text"; }

constexpr std::string_view kCannotSave = "Progress can't be saved: ";

}  // namespace

// --- lifetime ---------------------------------------------------------------------------

SettingsStore SettingsStore::adopt(sqlite3* db, fs::path file) {
  SettingsStore store;
  store.db_ = db;
  store.file_ = std::move(file);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Records that cannot be read must not pass for no records: the game would add a run's
  // coins to a balance of 0 and write that over the real one.
  if (!store.prepareStatements() || !store.loadCache()) {
    engine::log("settings store " + (store.file_.empty() ? std::string("in memory") : shownPath(store.file_)) +
                " cannot be read (" + sqliteReason(db, sqlite3_errcode(db)) + "); it is left as it is");
    store.file_.clear();
    return SettingsStore();
  }
  // Replacing the default hook also switches SQLite's automatic checkpoints off.
  if (!store.file_.empty()) sqlite3_wal_hook(db, &SettingsStore::onWalCommit, &store);
  return store;
}

bool SettingsStore::loadCache() {
  cache_.clear();
  Statement st;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM records", -1, &st.s, nullptr);
  if (rc != SQLITE_OK) return false;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    Cached& c = cache_[columnText(st.s, 0)];
    if (columnText(st.s, 1) == kindName(RecordKind::Int)) {
      c.hasInt = true;
      c.intValue = sqlite3_column_int(st.s, 2);
    } else {
      c.hasText = true;
      c.textValue = columnText(st.s, 2);
    }
  }
  return rc == SQLITE_DONE;
}

SettingsStore SettingsStore::inMemory() {
  Connection c;
  std::string reason;
  int rc = 0;
  if (sqlite3_open_v2(":memory:", &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      !createSchema(c.db, reason, rc)) {
    engine::log("settings store: even a store in memory cannot be made; records are not kept");
    return SettingsStore();
  }
  return adopt(c.release(), {});
}

SettingsStore SettingsStore::copyToMemory(sqlite3* source) {
  SettingsStore copy = inMemory();
  Statement rows;
  if (source != nullptr &&
      sqlite3_prepare_v2(source, "SELECT key, kind, value FROM records", -1, &rows.s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(rows.s) == SQLITE_ROW) {
      const std::string key = columnText(rows.s, 0);
      if (columnText(rows.s, 1) == "int")
        copy.setInt(key, sqlite3_column_int(rows.s, 2));
      else
        copy.setText(key, columnText(rows.s, 2));
    }
  }
  copy.readOnlyCopy_ = true;
  return copy;
}

SettingsStore SettingsStore::open(const fs::path& file) {
  const std::string where = "settings store " + shownPath(file);
  const char* const inMemoryNote = "; records are kept in memory for this session";
  auto memoryOnly = [](std::string line, std::string problem) {
    engine::log(line);
    SettingsStore store = inMemory();
    store.raiseProblem(std::string(kCannotSave) + problem);
    return store;
  };
  // A store that opened but whose records cannot be read (logged by adopt).
  auto orMemory = [](SettingsStore store) {
    if (store.isValid()) return store;
    store = inMemory();
    store.raiseProblem(std::string(kCannotSave) + "the save file cannot be read");
    return store;
  };
  if (file.empty())
    return memoryOnly(std::string("settings store: no file given") + inMemoryNote, "there is no place to keep it");

  std::string blocked;
  const bool clear = clearSidecarObstacles(file, where, blocked);

  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  std::string badReason;
  // Set when a good store is found: the connection its records can be read from, should the
  // store turn out not to be writable where it lies.
  ProbeCopy probe;
  Connection reader;
  bool emptyStart = false;
  std::uintmax_t size = 0;

  if (status.type() == fs::file_type::not_found) {
    if (!presentSidecars(file).empty()) {
      badReason = "is missing but its journal files are there";
    } else {
      std::string reason = blocked;
      std::error_code dirError;
      if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), dirError);
      Connection c;
      int rc = 0;
      if (clear) c.db = openWritable(file, SQLITE_OPEN_CREATE, reason, rc);
      if (c.db != nullptr && configureFile(c.db, reason, rc) && createSchema(c.db, reason, rc))
        return orMemory(adopt(c.release(), file));
      if (dirError) reason = "its folder cannot be made: " + dirError.message();
      return memoryOnly(where + " cannot be created (" + reason + ")" + inMemoryNote,
                        "the save file cannot be created");
    }
  } else if (ec) {
    return memoryOnly(where + " cannot be looked at (" + ec.message() + ")" + inMemoryNote,
                      "the save file cannot be reached");
  } else if (status.type() == fs::file_type::directory) {
    badReason = "is a directory";
  } else if (status.type() != fs::file_type::regular) {
    badReason = "is not a regular file";
  } else if ((size = fs::file_size(file, ec)) == 0 && !ec) {
    // Nothing to judge: a file made and never written (or emptied). Journals beside it hold
    // bytes no store of ours can have written, and those are kept.
    if (journalBytes(file) > 0)
      badReason = "is empty but its journal files are not";
    else
      emptyStart = true;
  } else {
    int err = 0;
    const ProbeCopy::Result copied = probe.make(file, err);
    Inspection seen{Verdict::Bad, {}};
    if (copied == ProbeCopy::Result::Denied) {
      seen.reason = std::string("cannot be opened: ") + std::strerror(err);
    } else if (copied == ProbeCopy::Result::Made) {
      const int rc =
          sqlite3_open_v2(probe.file().c_str(), &reader.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
      if (rc == SQLITE_OK) {
        configureConnection(reader.db, kOpenBusyTimeoutMs);
        seen = inspect(reader.db);
      } else {
        seen.reason = "cannot be opened: " + sqliteReason(reader.db, rc);
      }
    } else {
      // No room for a copy: judged in place through a read-only connection.
      const int rc = sqlite3_open_v2(file.c_str(), &reader.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
      if (rc == SQLITE_OK) {
        configureConnection(reader.db, kOpenBusyTimeoutMs);
        seen = inspect(reader.db);
      } else {
        seen = {isBusy(rc) ? Verdict::Busy : Verdict::Bad, "cannot be opened: " + sqliteReason(reader.db, rc)};
      }
    }
    if (seen.verdict == Verdict::Busy)
      return memoryOnly(where + " is locked by another program" + inMemoryNote,
                        "another program is using the save file");
    if (seen.verdict == Verdict::Bad) {
      badReason = seen.reason;
      reader.reset();
    } else {
      emptyStart = seen.verdict == Verdict::Empty;
    }
  }

  if (badReason.empty()) {
    // A good store (or an empty file): opened where it lies, or kept readable in memory.
    std::string reason = blocked;
    int rc = SQLITE_CANTOPEN;
    bool fullDisk = false;
    {
      Connection c;
      if (clear) c.db = openWritable(file, 0, reason, rc);
      const bool opened =
          c.db != nullptr && configureFile(c.db, reason, rc) && (!emptyStart || createSchema(c.db, reason, rc));
      // SQLite reports a full disk met while making its shared-memory file as an I/O error.
      fullDisk = !opened && c.db != nullptr && sqlite3_system_errno(c.db) == ENOSPC;
      if (opened) {
        if (emptyStart)
          engine::log(where +
                      (size == 0 ? std::string(" was empty (0 bytes)") : std::string(" held no records table yet")) +
                      "; started a new store in it");
        return orMemory(adopt(c.release(), file));
      }
    }
    const Blocked why = clear ? classifyWriteFailure(file, rc) : Blocked::Unavailable;
    if (why == Blocked::Damaged) {
      badReason = "cannot be written (" + reason + ")";
      reader.reset();
    } else {
      // The store stays where it is, unchanged; the session starts from a copy of its records.
      std::string problem = "the save file cannot be written";
      if (why == Blocked::ReadOnly) {
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        problem =
            ::access(folder.c_str(), W_OK | X_OK) != 0 ? "the save folder is read-only" : "the save file is read-only";
      }
      if (why == Blocked::Busy) problem = "another program is using the save file";
      if ((rc & 0xff) == SQLITE_FULL || fullDisk) problem = "the disk is full";
      SettingsStore copy = copyToMemory(reader.db);
      engine::log(where + " cannot be written (" + reason +
                  "); its records are kept readable in memory for this session and changes are "
                  "not saved");
      copy.raiseProblem(std::string(kCannotSave) + problem);
      return copy;
    }
  }

  std::string line = where + " " + badReason;
  fs::path aside;
  std::string moveError;
  if (!moveAside(file, aside, moveError))
    return memoryOnly(line + "; could not set it aside (" + moveError + "), so it is left untouched" + inMemoryNote,
                      "the save file cannot be read");
  line += "; moved it to " + shownPath(aside);
  std::string reason;
  int rc = 0;
  Connection c;
  c.db = openWritable(file, SQLITE_OPEN_CREATE, reason, rc);
  SettingsStore store;
  if (c.db != nullptr && configureFile(c.db, reason, rc) && createSchema(c.db, reason, rc))
    store = adopt(c.release(), file);
  if (store.isValid()) {
    engine::log(line + "; started a new store");
    store.raiseProblem("Saved progress could not be read; it was kept aside and a new save was started");
  } else {
    engine::log(line + "; a new store cannot be created there (" + reason + ")" + inMemoryNote);
    store = inMemory();
    store.raiseProblem(std::string(kCannotSave) + "the save file cannot be created");
  }
  store.aside_ = aside;
  return store;
}

fs::path SettingsStore::defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "laneshift";
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0') {
    home = h;
  } else {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
      home = found->pw_dir;
  }
  if (home.empty()) return {};
  return fs::path(home) / ".local" / "share" / "laneshift";
}

SettingsStore::~SettingsStore() { close(); }

SettingsStore::SettingsStore(SettingsStore&& other) noexcept { *this = std::move(other); }

SettingsStore& SettingsStore::operator=(SettingsStore&& other) noexcept {
  if (this == &other) return *this;
  close();
  db_ = std::exchange(other.db_, nullptr);
  setInt_ = std::exchange(other.setInt_, nullptr);
  setText_ = std::exchange(other.setText_, nullptr);
  deleteAll_ = std::exchange(other.deleteAll_, nullptr);
  file_ = std::move(other.file_);
  other.file_.clear();
  aside_ = std::move(other.aside_);
  other.aside_.clear();
  observer_ = std::move(other.observer_);
  other.observer_ = nullptr;
  cache_ = std::move(other.cache_);
  other.cache_.clear();
  readOnlyCopy_ = std::exchange(other.readOnlyCopy_, false);
  failing_ = std::exchange(other.failing_, false);
  lostWrites_ = std::exchange(other.lostWrites_, 0);
  lostKeys_ = std::move(other.lostKeys_);
  other.lostKeys_.clear();
  problem_ = std::move(other.problem_);
  other.problem_.clear();
  problemRaised_ = std::exchange(other.problemRaised_, false);
  safetyCheckpointLogged_ = other.safetyCheckpointLogged_;
  // The hook carries the store's address.
  if (db_ != nullptr && !file_.empty()) sqlite3_wal_hook(db_, &SettingsStore::onWalCommit, this);
  return *this;
}

void SettingsStore::close() {
  if (failing_) endFailingStreak("the store closed");
  for (sqlite3_stmt** s : {&setInt_, &setText_, &deleteAll_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  // Closing the last connection checkpoints the log into the file and removes it.
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SettingsStore::prepareStatements() {
  struct Entry {
    sqlite3_stmt** target;
    const char* sql;
  };
  const Entry entries[] = {
      {&setInt_,
       "INSERT INTO records(key, kind, value) VALUES (?1, 'int', ?2) "
       "ON CONFLICT(key, kind) DO UPDATE SET value = excluded.value"},
      {&setText_,
       "INSERT INTO records(key, kind, value) VALUES (?1, 'text', ?2) "
       "ON CONFLICT(key, kind) DO UPDATE SET value = excluded.value"},
      {&deleteAll_, "DELETE FROM records"},
  };
  for (const Entry& e : entries)
    if (sqlite3_prepare_v3(db_, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.target, nullptr) != SQLITE_OK) return false;
  return true;
}

int SettingsStore::onWalCommit(void* self, sqlite3* db, const char* schema, int walPages) {
  if (walPages < kWalSafetyPages) return SQLITE_OK;
  auto* store = static_cast<SettingsStore*>(self);
  sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (!store->safetyCheckpointLogged_) {
    store->safetyCheckpointLogged_ = true;
    engine::log(store->where() + ": its write-ahead log reached " + std::to_string(walPages) +
                " pages without a checkpoint; folded it in during a write");
  }
  return SQLITE_OK;
}

// --- records ----------------------------------------------------------------------------

std::string SettingsStore::where() const {
  return "settings store " + (file_.empty() ? std::string("in memory") : shownPath(file_));
}

void SettingsStore::raiseProblem(std::string text) const {
  if (problemRaised_) return;
  problemRaised_ = true;
  problem_ = std::move(text);
}

std::string SettingsStore::takePlayerProblem() { return std::exchange(problem_, std::string()); }

void SettingsStore::noteFailure(std::string_view what, std::string_view key, int rc, Failed kind) const {
  if (kind == Failed::Write) {
    ++lostWrites_;
    // A handful of names is enough to say which progress is at stake.
    if (lostKeys_.size() < 6) lostKeys_.emplace(key);
  }
  if (failing_) return;
  failing_ = true;
  std::string line = where() + ": could not " + std::string(what);
  if (!key.empty()) line += " record \"" + engine::printable(key) + "\"";
  engine::log(line + ": " + sqliteReason(db_, rc));
  if (kind == Failed::Write) raiseProblem(std::string(kCannotSave) + sqlite3_errstr(rc));
}

void SettingsStore::endFailingStreak(std::string_view how) const {
  failing_ = false;
  if (lostWrites_ > 0) {
    std::string names;
    std::size_t listed = 0;
    for (const std::string& k : lostKeys_) {
      if (listed++ == 5) {
        names += ", ...";
        break;
      }
      names +=
          (names.empty() ? "\"" : ", \"") + (k.empty() ? std::string("(all records)") : engine::printable(k)) + "\"";
    }
    engine::log(where() + ": " + std::string(how) + "; " + std::to_string(lostWrites_) +
                (lostWrites_ == 1 ? " write" : " writes") + " did not reach the file before that (" + names +
                "): those records hold their older values there");
  }
  lostWrites_ = 0;
  lostKeys_.clear();
}

void SettingsStore::notify(const RecordWrite& write) const {
  if (observer_) observer_(write);
}

int SettingsStore::getInt(std::string_view key) const {
  if (db_ == nullptr) return 0;
  auto it = cache_.find(key);
  return it != cache_.end() && it->second.hasInt ? it->second.intValue : 0;
}

std::string SettingsStore::getText(std::string_view key) const {
  if (db_ == nullptr) return {};
  auto it = cache_.find(key);
  return it != cache_.end() && it->second.hasText ? it->second.textValue : std::string();
}

bool SettingsStore::hasKey(std::string_view key) const {
  if (db_ == nullptr) return false;
  auto it = cache_.find(key);
  return it != cache_.end() && (it->second.hasInt || it->second.hasText);
}

void SettingsStore::setInt(std::string_view key, int value) {
  if (setInt_ != nullptr) {
    bindText(setInt_, 1, key);
    sqlite3_bind_int(setInt_, 2, value);
    const int rc = sqlite3_step(setInt_);
    sqlite3_reset(setInt_);
    if (rc == SQLITE_DONE)
      noteSuccess();
    else
      noteFailure("write", key, rc, Failed::Write);
    // The session reads what the game wrote, even when the disk refused it (logged above).
    Cached& c = cacheEntry(key);
    c.hasInt = true;
    c.intValue = value;
  }
  notify({RecordWrite::Op::SetInt, key, value, {}});
}

void SettingsStore::setText(std::string_view key, std::string_view value) {
  if (setText_ != nullptr) {
    bindText(setText_, 1, key);
    bindText(setText_, 2, value);
    const int rc = sqlite3_step(setText_);
    sqlite3_reset(setText_);
    if (rc == SQLITE_DONE)
      noteSuccess();
    else
      noteFailure("write", key, rc, Failed::Write);
    Cached& c = cacheEntry(key);
    c.hasText = true;
    c.textValue.assign(value);
  }
  notify({RecordWrite::Op::SetText, key, 0, value});
}

void SettingsStore::deleteAll() {
  if (deleteAll_ != nullptr) {
    const int rc = sqlite3_step(deleteAll_);
    sqlite3_reset(deleteAll_);
    if (rc == SQLITE_DONE)
      noteSuccess();
    else
      noteFailure("delete the records", {}, rc, Failed::Write);
    cache_.clear();
  }
  notify({RecordWrite::Op::DeleteAll, {}, 0, {}});
}

std::vector<Record> SettingsStore::allRecords() const {
  std::vector<Record> out;
  if (db_ == nullptr) return out;
  Statement st;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM records ORDER BY key, kind", -1, &st.s, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      Record r;
      r.key = columnText(st.s, 0);
      r.kind = columnText(st.s, 1) == kindName(RecordKind::Int) ? RecordKind::Int : RecordKind::Text;
      if (r.kind == RecordKind::Int)
        r.intValue = sqlite3_column_int(st.s, 2);
      else
        r.textValue = columnText(st.s, 2);
      out.push_back(std::move(r));
    }
  }
  // Only a write that works again ends a failing streak: reads come from the file's pages.
  if (rc != SQLITE_DONE) noteFailure("list the records", {}, rc, Failed::Other);
  return out;
}

void SettingsStore::checkpoint() {
  if (db_ == nullptr || file_.empty()) return;
  const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK) noteFailure("checkpoint its log", {}, rc, Failed::Other);
}

}  // namespace platform
