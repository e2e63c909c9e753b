#include "platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "engine/app.h"
#include "engine/log.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Marks a file as ours in the SQLite header ("LNSH"); a database without it is not touched.
constexpr int kApplicationId = 0x4C4E5348;
constexpr int kFormatVersion = 1;
// Only another process on the same file makes SQLite wait; a short wait beats a lost write.
constexpr int kBusyTimeoutMs = 100;
// Checkpoints belong to the app (between scenes); this only bounds the log if it never does.
constexpr int kWalSafetyPages = 2000;
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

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

struct Statement {
  sqlite3_stmt* s = nullptr;
  ~Statement() { sqlite3_finalize(s); }
};

struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
  sqlite3* release() { return std::exchange(db, nullptr); }
};

bool isBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string sqliteReason(sqlite3* db, int rc) {
  std::string reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int sys = db != nullptr ? sqlite3_system_errno(db) : 0;
  const int primary = rc & 0xff;
  if (sys != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)) {
    reason += " (";
    reason += std::strerror(sys);
    reason += ")";
  }
  return reason;
}

// Binds a view without copying; SQLite would bind NULL for a null data pointer.
int bindText(sqlite3_stmt* s, int index, std::string_view text) {
  return sqlite3_bind_text64(s, index, text.data() != nullptr ? text.data() : "", text.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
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

enum class Verdict { Ours, Empty, Bad, Busy };
struct Inspection {
  Verdict verdict;
  std::string reason;  // for Bad
};

// Looks at an existing file through a read-only connection, so nothing is written into a
// file that turns out to be bad.
Inspection inspect(const fs::path& file) {
  Connection c;
  int rc = sqlite3_open_v2(file.c_str(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  auto failed = [&](int code, const char* what) -> Inspection {
    if (isBusy(code)) return {Verdict::Busy, {}};
    return {Verdict::Bad, std::string(what) + ": " + sqliteReason(c.db, code)};
  };
  if (rc != SQLITE_OK) return failed(rc, "cannot be opened");
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, kBusyTimeoutMs);

  std::string check;
  if ((rc = queryText(c.db, "PRAGMA quick_check(1)", check)) != SQLITE_OK)
    return failed(rc, "cannot be read");
  if (check != "ok") return {Verdict::Bad, "fails its integrity check: " + check};

  long long appId = 0;
  long long version = 0;
  long long objects = 0;
  if ((rc = queryInt(c.db, "PRAGMA application_id", appId)) != SQLITE_OK ||
      (rc = queryInt(c.db, "PRAGMA user_version", version)) != SQLITE_OK ||
      (rc = queryInt(c.db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK)
    return failed(rc, "cannot be read");
  if (appId == 0 && version == 0 && objects == 0) return {Verdict::Empty, {}};
  if (appId != kApplicationId)
    return {Verdict::Bad, "is an SQLite database that this program did not make"};
  if (version != kFormatVersion)
    return {Verdict::Bad, "has records format " + std::to_string(version) +
                              ", which this build does not read"};

  Statement rows;
  rc = sqlite3_prepare_v2(c.db, "SELECT typeof(key), kind, typeof(value), value FROM records",
                          -1, &rows.s, nullptr);
  if (rc != SQLITE_OK) return failed(rc, "has no readable records table");
  while ((rc = sqlite3_step(rows.s)) == SQLITE_ROW) {
    const std::string keyType = columnText(rows.s, 0);
    const std::string kind = columnText(rows.s, 1);
    const std::string valueType = columnText(rows.s, 2);
    const long long v = sqlite3_column_int64(rows.s, 3);
    const bool intOk = kind == "int" && valueType == "integer" && v >= -2147483648LL &&
                       v <= 2147483647LL;
    const bool textOk = kind == "text" && valueType == "text";
    if (keyType != "text" || !(intOk || textOk))
      return {Verdict::Bad, "holds a record this program does not write"};
  }
  if (rc != SQLITE_DONE) return failed(rc, "cannot be read");
  return {Verdict::Ours, {}};
}

bool exec(sqlite3* db, const char* sql, std::string& reason) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  reason = sqliteReason(db, rc);
  return false;
}

// Write-ahead log with NORMAL sync: a commit is one append to the log, durable against a
// crash of the process; only a power loss can take the last commits.
bool configureFile(sqlite3* db, std::string& reason) {
  std::string mode;
  const int rc = queryText(db, "PRAGMA journal_mode=WAL", mode);
  if (rc != SQLITE_OK) {
    reason = sqliteReason(db, rc);
    return false;
  }
  if (mode != "wal") {
    reason = "the write-ahead log cannot be used (journal mode " + mode + ")";
    return false;
  }
  return exec(db, "PRAGMA synchronous=NORMAL", reason);
}

bool createSchema(sqlite3* db, std::string& reason) {
  const std::string ids = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(kFormatVersion);
  if (exec(db, "BEGIN IMMEDIATE", reason) && exec(db, kCreateTable, reason) &&
      exec(db, ids.c_str(), reason) && exec(db, "COMMIT", reason))
    return true;
  std::string ignored;
  exec(db, "ROLLBACK", ignored);
  return false;
}

// Opens read-write without creating; flags a file we may read but not write.
sqlite3* openWritable(const fs::path& file, int extraFlags, std::string& reason) {
  Connection c;
  const int rc = sqlite3_open_v2(
      file.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | extraFlags, nullptr);
  if (rc != SQLITE_OK) {
    reason = sqliteReason(c.db, rc);
    return nullptr;
  }
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
  if (sqlite3_db_readonly(c.db, "main") == 1) {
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
    const fs::path candidate =
        withSuffix(file, n == 1 ? base : base + "-" + std::to_string(n));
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
        error = "moved it to " + candidate.string() + " but not its " + suffix +
                " file: " + std::strerror(err);
        return false;
      }
    }
    aside = candidate;
    return true;
  }
  error = "no free name beside it";
  return false;
}

const char* kindName(RecordKind kind) { return kind == RecordKind::Int ? "int" : "text"; }

}  // namespace

// --- lifetime ---------------------------------------------------------------------------

SettingsStore SettingsStore::adopt(sqlite3* db, fs::path file) {
  SettingsStore store;
  store.db_ = db;
  store.file_ = std::move(file);
  if (!store.prepareStatements()) {
    engine::log("settings store " + store.file_.string() +
                ": preparing its statements failed: " + sqlite3_errmsg(db));
    return SettingsStore();
  }
  // Replacing the default hook also switches SQLite's automatic checkpoints off.
  if (!store.file_.empty()) sqlite3_wal_hook(db, &SettingsStore::onWalCommit, &store);
  store.loadCache();
  return store;
}

void SettingsStore::loadCache() {
  cache_.clear();
  for (Record& r : allRecords()) {
    Cached& c = cache_[r.key];
    if (r.kind == RecordKind::Int) {
      c.hasInt = true;
      c.intValue = r.intValue;
    } else {
      c.hasText = true;
      c.textValue = std::move(r.textValue);
    }
  }
}

SettingsStore SettingsStore::inMemory() {
  Connection c;
  std::string reason;
  if (sqlite3_open_v2(":memory:", &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      !createSchema(c.db, reason)) {
    engine::log("settings store: even a store in memory cannot be made; records are not kept");
    return SettingsStore();
  }
  return adopt(c.release(), {});
}

SettingsStore SettingsStore::open(const fs::path& file) {
  const std::string where = "settings store " + file.string();
  const char* const inMemoryNote = "; records are kept in memory for this session";
  if (file.empty()) {
    engine::log(std::string("settings store: no file given") + inMemoryNote);
    return inMemory();
  }

  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  std::string badReason;
  if (status.type() == fs::file_type::not_found) {
    if (presentSidecars(file).empty()) {
      std::string reason;
      std::error_code dirError;
      if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), dirError);
      Connection c;
      c.db = openWritable(file, SQLITE_OPEN_CREATE, reason);
      if (c.db != nullptr && configureFile(c.db, reason) && createSchema(c.db, reason))
        return adopt(c.release(), file);
      if (dirError) reason = "its folder cannot be made: " + dirError.message();
      engine::log(where + " cannot be created (" + reason + ")" + inMemoryNote);
      return inMemory();
    }
    badReason = "is missing but its journal files are there";
  } else if (ec) {
    engine::log(where + " cannot be looked at (" + ec.message() + ")" + inMemoryNote);
    return inMemory();
  } else if (status.type() == fs::file_type::directory) {
    badReason = "is a directory";
  } else if (status.type() != fs::file_type::regular) {
    badReason = "is not a regular file";
  } else {
    const Inspection seen = inspect(file);
    if (seen.verdict == Verdict::Busy) {
      engine::log(where + " is locked by another program" + inMemoryNote);
      return inMemory();
    }
    if (seen.verdict == Verdict::Bad) {
      badReason = seen.reason;
    } else {
      std::string reason;
      Connection c;
      c.db = openWritable(file, 0, reason);
      if (c.db != nullptr && configureFile(c.db, reason) &&
          (seen.verdict == Verdict::Ours || createSchema(c.db, reason)))
        return adopt(c.release(), file);
      // Readable but not writable: a good store, so it stays where it is, unchanged; the
      // session starts from a copy of its records.
      SettingsStore copy = inMemory();
      Connection reader;
      Statement rows;
      if (sqlite3_open_v2(file.c_str(), &reader.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                          nullptr) == SQLITE_OK &&
          sqlite3_prepare_v2(reader.db, "SELECT key, kind, value FROM records", -1, &rows.s,
                             nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows.s) == SQLITE_ROW) {
          const std::string key = columnText(rows.s, 0);
          if (columnText(rows.s, 1) == "int")
            copy.setInt(key, sqlite3_column_int(rows.s, 2));
          else
            copy.setText(key, columnText(rows.s, 2));
        }
      }
      engine::log(where + " cannot be written (" + reason +
                  "); it is left as it is and changes are kept in memory for this session");
      return copy;
    }
  }

  std::string line = where + " " + badReason;
  fs::path aside;
  std::string moveError;
  if (!moveAside(file, aside, moveError)) {
    engine::log(line + "; could not set it aside (" + moveError + "), so it is left untouched" +
                inMemoryNote);
    return inMemory();
  }
  line += "; moved it to " + aside.string();
  std::string reason;
  Connection c;
  c.db = openWritable(file, SQLITE_OPEN_CREATE, reason);
  SettingsStore store;
  if (c.db != nullptr && configureFile(c.db, reason) && createSchema(c.db, reason))
    store = adopt(c.release(), file);
  if (store.isValid()) {
    engine::log(line + "; started a new store");
  } else {
    engine::log(line + "; a new store cannot be created there (" + reason + ")" + inMemoryNote);
    store = inMemory();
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
  failing_ = other.failing_;
  safetyCheckpointLogged_ = other.safetyCheckpointLogged_;
  // The hook carries the store's address.
  if (db_ != nullptr && !file_.empty()) sqlite3_wal_hook(db_, &SettingsStore::onWalCommit, this);
  return *this;
}

