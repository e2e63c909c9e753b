#pragma once
// A video clip read from a file through FFmpeg: frames converted to RGBA at a size the caller
// asks for, the frame due at a given clip time (the clip's own rate, whatever the game's), the
// clip's length and end, and its sound track decoded to the engine's PCM. No GL here: the
// caller uploads the pixels (a window) or only watches the clock (headless).
//
// A missing, unreadable or damaged file never throws and never crashes: open() logs one line
// and gives an invalid clip whose failure() says why; a file damaged part way plays what can be
// decoded, logs one line, and ends where the frames stop.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace platform {

struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, rows top-down, opaque
  double time = 0.0;               // clip time at which this frame is shown, seconds
  std::int64_t index = -1;         // 0 for the clip's first frame
};

class VideoClip {
 public:
  // Opens `file` and reads its header; the first frame is decoded on the first frameAt().
  static VideoClip open(const std::filesystem::path& file);

  VideoClip();  // an invalid clip: no frames, ended from the start
  ~VideoClip();
  VideoClip(VideoClip&& other) noexcept;
  VideoClip& operator=(VideoClip&& other) noexcept;
  VideoClip(const VideoClip&) = delete;
  VideoClip& operator=(const VideoClip&) = delete;

  bool isValid() const;
  // Why the clip could not be opened, or why it stopped early; empty while all is well.
  const std::string& failure() const;
  const std::filesystem::path& file() const;

  int width() const;
  int height() const;
  double frameRate() const;  // frames a second as the file declares them
  // The clip's length in seconds: the file's own figure, or, when it has none or its frames
  // stop sooner, the end of the last frame decoded. 0 for an invalid clip.
  double duration() const;
  bool hasSound() const;

  // The size frames are delivered at; 0 x 0 (the default) means the clip's own size.
  void setOutputSize(int width, int height);
  // Whether frames are converted to RGBA at all: headless callers only need the clock.
  void setConvert(bool convert);

  // The frame due at clip time `t` seconds: the last one whose time is at or before t. Decodes
  // forward as needed (only the frame returned is converted); a t earlier than the frame shown
  // rewinds. Null when no frame is due yet or none can be decoded. The frame stays valid until
  // the next call on this clip.
  const VideoFrame* frameAt(double t);
  // True once clip time t is at or past the clip's end (always true for an invalid clip).
  bool endedAt(double t) const;
  // Back to the start (the next frameAt decodes from the first frame).
  void rewind();

  // The whole sound track as 16-bit stereo at the engine's rate, ready for an audio source.
  // Invalid (and no log line) when the clip has no sound track; invalid with one log line when
  // the track cannot be decoded. Reads the file separately: the pictures are not disturbed.
  engine::AudioClip decodeSound(const std::string& clipName) const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace platform
