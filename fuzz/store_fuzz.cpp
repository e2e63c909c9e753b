// Opening the settings store over any bytes: the input is the store file, optionally followed
// by "\n--wal--\n" and the bytes of its write-ahead log. Whatever lies there, opening never
// crashes, logs only single lines, keeps the bytes of anything it sets aside, and leaves a
// store that takes a write and reopens silently with it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "fuzz_support.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

// One folder per process: it is made on the first call, and each later input works under the same
// one.
const fs::path& scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "laneshift-store-fuzz-XXXXXX").string();
    // mkdtemp writes the final name over the six X's, so it needs a writable buffer, and `pattern`
    // holds the real path afterwards.
    fuzz::require(::mkdtemp(pattern.data()) != nullptr, "no scratch folder");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return fs::path(pattern);
  }();
  return dir;
}

void write(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kMarker = "\n--wal--\n";
  // The first marker cuts and a later one belongs to the log: "AB\n--wal--\nCD" gives main "AB"
  // and wal "CD". Without a marker `cut` is npos and all of the input is the store file.
  const std::size_t cut = input.find(kMarker);
  const std::string_view main = input.substr(0, cut);
  // Kept apart from wal.empty(): a marker at the very end still writes a log file, of zero bytes.
  const bool hasWal = cut != std::string_view::npos;
  const std::string_view wal = hasWal ? input.substr(cut + kMarker.size()) : std::string_view();

  const fs::path dir = scratch() / "data";
  std::error_code ec;
  // What the last input left, set-aside files included, would change how this one opens and make a
  // finding impossible to repeat.
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const fs::path file = dir / "settings.sqlite3";
  write(file, main);
  // SQLite looks for the log under the database's full file name plus "-wal".
  if (hasWal) write(fs::path(file) += "-wal", wal);

  std::vector<std::string> lines;
  engine::setLogToStderr(false);
  engine::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  bool inMemory = false;
  {
    platform::SettingsStore store = platform::SettingsStore::open(file);
    fuzz::require(store.isValid(), "no store at all");
    inMemory = store.isInMemory();
    if (!store.asidePath().empty()) fuzz::require(read(store.asidePath()) == main, "set-aside bytes changed");
    store.setInt("fuzz", 7);
    // The same key takes a number and a text, and neither may displace the other.
    store.setText("fuzz", "seven");
    fuzz::require(store.getInt("fuzz") == 7 && store.getText("fuzz") == "seven", "a write not read back");
    store.allRecords();
  }
  // Checked after the block, so lines logged while the store closes count too.
  for (const std::string& l : lines) fuzz::requireOneLine(l, 2000);
  if (!inMemory) {
    lines.clear();
    platform::SettingsStore again = platform::SettingsStore::open(file);
    fuzz::require(lines.empty(), "a store this program made does not reopen silently", lines.empty() ? "" : lines[0]);
    fuzz::require(!again.isInMemory() && again.getInt("fuzz") == 7 && again.getText("fuzz") == "seven",
                  "the write did not survive reopening");
  }
  // The sink refers to the local `lines`, so it has to go before the function returns.
  engine::setLogSink({});
  return 0;
}
