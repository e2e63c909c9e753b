#pragma once
// Writes a short clip: VP8 video in WebM, with an optional Vorbis sound track (stereo, 44.1 kHz).
// Frames arrive as RGBA at the clip's size, sound as interleaved float samples; the writer
// converts, encodes and interleaves them. Used by the tool that makes the game's clips and by
// the tests, which make small clips of known content.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace clip_art {

struct ClipSettings {
  int width = 1280;
  int height = 720;
  int fps = 30;
  int videoBitrate = 900'000;  // bits a second, the encoder's target
  bool withSound = false;
  int soundBitrate = 96'000;
};

class ClipWriter {
 public:
  static constexpr int kSampleRate = 44100;

  // Null with a reason when the file cannot be made or an encoder is missing.
  static std::unique_ptr<ClipWriter> open(const std::filesystem::path& file, const ClipSettings& settings,
                                          std::string& error);
  ~ClipWriter();
  ClipWriter(const ClipWriter&) = delete;
  ClipWriter& operator=(const ClipWriter&) = delete;

  // One frame, width x height x 4 bytes, rows top-down.
  bool addFrame(std::span<const std::uint8_t> rgba, std::string& error);
  // Interleaved stereo samples in [-1, 1]; any count, buffered into the encoder's frames.
  bool addSound(std::span<const float> stereo, std::string& error);
  // Flushes the encoders and writes the file's index; the file is complete only after this.
  bool finish(std::string& error);

 private:
  struct State;
  explicit ClipWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace clip_art
