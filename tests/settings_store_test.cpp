/*
 * Checks that the SQLite-backed settings store keeps what it was given through reopening, killed
 * writers, damaged files, missing permissions and failing writes. Tests typically build a state on
 * disk with the helpers, open the store on it, and then compare records, log lines, the message
 * for the player and the bytes left in the folder. Stores are closed by leaving their scope, and
 * that closing matters, because it folds the write-ahead log into the file and reports writes that
 * were lost. Work that must die, lose privileges or change process limits runs in a forked child,
 * which answers through a pipe or its exit status since its assertions would not reach the test
 * runner. The log sink is global, so captures are set up before the store they watch and outlive
 * it.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;
using platform::Record;
using platform::RecordKind;
using platform::RecordWrite;
using platform::SettingsStore;

// A world-traversable scratch folder, so a child running as "nobody" can reach into it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name into this buffer, so it has to be a writable array and not a
    // string literal. The folder is created for its owner alone, hence the chmod below.
    char pattern[] = "/tmp/laneshift-store-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
    ::chmod(made, 0755);
  }
  ~TempDir() {
    // Give folders their write bit back first: a test may have closed one.
    std::error_code ec;
    // Links are left out because chmod follows them and would change a folder outside this one.
    // Errors go into ec, since an exception from a destructor would end the program.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    fs::remove_all(path_, ec);
  }
  // The destructor deletes the folder, so a copy would remove it while the other object still used
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Collects log lines while it lives. Declared before a store, it is destroyed after it and so also
// catches what the store logs on closing.
class LogCapture {
 public:
  LogCapture() {
    engine::setLogToStderr(false);
    // The sink holds this object's address. That is why copying is disabled and why the destructor
    // takes the sink away before the lines are destroyed.
    engine::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() {
    engine::setLogSink({});
    engine::setLogToStderr(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines;
};

// A file that cannot be opened gives an empty string, just like an empty file, so a caller that
// cares about the difference must check for existence too.
std::string readBytes(const fs::path& p) {
  std::string bytes;
  if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every regular file under `root` (recursively), relative path -> bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Only regular files get an entry; an empty folder leaves no trace in the map. A folder that has
  // to be seen in a comparison therefore needs a file in it, such as the "inside" files below.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = readBytes(e.path());
  return out;
}

// The same size and seed give the same bytes on every call, so a test can produce the expected
// content again and need not keep it. Unsigned arithmetic wraps by definition, and the shift
// avoids the lowest bits of this kind of generator, which repeat after a short period.
std::string garbage(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned x = seed;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

// Later checks rely on these values: record i holds 200 copies of the letter at i % 26, so key1 is
// all 'b' and key49, with 49 % 26 = 23, is all 'x'. The coin record is 1234.
void fillStore(SettingsStore& store, int records) {
  for (int i = 0; i < records; ++i)
    store.setText("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
  store.setInt("Orvik_TotalCoins", 1234);
}

// A store with a few records, closed (so its log is folded into the file).
void makeStore(const fs::path& file, int records) {
  SettingsStore store = SettingsStore::open(file);
  fillStore(store, records);
}

// Uses SQLite directly to build files that the store itself would not write. SQLite creates the
// file if it is absent and otherwise changes the one that is there, so this can also alter a store
// made by makeStore.
void makeRawDatabase(const fs::path& file, const std::vector<const char*>& statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  for (const char* sql : statements) ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

// A store whose writer was killed in the middle of its work: committed records sit only in
// its -wal (never folded into the file), as after a crash.
void makeKilledStore(const fs::path& file, int records) {
  // The writer has to be a separate process, because SIGKILL ends it without running the store's
  // destructor, and that destructor is what would fold the log into the file.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::setLogToStderr(false);
    SettingsStore store = SettingsStore::open(file);
    fillStore(store, records);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that had exited by itself might have closed its store, and then there would be no
  // crash to recover from.
  ASSERT_TRUE(WIFSIGNALED(status));
  // Using += on a copy of the path appends to the file name and gives "settings.sqlite3-wal"; the
  // / operator would name something inside it.
  ASSERT_TRUE(fs::exists(fs::path(file) += "-wal"));
}

// A store in the old rollback-journal mode killed inside a transaction that had already
// written some pages into the file: a hot -journal that SQLite must replay before the file
// can be read.
void makeHotJournal(const fs::path& file) {
  makeStore(file, 3);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    // The child reports a failed step through its exit code, 3 to 5, which the parent shows as
    // part of the status.
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) ::_exit(3);
    // Leaving write-ahead mode makes SQLite save old pages in a -journal file and change the main
    // file directly. With a cache of two pages it must write changed pages out before the
    // transaction ends, and that half-done state is what this helper needs.
    for (const char* sql : {"PRAGMA journal_mode=DELETE", "PRAGMA cache_size=2", "BEGIN",
                            "UPDATE records SET value = 'changed' WHERE kind = 'text'"})
      if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(4);
    // 400 rows of more than 300 bytes are over 120000 bytes, far more than two cached pages can
    // hold. No COMMIT follows, so replaying the journal has to undo these rows and the update
    // before them.
    for (int i = 0; i < 400; ++i) {
      const std::string sql =
          "INSERT INTO records VALUES ('x" + std::to_string(i) + "', 'text', '" + std::string(300, 'x') + "')";
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(5);
    }
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  // An empty journal would leave nothing to replay, and the test built on this would pass without
  // testing recovery.
  ASSERT_GT(fs::file_size(fs::path(file) += "-journal"), 0u);
}

// Line breaks count as control characters here, and so do tabs. The cast matters where char is
// signed: a UTF-8 byte would be negative there and wrongly fall below 0x20.
bool oneLine(const std::string& line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

bool sameRecord(const Record& a, const Record& b) {
  // Both value fields are compared whatever the kind, so an int record must also have an empty
  // text, and a text record the number 0.
  return a.key == b.key && a.kind == b.kind && a.intValue == b.intValue && a.textValue == b.textValue;
}

// Gives one record per line, such as "mixed:int:7", for failure messages.
std::string describe(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records)
    out += r.key + (r.kind == RecordKind::Int ? ":int:" + std::to_string(r.intValue) : ":text:" + r.textValue) + "\n";
  return out;
}

// --- persistence --------------------------------------------------------------------------

TEST(SettingsStore, KeepsBothSlotsOfEveryKeyAcrossReopening) {
  TempDir dir;
  // The folder "nested" does not exist yet, so opening the store has to create it.
  const fs::path file = dir.path() / "nested" / "settings.sqlite3";
  // This key would end a quoted literal and add a statement of its own if it were pasted into SQL
  // text; it has to come back as an ordinary key.
  const std::string hostile = "k'); DROP TABLE records; --";
  LogCapture log;
  {
    // The store lives in its own block so that it is closed before the next open, which then has
    // to find everything in the file and not in memory.
    SettingsStore store = SettingsStore::open(file);
    ASSERT_TRUE(store.isValid());
    EXPECT_FALSE(store.isInMemory());
    store.setInt("Orvik_TotalCoins", 12);
    store.setText("NO", "YES");
    store.setInt("mixed", 7);
    store.setText("mixed", "seven");
    // Each slot is written twice. The later value replaces the earlier one within its slot and
    // leaves the other slot of the same key alone.
    store.setInt("over", 1);
    store.setInt("over", -5);
    store.setText("over", "first");
    store.setText("over", "second");
    store.setInt("max", INT_MAX);
    store.setInt("min", INT_MIN);
    store.setText("empty", "");
    // A default string_view has a null data pointer. It has to be stored as an empty text, because
    // a database NULL or a skipped write would make the record differ from the one expected below.
    store.setText("null view", std::string_view());
    store.setInt("", 3);
    store.setText(hostile, "v'\"");
    store.setText(
        "\xC3\x9C"
        "nicode",
        "\xE2\x9C\x93 \xE6\x97\xA5");
  }
  SettingsStore store = SettingsStore::open(file);
  // The order is part of the check: keys ascend by their bytes, so the empty key is first,
  // capitals come before small letters and the key starting with 0xC3 is last. Where a key has
  // both slots, the int comes before the text.
  const std::vector<Record> expected = {
      {"", RecordKind::Int, 3, ""},
      {"NO", RecordKind::Text, 0, "YES"},
      {"Orvik_TotalCoins", RecordKind::Int, 12, ""},
      {"empty", RecordKind::Text, 0, ""},
      {hostile, RecordKind::Text, 0, "v'\""},
      {"max", RecordKind::Int, INT_MAX, ""},
      {"min", RecordKind::Int, INT_MIN, ""},
      {"mixed", RecordKind::Int, 7, ""},
      {"mixed", RecordKind::Text, 0, "seven"},
      {"null view", RecordKind::Text, 0, ""},
      {"over", RecordKind::Int, -5, ""},
      {"over", RecordKind::Text, 0, "second"},
      {"\xC3\x9C"
       "nicode",
       RecordKind::Text, 0, "\xE2\x9C\x93 \xE6\x97\xA5"},
  };
  const std::vector<Record> actual = store.allRecords();
  ASSERT_EQ(actual.size(), expected.size()) << describe(actual);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(sameRecord(actual[i], expected[i])) << "at " << i << ":\n" << describe(actual);

  EXPECT_EQ(store.getInt("mixed"), 7);
  EXPECT_EQ(store.getText("mixed"), "seven");
  EXPECT_EQ(store.getInt("max"), INT_MAX);
  EXPECT_EQ(store.getText(hostile), "v'\"");
  EXPECT_TRUE(store.hasKey("empty"));
  EXPECT_TRUE(store.hasKey(""));
  // Absent keys and absent slots of present keys.
  EXPECT_EQ(store.getInt("absent"), 0);
  EXPECT_EQ(store.getText("absent"), "");
  EXPECT_FALSE(store.hasKey("absent"));
  // A key present in one slot gives the default from the other, 0 or an empty text; it is neither
  // an error nor a conversion.
  EXPECT_EQ(store.getText("Orvik_TotalCoins"), "");
  EXPECT_EQ(store.getInt("NO"), 0);
  EXPECT_TRUE(store.asidePath().empty());
  // The part after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(SettingsStore, DeleteAllEmptiesTheStoreForGood) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  {
    SettingsStore store = SettingsStore::open(file);
    store.setInt("a", 1);
    store.setText("a", "x");
    store.setText("logo", "Start");
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("a"));
    // Written after the wipe to show that the store still takes records and that deleteAll removes
    // only what was there before. The reopened store must hold this record alone.
    store.setInt("after", 2);
  }
  SettingsStore store = SettingsStore::open(file);
  const std::vector<Record> all = store.allRecords();
  ASSERT_EQ(all.size(), 1u) << describe(all);
  EXPECT_EQ(all[0].key, "after");
  EXPECT_EQ(store.getText("logo"), "");
}

// Writes stay in the log until checkpoint(): SQLite's own checkpoints (every 1000 pages by
// default) would stall a frame for milliseconds. Only a log the app never folds in, far
// beyond what a session writes, is folded in by the store itself, with one log line.
TEST(SettingsStore, TheLogIsFoldedInByCheckpointOrWhenItGrowsHuge) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  int copies = 0;
  // Copies the main file without its log and counts the records in the copy, which gives the
  // number already folded in. Each call uses a new folder, so no log from an earlier copy can lie
  // beside the new one.
  auto recordsInMainFileAlone = [&] {
    const fs::path copyDir = dir.path() / ("copy" + std::to_string(++copies));
    fs::create_directory(copyDir);
    fs::copy_file(file, copyDir / "settings.sqlite3");
    SettingsStore copy = SettingsStore::open(copyDir / "settings.sqlite3");
    return copy.allRecords().size();
  };
  LogCapture log;
  SettingsStore store = SettingsStore::open(file);
  int written = 0;
  // The counter lives outside the lambda, so the argument is a running total: 1200 and then 5200
  // means 4000 further writes.
  auto writeUpTo = [&](int count) {
    for (; written < count; ++written) store.setInt("k" + std::to_string(written), written);
  };
  // Only the store under test counts; a copy opened alone may log its own fresh start.
  auto linesAboutTheStore = [&] {
    return std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& l) {
      return l.rfind("settings store " + file.string() + ":", 0) == 0;
    });
  };
  writeUpTo(1200);  // about 1300 pages of log
  // The log has already passed SQLite's default threshold here, so a count of 0 shows that the
  // automatic checkpoint is off.
  EXPECT_EQ(recordsInMainFileAlone(), 0u);
  store.checkpoint();
  EXPECT_EQ(recordsInMainFileAlone(), 1200u);
  EXPECT_EQ(linesAboutTheStore(), 0);

  writeUpTo(1200 + 4000);
  // No checkpoint() was called since the count was 1200, so a larger number means the store folded
  // the log in by itself. The exact amount depends on when that happened and is left open.
  EXPECT_GT(recordsInMainFileAlone(), 1200u);
  EXPECT_EQ(linesAboutTheStore(), 1) << "one notice, however often it happens";
  // Where a record lies, in the log or in the main file, must make no difference to reading it
  // through the store.
  EXPECT_EQ(store.allRecords().size(), static_cast<std::size_t>(written));
}

// An empty file is a store that was made and never written: it becomes the store, and the
// fresh start is said once, so a player who finds no progress can see why.
TEST(SettingsStore, EmptyFileBecomesTheStoreWithOneLine) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  writeBytes(file, "");
  LogCapture log;
  {
    SettingsStore store = SettingsStore::open(file);
    EXPECT_FALSE(store.isInMemory());
    EXPECT_TRUE(store.asidePath().empty());
    store.setInt("k", 5);
  }
  // Counted after the store has closed, so neither the write nor the closing may add a line.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("was empty (0 bytes); started a new store"), std::string::npos) << log.lines[0];
  SettingsStore store = SettingsStore::open(file);
  EXPECT_EQ(store.getInt("k"), 5);
  // The second opening finds a proper store and stays silent; the notice belongs to the empty file
  // alone.
  EXPECT_EQ(log.lines.size(), 1u);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("unreadable"), std::string::npos) << e.path();
}

// --- kill -9 --------------------------------------------------------------------------------

TEST(SettingsStore, KeepsEveryAcknowledgedWriteWhenTheProcessIsKilled) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  // The child sends number i only after both writes for i have returned. Whatever arrives here is
  // therefore a promise by the store that the record will survive.
  int acks[2];
  ASSERT_EQ(::pipe(acks), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(acks[0]);
    engine::setLogToStderr(false);
    SettingsStore store = SettingsStore::open(file);
    for (int i = 0; i < 1000000; ++i) {
      const std::string key = "k" + std::to_string(i);
      store.setInt(key, i);
      store.setText(key, std::to_string(i * 3));
      // An int is far smaller than the size up to which pipe writes are atomic, so the parent
      // reads whole numbers even if the child is killed while sending.
      if (::write(acks[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(3);
    }
    ::_exit(2);  // not killed in time: the parent reports it
  }
  ::close(acks[1]);
  // The first loop waits until record 400 is acknowledged, so the kill lands in the middle of
  // steady writing. As the parent has closed its own writing end, the second loop gets an end of
  // file once the child is dead and its last numbers are read.
  int last = -1;
  int value = 0;
  while (last < 400 && ::read(acks[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) last = value;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Acks already in the pipe were sent after their setters returned: they count too.
  while (::read(acks[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) last = value;
  ::close(acks[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
  ASSERT_GE(last, 400);

  LogCapture log;
  SettingsStore store = SettingsStore::open(file);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_FALSE(store.isInMemory());
  int missing = 0;
  // The range ends at the last acknowledged number. The child may have stored one more record
  // without reporting it, and such a record may be there or not.
  for (int i = 0; i <= last; ++i) {
    const std::string key = "k" + std::to_string(i);
    if (store.getInt(key) != i || store.getText(key) != std::to_string(i * 3)) ++missing;
  }
  EXPECT_EQ(missing, 0) << "of " << last + 1 << " acknowledged records";
}

// --- bad stores -----------------------------------------------------------------------------

struct BadCase {
  const char* name;
  // Receives the path where the store will be opened and leaves something unusable there or at one
  // of its journal names.
  std::function<void(const fs::path& file)> prepare;
};

// The test framework finds this overload through the argument's type and prints the case name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class SettingsStoreBad : public testing::TestWithParam<BadCase> {};

TEST_P(SettingsStoreBad, IsSetAsideUntouchedAndANewStoreStarts) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  GetParam().prepare(file);
  // Taken after the damage is prepared and before the store is opened, so it records what must be
  // preserved. An empty snapshot would make the comparison further down pass without comparing
  // anything.
  const std::map<std::string, std::string> before = snapshot(dir.path());
  ASSERT_FALSE(before.empty());

  fs::path aside;
  {
    LogCapture log;
    SettingsStore store = SettingsStore::open(file);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(oneLine(log.lines[0])) << log.lines[0];
    EXPECT_EQ(store.takePlayerProblem(),
              "Saved progress could not be read; it was kept aside and a new save was started");
    // Taking the message also clears it, so a screen that asks again does not show it twice.
    EXPECT_EQ(store.takePlayerProblem(), "") << "said once";
    aside = store.asidePath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.parent_path(), dir.path());
    EXPECT_EQ(aside.filename().string().rfind("settings.sqlite3.unreadable-", 0), 0u) << aside;
    EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(aside.string()), std::string::npos) << log.lines[0];
    EXPECT_FALSE(store.isInMemory());
    // The new store has the original name and the old content is what moves, so the next start
    // finds the new store at the usual path.
    EXPECT_EQ(store.file(), file);
    EXPECT_TRUE(store.allRecords().empty()) << describe(store.allRecords());
    store.setInt("fresh", 1);
    store.setText("fresh", "yes");
  }
  // Whatever lay at the store's names now lies, byte for byte, at the aside names.
  const std::string original = file.filename().string();
  const std::string moved = aside.filename().string();
  const std::map<std::string, std::string> after = snapshot(dir.path());
  for (const auto& [name, bytes] : before) {
    // The tail after the store's 16-character name is carried over: "settings.sqlite3-wal" must
    // now be the aside name plus "-wal", and "settings.sqlite3/inside" the aside name plus
    // "/inside". Keeping the tails means a journal still belongs to its file after the move.
    const std::string target = moved + name.substr(original.size());
    auto it = after.find(target);
    ASSERT_NE(it, after.end()) << name << " was not kept as " << target;
    EXPECT_EQ(it->second, bytes) << name << " changed";
  }
  // The new store is a good one: it reopens silently with just what was written to it.
  LogCapture log;
  SettingsStore reopened = SettingsStore::open(file);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  const std::vector<Record> all = reopened.allRecords();
  // The two records are the int and the text slot of "fresh"; anything more would have leaked in
  // from the bad store.
  ASSERT_EQ(all.size(), 2u) << describe(all);
  EXPECT_EQ(reopened.getInt("fresh"), 1);
  EXPECT_EQ(reopened.getText("fresh"), "yes");
}

INSTANTIATE_TEST_SUITE_P(
    SettingsStoreCases, SettingsStoreBad,
    testing::Values(BadCase{"Garbage",
                            [](const fs::path& f) {
                              writeBytes(f, garbage(5000, 1));
                              writeBytes(fs::path(f) += "-wal", garbage(3000, 2));
                            }},
                    BadCase{"Truncated",
                            [](const fs::path& f) {
                              makeStore(f, 300);
                              // SQLite keeps its header at the start of the file, so the half that
                              // remains still looks like a database; the loss shows only when the
                              // missing pages are needed.
                              fs::resize_file(f, fs::file_size(f) / 2);
                            }},
                    BadCase{"Directory",
                            [](const fs::path& f) {
                              fs::create_directory(f);
                              writeBytes(f / "inside", "keep me");
                            }},
                    BadCase{
                        "OtherProgramsDatabase",
                        [](const fs::path& f) {
                          // A healthy database that belongs to some other program. Nothing in it
                          // is damaged, yet adding tables to it would change someone else's data.
                          makeRawDatabase(f, {"CREATE TABLE people(name TEXT)", "INSERT INTO people VALUES ('ada')"});
                        }},
                    BadCase{"OurIdButUnknownFormat",
                            [](const fs::path& f) {
                              // The id alone is not enough. A format number that the store does
                              // not know has to be kept and not read on a guess.
                              makeRawDatabase(f, {"PRAGMA application_id=1280201544", "PRAGMA user_version=9",
                                                  "CREATE TABLE records(key, kind, value)"});
                            }},
                    BadCase{"RecordsTableWithForeignRows",
                            [](const fs::path& f) {
                              makeStore(f, 1);
                              makeRawDatabase(f, {"PRAGMA ignore_check_constraints=ON",
                                                  "INSERT INTO records VALUES ('x', 'int', 'not a number')"});
                            }},
                    BadCase{"JournalWithoutItsFile",
                            [](const fs::path& f) { writeBytes(fs::path(f) += "-wal", garbage(3000, 3)); }},
                    BadCase{"EmptyFileWithAJournal",
                            [](const fs::path& f) {
                              // An empty file on its own simply becomes the store. With bytes in a
                              // journal beside it there is something that could be lost, so both
                              // are moved.
                              writeBytes(f, "");
                              writeBytes(fs::path(f) += "-wal", garbage(3000, 4));
                            }},
                    // Damage that only the integrity check sees; its report spans lines and names pages.
                    BadCase{"DamagedPage",
                            [](const fs::path& f) {
                              makeStore(f, 300);
                              std::string bytes = readBytes(f);
                              // With pages of 4096 bytes the fourth page starts at byte 12288. The
                              // loop overwrites the 32 bytes from 12296 to 12327, just behind the
                              // 8-byte header of a leaf page, where SQLite keeps the offsets of
                              // its cells. The file header and the file size stay correct.
                              for (std::size_t i = 3 * 4096 + 8; i < 3 * 4096 + 40; ++i) bytes[i] = '\xff';
                              writeBytes(f, bytes);
                            }},
                    // Schemas that carry our mark but that this program did not make: each used to open,
                    // fail at its first write and send every later session to memory.
                    BadCase{"MalformedSchema",
                            [](const fs::path& f) {
                              makeStore(f, 1);
                              // This switch lets ordinary statements write to the schema table.
                              // The inserted CREATE TABLE text is incomplete, so SQLite cannot
                              // parse the schema when the file is next used.
                              makeRawDatabase(f, {"PRAGMA writable_schema=ON",
                                                  "INSERT INTO sqlite_schema VALUES ('table', 'x', 'x', 0, "
                                                  "'CREATE TABLE x(\n')"});
                            }},
                    BadCase{"RecordsTableOfAnotherShape",
                            [](const fs::path& f) {
                              // Id and version pass here, and the row looks like real data; only
                              // the declaration of the table differs, so the check has to cover
                              // the table's shape too.
                              makeRawDatabase(f, {"PRAGMA application_id=1280201544", "PRAGMA user_version=1",
                                                  "CREATE TABLE records(key TEXT, kind TEXT, value)",
                                                  "INSERT INTO records VALUES ('Orvik_TotalCoins', 'int', 5)"});
                            }},
                    BadCase{"OurSchemaWithATrigger",
                            [](const fs::path& f) {
                              // Starts from a good store and adds a table and a trigger. A trigger
                              // would run foreign statements with every insert, so additions to
                              // the schema count as foreign even where the records table is
                              // unchanged.
                              makeStore(f, 1);
                              makeRawDatabase(f, {"CREATE TABLE log(x)",
                                                  "CREATE TRIGGER t AFTER INSERT ON records BEGIN "
                                                  "INSERT INTO log VALUES (new.key); END"});
                            }}),
    [](const testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// --- journals left by a crash and things in their way ------------------------------------------

// A crash leaves committed records in a journal beside a good store. SQLite replays it when the
// store is opened for writing; judging the store before that (through a read-only look that
// cannot replay it) would take a good store for a bad one and set it aside.
TEST(SettingsStore, AJournalLeftByACrashIsReplayedNotTakenForDamage) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    // Called twice: on the store as it was recovered, and again after a clean close and reopen, so
    // a recovery that existed only in memory would be caught.
    std::function<void(const SettingsStore&)> expect;
  };
  const Case cases[] = {
      {"killed writer, -wal and -shm left", [](const fs::path& f) { makeKilledStore(f, 50); },
       [](const SettingsStore& s) {
         EXPECT_EQ(s.getText("key49"), std::string(200, 'x'));
         EXPECT_EQ(s.getInt("Orvik_TotalCoins"), 1234);
       }},
      {"killed writer, -wal alone",
       [](const fs::path& f) {
         makeKilledStore(f, 50);
         // The -shm file is only an index into the -wal. SQLite builds it again from the log, so
         // removing it must cost no records.
         fs::remove(fs::path(f) += "-shm");
       },
       [](const SettingsStore& s) { EXPECT_EQ(s.getInt("Orvik_TotalCoins"), 1234); }},
      {"hot rollback journal", [](const fs::path& f) { makeHotJournal(f); },
       [](const SettingsStore& s) {
         // The killed transaction had set every text to 'changed' and added the x rows. Replaying
         // the journal has to bring back the 200 letters of key1 and remove x0.
         EXPECT_EQ(s.getText("key1"), std::string(200, 'b')) << "the transaction is undone";
         EXPECT_FALSE(s.hasKey("x0"));
         EXPECT_EQ(s.getInt("Orvik_TotalCoins"), 1234);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / "settings.sqlite3";
    c.prepare(file);
    LogCapture log;
    {
      SettingsStore store = SettingsStore::open(file);
      EXPECT_TRUE(log.lines.empty()) << log.lines.front();
      EXPECT_FALSE(store.isInMemory());
      EXPECT_TRUE(store.asidePath().empty());
      c.expect(store);
      // A recovered store must also take new writes and not merely be readable.
      store.setInt("after", 1);
    }
    SettingsStore reopened = SettingsStore::open(file);
    c.expect(reopened);
    EXPECT_EQ(reopened.getInt("after"), 1);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().find("unreadable"), std::string::npos) << e.path();
  }
}

// A folder at a journal's name says nothing about the store beside it: the folder is moved
// aside whole, the store is used as it is.
TEST(SettingsStore, AFolderNamedLikeAJournalIsMovedAsideAndTheStoreKept) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(suffix);
    TempDir dir;
    const fs::path file = dir.path() / "settings.sqlite3";
    // The store is closed here, so its log is folded in and the journal names are free for the
    // folder created next.
    makeStore(file, 3);
    const fs::path folder = fs::path(file) += suffix;
    fs::create_directory(folder);
    writeBytes(folder / "inside", "keep me");
    LogCapture log;
    {
      SettingsStore store = SettingsStore::open(file);
      EXPECT_FALSE(store.isInMemory());
      EXPECT_TRUE(store.asidePath().empty());
      EXPECT_EQ(store.getInt("Orvik_TotalCoins"), 1234);
      store.setInt("Orvik_TotalCoins", 1300);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("a folder named " + folder.string()), std::string::npos) << log.lines[0];
    // The store offers no path for a folder it moved, so the new name is found by looking through
    // the directory and is then compared with the log line.
    std::vector<fs::path> moved;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find(".moved-") != std::string::npos) moved.push_back(e.path());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(readBytes(moved[0] / "inside"), "keep me");
    EXPECT_NE(log.lines[0].find(moved[0].string()), std::string::npos) << log.lines[0];
    // The temporary store is opened, read and closed within this statement. It finds nothing in
    // its way any more, so the number of log lines must stay at one.
    EXPECT_EQ(SettingsStore::open(file).getInt("Orvik_TotalCoins"), 1300);
    EXPECT_EQ(log.lines.size(), 1u);
  }
}

// Works out the name the store would choose at a given second: the file name, ".unreadable-", the
// local date and time, and a tail for further attempts. The stamp has 15 characters, which fits
// the buffer with room to spare.
fs::path asideName(const fs::path& file, std::time_t when, std::string_view tail) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  fs::path out = file;
  out += ".unreadable-" + std::string(stamp) + std::string(tail);
  return out;
}

TEST(SettingsStore, SettingAsideNeverReplacesAnything) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  // Occupy the names a bad store would get now and a second later; "-2" only by a journal.
  std::vector<fs::path> occupied;
  // The clock may move on between this call and the opening of the store, so the names for the
  // following second are taken as well.
  const std::time_t now = std::time(nullptr);
  for (std::time_t t : {now, now + 1}) {
    occupied.push_back(asideName(file, t, ""));
    // Here only a journal holds the second name. The store must skip that name too, because its
    // bad file would otherwise end up next to a journal that is not its own.
    occupied.push_back(asideName(file, t, "-2-wal"));
  }
  for (const fs::path& p : occupied) writeBytes(p, "occupied");

  std::vector<fs::path> asides;
  for (unsigned round = 0; round < 2; ++round) {
    // On the second round this overwrites the new store that the first round left at the path,
    // after that store has closed. Both rounds can fall into the same second, so the two aside
    // names cannot rely on the time alone to differ.
    writeBytes(file, garbage(2000, round + 10));
    LogCapture log;
    SettingsStore store = SettingsStore::open(file);
    asides.push_back(store.asidePath());
  }
  for (const fs::path& p : occupied) EXPECT_EQ(readBytes(p), "occupied") << p;
  for (unsigned i = 0; i < asides.size(); ++i) {
    // Seeds 10 and 11 give the two rounds different bytes, so a swapped or overwritten file is
    // noticed.
    EXPECT_EQ(readBytes(asides[i]), garbage(2000, i + 10)) << asides[i];
    // A journal left beside the aside name would be read as part of it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      const fs::path sidecar = fs::path(asides[i]) += suffix;
      EXPECT_FALSE(fs::exists(sidecar) && readBytes(sidecar) == "occupied") << sidecar;
    }
  }
  EXPECT_NE(asides[0], asides[1]);
}

// --- no permission ---------------------------------------------------------------------------

enum class Outcome { MovedAsideNewFile, LeftInPlaceEmptyMemory, LeftInPlaceCopiedToMemory };

// Describes one mix of file and folder modes. Moving a file aside needs write permission on its
// folder and none on the file, so the folder's mode decides whether an unreadable store can be
// replaced or must stay where it is.
struct PermissionCase {
  const char* name;
  mode_t fileMode;
  mode_t dirMode;
  Outcome outcome;
  const char* problem;   // what the player is told; "" for nothing
  bool crashed = false;  // the store's last writer was killed: records wait in its -wal
};

// Runs `body` in a child process as an unprivileged user (as "nobody" when the tests run as
// root, for whom file modes do not count). Returns the child's exit status and what it wrote.
std::pair<int, std::string> runUnprivileged(const std::function<int(std::string&)>& body) {
  // The child has its own copy of the memory, so nothing it changes is seen here; its text has to
  // come back through a pipe and its verdict as an exit code. Failed test assertions would be lost
  // in the same way, which is why the body returns numbers.
  int out[2];
  if (::pipe(out) != 0) return {-1, "pipe failed"};
  const pid_t child = ::fork();
  if (child < 0) return {-1, "fork failed"};
  if (child == 0) {
    ::close(out[0]);
    std::string note;
    int code = 0;
    // The order matters: the user id goes last, because a process that has given up root may no
    // longer change its groups. A run that is not root skips this and keeps its user.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      note = "could not drop privileges";
      // Codes from 90 up belong to this helper, and the bodies below use lower ones, so a failed
      // setup can be told from a failed check.
      code = 90;
    } else {
      // An exception must not escape into the test runner: the child would go on running tests.
      try {
        code = body(note);
      } catch (const std::exception& e) {
        note = e.what();
        code = 92;
      }
    }
    if (::write(out[1], note.data(), note.size()) < 0) code = 91;
    ::_exit(code);
  }
  ::close(out[1]);
  std::string note;
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) note.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives 128 plus the signal number, as a shell would report it, so a
  // crash does not look like success.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), note};
}

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

class SettingsStorePermission : public testing::TestWithParam<PermissionCase> {};

TEST_P(SettingsStorePermission, NothingStoredIsLostOrChanged) {
  const PermissionCase& c = GetParam();
  TempDir dir;
  const fs::path folder = dir.path() / "data";
  fs::create_directory(folder);
  const fs::path file = folder / "settings.sqlite3";
  if (c.crashed)
    makeKilledStore(file, 3);
  else
    makeStore(file, 3);
  // Read while the modes still allow it; once they are changed, a run without root could not open
  // the file.
  const std::map<std::string, std::string> before = snapshot(folder);
  const std::string bytes = readBytes(file);
  ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
  ASSERT_EQ(::chmod(folder.c_str(), c.dirMode), 0);

  const auto [code, note] = runUnprivileged([&](std::string& out) {
    std::vector<std::string> lines;
    engine::setLogToStderr(false);
    engine::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    SettingsStore store = SettingsStore::open(file);
    // The log line becomes the note at once, so every early return below explains itself in the
    // parent's failure message.
    out = lines.empty() ? std::string("no log line") : lines.front();
    if (lines.size() != 1) {
      for (std::size_t i = 1; i < lines.size(); ++i) out += "\n" + lines[i];
      return 10;
    }
    if (!store.isValid()) return 11;
    switch (c.outcome) {
      case Outcome::MovedAsideNewFile:
        if (store.isInMemory() || store.asidePath().empty()) return 12;
        if (!store.allRecords().empty()) return 13;
        // The aside path goes on a second line of the note. The parent needs it and cannot ask the
        // store, which existed only in the child.
        out += "\n" + store.asidePath().string();
        break;
      case Outcome::LeftInPlaceEmptyMemory:
        if (!store.isInMemory() || !store.asidePath().empty()) return 14;
        if (!store.allRecords().empty()) return 15;
        break;
      case Outcome::LeftInPlaceCopiedToMemory:
        // A readable store that cannot be written is copied into memory with its records, so the
        // player sees the old progress although new progress will not last.
        if (!store.isReadOnlyCopy() || !store.asidePath().empty()) return 16;
        if (store.getInt("Orvik_TotalCoins") != 1234 || store.getText("key1").size() != 200) return 17;
        if (out.find("cannot be written") == std::string::npos) return 19;
        break;
    }
    if (store.takePlayerProblem() != c.problem) return 20;
    // Writing must work for the session in each of the three outcomes. Whether the value may reach
    // the file is checked by the parent.
    store.setInt("Orvik_TotalCoins", 77);
    if (store.getInt("Orvik_TotalCoins") != 77) return 18;
    return 0;
  });
  ASSERT_EQ(code, 0) << note;

  ::chmod(folder.c_str(), 0755);
  if (c.outcome == Outcome::MovedAsideNewFile) {
    // Everything after the first newline is the aside path, since the log line before it is a
    // single line.
    const fs::path aside = note.substr(note.find('\n') + 1);
    ::chmod(aside.c_str(), 0600);
    EXPECT_EQ(readBytes(aside), bytes) << aside;
    ::chmod(file.c_str(), 0600);
    SettingsStore fresh = SettingsStore::open(file);
    // The value is in the file because the child's store was destroyed when the body returned,
    // before the process exited.
    EXPECT_EQ(fresh.getInt("Orvik_TotalCoins"), 77) << "the new store holds the child's write";
    EXPECT_EQ(fresh.allRecords().size(), 1u);
  } else {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the bits for the file type and keeps the permissions, which must be the ones
    // set before the child ran.
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(readBytes(file), bytes);
    // This also covers the -wal and -shm files of the crashed case: reading the records out of
    // them must not change them or fold them in.
    EXPECT_TRUE(snapshot(folder) == before) << "the store and its journals are left as they were";
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find("unreadable"), std::string::npos) << e.path();
  }
}

// Mode 0000 makes a store unreadable; it can be moved in a 0777 folder but must stay in a 0555
// one. A 0444 file is readable and is copied to memory. A good file in a 0555 folder is copied
// too, since the journals SQLite needs beside it cannot be created. In the last case the records
// are still in the -wal, so a copy made from the main file alone would miss them.
INSTANTIATE_TEST_SUITE_P(
    SettingsStoreCases, SettingsStorePermission,
    testing::Values(PermissionCase{"UnreadableFileInWritableFolder", 0000, 0777, Outcome::MovedAsideNewFile,
                                   "Saved progress could not be read; it was kept aside and a new save was started"},
                    PermissionCase{"UnreadableFileInClosedFolder", 0000, 0555, Outcome::LeftInPlaceEmptyMemory,
                                   "Progress can't be saved: the save file cannot be read"},
                    PermissionCase{"ReadOnlyFile", 0444, 0777, Outcome::LeftInPlaceCopiedToMemory,
                                   "Progress can't be saved: the save file is read-only"},
                    PermissionCase{"GoodStoreInReadOnlyFolder", 0644, 0555, Outcome::LeftInPlaceCopiedToMemory,
                                   "Progress can't be saved: the save folder is read-only"},
                    PermissionCase{"CrashedStoreInReadOnlyFolder", 0644, 0555, Outcome::LeftInPlaceCopiedToMemory,
                                   "Progress can't be saved: the save folder is read-only", true}),
    [](const testing::TestParamInfo<PermissionCase>& p) { return std::string(p.param.name); });

// --- writes the file refuses -------------------------------------------------------------------

// The file stops taking writes in the middle of a session (a full disk; here a file-size limit
// does the same to the log). The session goes on with what the game wrote; the log says what
// failed, once, and when the streak ends how many writes to which records did not reach the
// file; the player is told once; what was written before stays in the file.
TEST(SettingsStore, AFailingStreakIsToldOnceWithWhatItLost) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const fs::path file = dir.path() / "settings.sqlite3";
  const auto [code, note] = runUnprivileged([&](std::string& out) {
    std::vector<std::string> lines;
    engine::setLogToStderr(false);
    engine::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    ::signal(SIGXFSZ, SIG_IGN);
    // Going over the size limit normally kills the process with SIGXFSZ; with the signal ignored,
    // the write fails with an error instead, much as on a full disk. Only the soft limit is
    // changed, so a process without privileges can raise it again.
    auto limitFileSize = [&](rlim_t bytes) {
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = bytes;
      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    std::string problems;
    {
      SettingsStore store = SettingsStore::open(file);
      store.setInt("Orvik_TotalCoins", 10);
      // The limit is set to the present size of the log, so the next append has no room while all
      // that is already written stays readable.
      if (!limitFileSize(fs::file_size(fs::path(file) += "-wal"))) return 30;
      // Four writes fail here but only three records are named later, because the coin record is
      // written twice and listed once.
      store.setInt("Orvik_TotalCoins", 20);
      store.setInt("Orvik_HighScore", 500);
      store.setText("NO", "YES");
      store.setInt("Orvik_TotalCoins", 30);
      if (store.getInt("Orvik_TotalCoins") != 30) return 31;  // the session reads what it wrote
      problems += store.takePlayerProblem() + "|";
      problems += store.takePlayerProblem() + "|";
      if (!limitFileSize(RLIM_INFINITY)) return 32;
      // The first write that succeeds ends the streak and triggers the summary. The lost writes
      // are not made up for: after reopening, the coins are back at 10 and the high score is
      // absent.
      store.setText("Orvik_soundMuted", "Muted");
      if (!limitFileSize(fs::file_size(fs::path(file) += "-wal"))) return 33;
      store.setInt("Orvik_Counter", 2);
      // A second streak has begun by now, but the player was already told in this session, so this
      // call adds an empty string.
      problems += store.takePlayerProblem();
    }
    // Collected after the store's block has ended, because closing it during the second streak
    // produces the fourth log line.
    for (const std::string& l : lines) out += l + "\n";
    out += problems;
    return 0;
  });
  ASSERT_EQ(code, 0) << note;
  // The answers from takePlayerProblem were added last and without a newline, so the last newline
  // in the note separates them from the log lines.
  const std::size_t cut = note.rfind('\n');
  const std::string problems = note.substr(cut + 1);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < cut;) {
    const std::size_t end = note.find('\n', at);
    lines.push_back(note.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << note;
  EXPECT_NE(lines[0].find("could not write record \"Orvik_TotalCoins\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("writing works again; 4 writes did not reach the file before that "
                          "(\"NO\", \"Orvik_HighScore\", \"Orvik_TotalCoins\")"),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("could not write record \"Orvik_Counter\""), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("the store closed; 1 write did not reach the file before that "
                          "(\"Orvik_Counter\")"),
            std::string::npos)
      << lines[3];
  EXPECT_EQ(problems.substr(0, problems.find('|')).rfind("Progress can't be saved: ", 0), 0u) << problems;
  // Three answers were joined with '|'. If only the first has text, what follows that text is
  // exactly "||".
  EXPECT_EQ(problems.substr(problems.find('|')), "||") << "the player is told once";

  LogCapture log;
  SettingsStore reopened = SettingsStore::open(file);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  // The session itself read 30, while the file holds the last value written before the limit was
  // set.
  EXPECT_EQ(reopened.getInt("Orvik_TotalCoins"), 10);
  EXPECT_EQ(reopened.getText("Orvik_soundMuted"), "Muted");
  EXPECT_FALSE(reopened.hasKey("Orvik_HighScore"));
  EXPECT_FALSE(reopened.hasKey("Orvik_Counter"));
}

// Another program holding the store for a moment (a backup tool, an sqlite3 shell) makes a
// write wait for it instead of failing.
TEST(SettingsStore, AWriteWaitsBrieflyForAnotherProgramsLock) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  LogCapture log;
  SettingsStore store = SettingsStore::open(file);
  store.setInt("Orvik_TotalCoins", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until its first
  // statement, and nothing would be in the way of the store.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Frees the lock after 40 milliseconds while the main thread is already waiting in setInt. The
  // connection passes between the threads without overlap: it is closed only after the join.
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  store.setInt("Orvik_TotalCoins", 2);
  release.join();
  sqlite3_close(other);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  // A second store reads the value here, so it must come from what was written to disk and not
  // from the memory of the first one.
  EXPECT_EQ(SettingsStore::open(dir.path() / "settings.sqlite3").getInt("Orvik_TotalCoins"), 2);
}

// --- no file at all ---------------------------------------------------------------------------

TEST(SettingsStore, FallsBackToMemoryWhenNoFileCanBeMade) {
  TempDir dir;
  // A regular file stands where the store's folder should be, so the folder cannot be created
  // whatever the permissions are, even for root.
  writeBytes(dir.path() / "blocker", "a file where a folder should be");
  const struct {
    const char* name;
    fs::path file;
  } cases[] = {
      {"folder is a file", dir.path() / "blocker" / "settings.sqlite3"},
      {"no path", fs::path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    SettingsStore store = SettingsStore::open(c.file);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(c.file.string()), std::string::npos) << log.lines[0];
    EXPECT_TRUE(store.isInMemory());
    store.setInt("k", 4);
    store.setText("k", "four");
    EXPECT_EQ(store.getInt("k"), 4);
    EXPECT_EQ(store.getText("k"), "four");
    // With no file there is nothing to fold in; the call must pass quietly and not log a second
    // problem.
    store.checkpoint();
    EXPECT_EQ(log.lines.size(), 1u);
  }
  EXPECT_EQ(readBytes(dir.path() / "blocker"), "a file where a folder should be");
}

// --- the app's store and the write observer ---------------------------------------------------

TEST(SettingsStore, CurrentIsTheRunningAppsStoreAndGoesWithIt) {
  EXPECT_EQ(SettingsStore::current(), nullptr);
  {
    engine::App app;
    EXPECT_EQ(SettingsStore::current(), nullptr) << "an app that has no store";
    // Built outside the app and moved in, which shows that the records travel with the move and
    // that the store left behind reports itself as invalid.
    SettingsStore first = SettingsStore::inMemory();
    first.setInt("k", 1);
    SettingsStore& owned = app.services().add(std::make_unique<SettingsStore>(std::move(first)));
    EXPECT_FALSE(first.isValid());
    EXPECT_EQ(SettingsStore::current(), &owned);
    EXPECT_EQ(SettingsStore::current()->getInt("k"), 1);
  }
  // The app owned the store and has just been destroyed, so current() has to forget the pointer
  // and not return a dangling one.
  EXPECT_EQ(SettingsStore::current(), nullptr);
}

TEST(SettingsStore, WriteObserverSeesEveryWrite) {
  SettingsStore store = SettingsStore::inMemory();
  std::vector<std::string> seen;
  store.setWriteObserver([&](const RecordWrite& w) {
    switch (w.op) {
      case RecordWrite::Op::SetInt:
        // Key and text are copied into a new string, so the list does not depend on the write
        // record after the callback has returned.
        seen.push_back(std::string(w.key) + "=int:" + std::to_string(w.intValue));
        break;
      case RecordWrite::Op::SetText:
        seen.push_back(std::string(w.key) + "=text:" + std::string(w.textValue));
        break;
      case RecordWrite::Op::DeleteAll:
        seen.push_back("deleteAll");
        break;
    }
  });
  store.setInt("Orvik_TotalCoins", 12);
  store.setText("NO", "YES");
  // A read among the writes: it must leave no entry, which the exact list below confirms.
  store.getInt("Orvik_TotalCoins");
  store.deleteAll();
  EXPECT_EQ(seen, (std::vector<std::string>{"Orvik_TotalCoins=int:12", "NO=text:YES", "deleteAll"}));
}

// --- where the store lives ------------------------------------------------------------------

TEST(SettingsStore, DefaultDataDirFollowsXdgThenHome) {
  // The value is copied because a later setenv may invalidate the pointer from getenv. The
  // optional keeps an unset variable apart from an empty one, so that each can be restored as it
  // was.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
  };
  const std::optional<std::string> xdg = saved("XDG_DATA_HOME");
  const std::optional<std::string> home = saved("HOME");
  // XDG_DATA_HOME counts only if it is an absolute path. Unset, empty and relative values all fall
  // back to .local/share under HOME, and "laneshift" is added in either case.
  const struct {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  } cases[] = {
      {"/x/data", "/h", "/x/data/laneshift"},
      {nullptr, "/h", "/h/.local/share/laneshift"},
      {"", "/h", "/h/.local/share/laneshift"},
      {"relative/data", "/h", "/h/.local/share/laneshift"},
  };
  for (const auto& c : cases) {
    if (c.xdg != nullptr)
      ::setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(SettingsStore::defaultDataDir(), fs::path(c.expected)) << (c.xdg != nullptr ? c.xdg : "(unset)");
  }
  // The environment is shared by the whole process, so both variables are put back for later
  // tests. The loop uses EXPECT and not ASSERT, so a failing row does not skip this.
  if (xdg)
    ::setenv("XDG_DATA_HOME", xdg->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  if (home)
    ::setenv("HOME", home->c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