void SettingsStore::close() {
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
    if (sqlite3_prepare_v3(db_, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.target, nullptr) !=
        SQLITE_OK)
      return false;
  return true;
}

int SettingsStore::onWalCommit(void* self, sqlite3* db, const char* schema, int walPages) {
  if (walPages < kWalSafetyPages) return SQLITE_OK;
  auto* store = static_cast<SettingsStore*>(self);
  sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (!store->safetyCheckpointLogged_) {
    store->safetyCheckpointLogged_ = true;
    engine::log("settings store " + store->file_.string() + ": its write-ahead log reached " +
                std::to_string(walPages) +
                " pages without a checkpoint; folded it in during a write");
  }
  return SQLITE_OK;
}

SettingsStore* SettingsStore::current() {
  engine::App* app = engine::App::currentOrNull();
  return app ? app->services().find<SettingsStore>() : nullptr;
}

// --- records ----------------------------------------------------------------------------

void SettingsStore::noteFailure(std::string_view what, std::string_view key, int rc) const {
  if (failing_) return;
  failing_ = true;
  std::string line = "settings store " + (file_.empty() ? std::string("in memory") : file_.string());
  line += ": could not " + std::string(what);
  if (!key.empty()) line += " record \"" + std::string(key) + "\"";
  engine::log(line + ": " + sqliteReason(db_, rc));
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
      noteFailure("write", key, rc);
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
      noteFailure("write", key, rc);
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
      noteFailure("delete the records", {}, rc);
    cache_.clear();
  }
  notify({RecordWrite::Op::DeleteAll, {}, 0, {}});
}

std::vector<Record> SettingsStore::allRecords() const {
  std::vector<Record> out;
  if (db_ == nullptr) return out;
  Statement st;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM records ORDER BY key, kind", -1,
                              &st.s, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      Record r;
      r.key = columnText(st.s, 0);
      r.kind = columnText(st.s, 1) == kindName(RecordKind::Int) ? RecordKind::Int
                                                                 : RecordKind::Text;
      if (r.kind == RecordKind::Int)
        r.intValue = sqlite3_column_int(st.s, 2);
      else
        r.textValue = columnText(st.s, 2);
      out.push_back(std::move(r));
    }
  }
  if (rc == SQLITE_DONE)
    noteSuccess();
  else
    noteFailure("list the records", {}, rc);
  return out;
}

void SettingsStore::checkpoint() {
  if (db_ == nullptr || file_.empty()) return;
  const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc == SQLITE_OK)
    noteSuccess();
  else
    noteFailure("checkpoint its log", {}, rc);
}

}  // namespace platform
