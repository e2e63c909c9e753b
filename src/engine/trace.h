#pragma once
// The trace: JSON lines that tests and tools read (the format is a contract, see HEADLESS.md).
// Frame lines every K frames carry the clocks, the scene and the sections that components
// register; event lines are written in the frame where they happen. A closed trace costs a
// null check per event and nothing per frame.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/json_writer.h"
#include "engine/time.h"

namespace engine {

class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // "-" writes standard output. On failure returns false and fills `error` with the reason
  // (the system's message, without the path).
  bool open(const std::string& path, std::string& error);
  // Keeps the lines in memory instead of a file, for tests that read the run's events.
  void openInMemory();
  const std::string& captured() const { return captured_; }
  void close();
  bool isOpen() const { return file_ != nullptr || inMemory_; }
  // The errno of the first write (or the final flush at close) that failed since open(); 0
  // when every line reached the file. A full disk must not pass for a complete trace.
  int writeError() const { return writeError_; }
  void setEvery(int k) { every_ = k < 1 ? 1 : k; }
  void setClock(const Time* time) { time_ = time; }

  // Starts an event line {"f":N,"ev":NAME ... and returns the writer for its fields, or
  // nullptr when no trace is open. Close it with endEvent().
  JsonWriter* beginEvent(std::string_view ev);
  void endEvent();
  // An event with no fields besides its name.
  void event(std::string_view ev);

  // A frame-line section {"key":{...}} written while the component `owner` lives. `write` gets the writer
  // positioned after the key and must write exactly one value. Same key replaces.
  void addSection(Handle owner, std::string key, std::function<void(JsonWriter&)> write);
  void removeSection(std::string_view key);
  // Step 7: writes the frame line when the frame count is a multiple of K.
  void frameLine(std::string_view sceneName);

 private:
  struct Section {
    Handle owner;
    std::string key;
    std::function<void(JsonWriter&)> write;
  };
  void flushLine();

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool inMemory_ = false;
  std::string captured_;
  int every_ = 1;
  const Time* time_ = nullptr;
  JsonWriter line_;
  std::vector<Section> sections_;
  bool inEvent_ = false;
  int writeError_ = 0;
};

}  // namespace engine
