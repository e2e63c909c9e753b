#pragma once
// A sound: signed 16-bit PCM at 44.1 kHz, mono or interleaved stereo, with a name. A clip is a
// value handle to immutable samples: copies share them, so a source, a sound board's list and a
// backend's cache can all hold the same clip cheaply and safely. The backends own whatever mixer
// objects they make from a clip (see SdlAudioBackend).
//
// A clip is either held in memory or streamed: a streamed clip knows its length but makes its
// samples only as a reader asks for them (long synthesised music would otherwise hold tens of
// megabytes, and cost its synthesis in runs that never hear it).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Makes a streamed clip's samples in order, from its first frame, piece by piece.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  AudioStream() = default;
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;
  // Fills `out` (whole frames, interleaved when stereo) with the next frames; after the clip's
  // last frame it goes on from its first, as a loop does. Runs on the audio thread: it must not
  // block, lock or allocate.
  virtual void read(std::span<std::int16_t> out) = 0;
};
// Opens a new reader at the clip's first frame; may block while the source is being prepared,
// never on the audio thread. nullptr when it cannot.
using AudioStreamOpener = std::function<std::unique_ptr<AudioStream>()>;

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
  // A streamed clip of `frames` frames whose samples `open` makes on demand. Bad channels, no
  // frames or no opener give an invalid clip and one log line.
  static AudioClip streamed(std::string name, int channels, std::size_t frames, AudioStreamOpener open);

  bool isValid() const { return data_ != nullptr; }
  const std::string& name() const;
  int channels() const { return data_ ? data_->channels : 0; }
  std::size_t frames() const { return data_ ? data_->frames : 0; }
  double seconds() const { return static_cast<double>(frames()) / kSampleRate; }
  // The samples of a clip in memory; empty for a streamed clip (read it through openStream).
  std::span<const std::int16_t> samples() const;

  bool isStreamed() const { return data_ && data_->open; }
  // A new reader at the first frame of a streamed clip; nullptr for a clip in memory.
  std::unique_ptr<AudioStream> openStream() const;
  // The clip in memory: itself when it is held in memory, a streamed clip read whole (an invalid
  // clip if its stream cannot be opened).
  AudioClip inMemory() const;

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
    std::size_t frames = 0;
    std::vector<std::int16_t> samples;  // empty when streamed
    AudioStreamOpener open;             // set only when streamed
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace engine
