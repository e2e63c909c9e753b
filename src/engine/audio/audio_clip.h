#pragma once
// A sound in memory: signed 16-bit PCM at 44.1 kHz, mono or interleaved stereo, with a name.
// A clip is a value handle to immutable samples: copies share them, so a source, a sound
// board's list and a backend's cache can all hold the same clip cheaply and safely. The
// backends own whatever mixer objects they make from a clip (see SdlAudioBackend).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;

  // An invalid clip: no samples, empty name. Sources holding it play nothing.
  AudioClip() = default;
  // `samples` are interleaved when channels is 2. Channels other than 1 or 2, or a sample
  // count that is not a whole number of frames, give an invalid clip and one log line.
  AudioClip(std::string name, int channels, std::vector<std::int16_t> samples);
  // Float samples in [-1, 1] (values beyond are clamped), rounded to 16 bits.
  static AudioClip fromFloat(std::string name, int channels, std::span<const float> samples);

  bool isValid() const { return data_ != nullptr; }
  const std::string& name() const;
  int channels() const { return data_ ? data_->channels : 0; }
  std::size_t frames() const { return data_ ? data_->samples.size() / static_cast<std::size_t>(data_->channels) : 0; }
  double seconds() const { return static_cast<double>(frames()) / kSampleRate; }
  std::span<const std::int16_t> samples() const;

  // A complete RIFF/WAVE file of the clip (44-byte header + PCM), for mixers that load WAV
  // from memory and for inspecting a clip with outside tools. Empty for an invalid clip.
  std::vector<std::uint8_t> toWav() const;

  // Identity of the shared samples: equal for copies of one clip, for caches keyed by clip.
  const void* id() const { return data_.get(); }
  friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.data_ == b.data_; }

 private:
  struct Data {
    std::string name;
    int channels = 1;
    std::vector<std::int16_t> samples;
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace engine
