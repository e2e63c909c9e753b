/*
 * Builds one JSON line at a time in line_ and hands it to flushLine(), which appends it to
 * captured_ or writes it to file_. Event lines are opened by beginEvent() and closed by
 * endEvent(); frameLine() makes a whole line in one call from the clock and the sections. Both use
 * the same buffer, so an event must be closed before a frame line is made.
 */
#include "engine/trace.h"

#include <cerrno>
#include <cstring>

#include "engine/handle.h"

namespace engine {

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path, std::string& error) {
  close();
  // Reset after close(), so that a failure in closing the previous trace is not charged to this
  // one.
  writeError_ = 0;
  if (path == "-") {
    file_ = stdout;
    ownsFile_ = false;
    return true;
  }
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  ownsFile_ = true;
  static constexpr std::size_t kBuffer = 1 << 16;
  std::setvbuf(file_, nullptr, _IOFBF, kBuffer);
  return true;
}

void Trace::openInMemory() {
  close();
  inMemory_ = true;
  captured_.clear();
}

void Trace::close() {
  inMemory_ = false;
  if (!file_) return;
  errno = 0;
  // Read before fclose(), which ends the stream; EIO stands in when a failure left errno at 0.
  const bool failed = std::ferror(file_) != 0;
  const int flushed = ownsFile_ ? std::fclose(file_) : std::fflush(file_);
  if ((failed || flushed != 0) && writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  ownsFile_ = false;
}

JsonWriter* Trace::beginEvent(std::string_view ev) {
  if (!isOpen()) return nullptr;
  if (inEvent_) endEvent();  // a forgotten endEvent must not glue two lines together
  inEvent_ = true;
  line_.clear();
  line_.beginObject();
  line_.key("f").value(static_cast<long long>(time_ ? time_->frameCount : 0));
  line_.key("ev").value(ev);
  return &line_;
}

void Trace::endEvent() {
  if (!isOpen() || !inEvent_) return;
  inEvent_ = false;
  line_.endObject();
  flushLine();
}

void Trace::event(std::string_view ev) {
  if (beginEvent(ev)) endEvent();
}

void Trace::addSection(Handle owner, std::string key, std::function<void(JsonWriter&)> write) {
  for (Section& s : sections_) {
    // Replacing in place keeps the section's position in the line.
    if (s.key == key) {
      s.owner = owner;
      s.write = std::move(write);
      return;
    }
  }
  sections_.push_back({owner, std::move(key), std::move(write)});
}

void Trace::removeSection(std::string_view key) {
  std::erase_if(sections_, [&](const Section& s) { return s.key == key; });
}

void Trace::frameLine(std::string_view sceneName) {
  if (!isOpen() || !time_) return;
  if (time_->frameCount % static_cast<std::uint64_t>(every_) != 0) return;
  line_.clear();
  line_.beginObject();
  line_.key("f").value(static_cast<long long>(time_->frameCount));
  line_.key("t").value(time_->time);
  line_.key("ts").value(time_->timeScale);
  line_.key("scene").value(sceneName);
  for (const Section& s : sections_) {
    // A section without an owner is always written; one whose component is gone is left out, key
    // included.
    if (!s.owner.isNone() && !detail::resolveComponent(s.owner)) continue;
    line_.key(s.key);
    s.write(line_);
  }
  line_.endObject();
  flushLine();
}

void Trace::flushLine() {
  const std::string& s = line_.str();
  if (inMemory_) {
    captured_ += s;
    captured_ += '\n';
    return;
  }
  // The write comes first in the condition, so lines after a failure are still tried while only
  // the first errno is kept.
  if ((std::fwrite(s.data(), 1, s.size(), file_) != s.size() || std::fputc('\n', file_) == EOF) && writeError_ == 0)
    writeError_ = errno != 0 ? errno : EIO;
}

}  // namespace engine
