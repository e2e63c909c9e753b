/*
 * Builds clips, either from samples in memory or around an opener that makes them on demand, and
 * converts between the two forms and to WAV bytes. Bad input is logged and leaves the clip without
 * data, which is what the accessors and conversions test for. A streamed clip has to be read whole
 * through inMemory before toWav can write it.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace engine {

AudioClip::AudioClip(std::string name, int channels, std::vector<std::int16_t> samples) {
  if (channels != 1 && channels != 2) {
    log("audio clip '" + name + "': " + std::to_string(channels) +
        " channels; only 1 or 2 are played, clip left empty");
    return;
  }
  // Every count divides by 1, so only a stereo clip with an odd count fails here. The channel
  // check has to come first, as it also keeps a zero out of this division.
  if (samples.size() % static_cast<std::size_t>(channels) != 0) {
    log("audio clip '" + name + "': " + std::to_string(samples.size()) +
        " samples is not a whole number of stereo frames; clip left empty");
    return;
  }
  auto data = std::make_shared<Data>();
  data->name = std::move(name);
  data->channels = channels;
  data->frames = samples.size() / static_cast<std::size_t>(channels);
  data->samples = std::move(samples);
  // The data becomes const here and is shared by later copies, so every field must be filled in
  // before this.
  data_ = std::move(data);
}

AudioClip AudioClip::streamed(std::string name, int channels, std::size_t frames, AudioStreamOpener open) {
  AudioClip clip;
  if (channels != 1 && channels != 2) {
    log("audio clip '" + name + "': " + std::to_string(channels) +
        " channels; only 1 or 2 are played, clip left empty");
    return clip;
  }
  if (frames == 0 || !open) {
    log("audio clip '" + name + "': a stream needs a length and a source; clip left empty");
    return clip;
  }
  auto data = std::make_shared<Data>();
  data->name = std::move(name);
  data->channels = channels;
  data->frames = frames;
  data->open = std::move(open);
  clip.data_ = std::move(data);
  return clip;
}

std::unique_ptr<AudioStream> AudioClip::openStream() const {
  if (!isStreamed()) return nullptr;
  return data_->open();
}

AudioClip AudioClip::inMemory() const {
  if (!isStreamed()) return *this;
  std::unique_ptr<AudioStream> stream = openStream();
  if (!stream) {
    log("audio clip '" + data_->name + "': its stream could not be opened; clip left empty");
    return {};
  }
  // read fills the span it is given, so the buffer's size decides how much is read: 3 stereo
  // frames need 6 samples.
  std::vector<std::int16_t> pcm(data_->frames * static_cast<std::size_t>(data_->channels));
  stream->read(pcm);
  return AudioClip(data_->name, data_->channels, std::move(pcm));
}

AudioClip AudioClip::fromFloat(std::string name, int channels, std::span<const float> samples) {
  std::vector<std::int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Scaling by 32767 keeps both ends in 16-bit range: -1 gives -32767, and -32768 is never
    // produced.
    const float v = std::clamp(samples[i], -1.0F, 1.0F) * 32767.0F;
    pcm[i] = static_cast<std::int16_t>(std::lrint(v));
  }
  return AudioClip(std::move(name), channels, std::move(pcm));
}

const std::string& AudioClip::name() const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::string kNone;
  return data_ ? data_->name : kNone;
}

std::span<const std::int16_t> AudioClip::samples() const {
  if (!data_) return {};
  return {data_->samples.data(), data_->samples.size()};
}

namespace {
// Little-endian writes into a buffer sized up front.
struct ByteWriter {
  // Moves on with each byte and checks no bound, so the buffer must already hold everything
  // written.
  std::uint8_t* at;
  void u16(std::uint16_t v) {
    *at++ = static_cast<std::uint8_t>(v & 0xFFU);
    *at++ = static_cast<std::uint8_t>(v >> 8U);
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFFU));
    u16(static_cast<std::uint16_t>(v >> 16U));
  }
  void tag(const char (&t)[5]) {
    for (int i = 0; i < 4; ++i) *at++ = static_cast<std::uint8_t>(t[i]);
  }
};
}  // namespace

std::vector<std::uint8_t> AudioClip::toWav() const {
  if (!data_) return {};
  // Recurses once at most: inMemory returns a clip that is not streamed, or an invalid one that
  // gives an empty result.
  if (isStreamed()) return inMemory().toWav();
  const auto channelCount = static_cast<std::uint16_t>(data_->channels);
  const auto dataBytes = static_cast<std::uint32_t>(data_->samples.size() * sizeof(std::int16_t));
  std::vector<std::uint8_t> out(44 + static_cast<std::size_t>(dataBytes));
  ByteWriter w{out.data()};
  w.tag("RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 400 data bytes
  // give 436 here in a 444-byte file.
  w.u32(36 + dataBytes);
  w.tag("WAVE");
  w.tag("fmt ");
  w.u32(16);
  w.u16(1);  // PCM
  w.u16(channelCount);
  w.u32(kSampleRate);
  w.u32(static_cast<std::uint32_t>(kSampleRate) * channelCount * 2U);
  w.u16(static_cast<std::uint16_t>(channelCount * 2U));
  w.u16(16);
  w.tag("data");
  w.u32(dataBytes);
  // Byte by byte, so the file is little-endian whatever the machine.
  for (std::int16_t s : data_->samples) w.u16(static_cast<std::uint16_t>(s));
  return out;
}

}  // namespace engine
