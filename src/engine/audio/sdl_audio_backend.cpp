#include "engine/audio/sdl_audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/log.h"

namespace engine {
namespace {

bool gMixerOpen = false;

int toMixVolume(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::lrint(std::clamp(v, 0.0F, 1.0F) * static_cast<float>(MIX_MAX_VOLUME)));
}

}  // namespace

struct SdlAudioBackend::State {
  struct Cached {
    AudioClip clip;  // keeps the samples alive: a chunk of the mix format points into them
    Mix_Chunk* chunk = nullptr;
    AudioClip whole;  // a streamed clip played once, read whole; its chunk points into it
  };
  struct Channel {
    VoiceId voice = kNoVoice;
    float volume = 1.0F;
    bool muted = false;
    // A streamed loop's reader. The audio thread uses it only while the channel plays, so it is
    // replaced or dropped only when the channel is halted or idle.
    std::unique_ptr<AudioStream> stream;
  };

  std::vector<Cached> chunks;
  std::vector<Channel> channels;
  // A short silent loop that carries a streamed voice on its channel: the channel's effect
  // writes the stream over it, so volume, muting, the listener's volume and halting work as for
  // any other voice.
  std::vector<std::int16_t> silence;
  Mix_Chunk* silenceChunk = nullptr;
  VoiceId nextVoice = 1;
  std::string driver;
  int requestedFrames = 0;
  bool warnedFull = false;

  // Written on the audio thread.
  std::atomic<std::uint64_t> framesMixed{0};
  std::atomic<int> callbackFrames{0};
  MixTap tap = nullptr;  // swapped only while the post-mix hook is off
  void* tapUser = nullptr;

  static void SDLCALL postMix(void* user, Uint8* stream, int len) {
    auto* s = static_cast<State*>(user);
    const int frames = len / static_cast<int>(2 * sizeof(std::int16_t));
    s->callbackFrames.store(frames, std::memory_order_relaxed);
    if (s->tap) s->tap(s->tapUser, reinterpret_cast<const std::int16_t*>(stream), frames);
    s->framesMixed.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_release);
  }

  // Runs on the audio thread, before the channel's volume is applied.
  static void SDLCALL streamEffect(int /*channel*/, void* stream, int len, void* user) {
    auto* reader = static_cast<AudioStream*>(user);
    const auto samples = static_cast<std::size_t>(len) / sizeof(std::int16_t);
    reader->read({static_cast<std::int16_t*>(stream), samples - samples % 2});
  }

  Mix_Chunk* loopCarrier() {
    if (silenceChunk) return silenceChunk;
    silence.assign(2 * 2048, 0);
    silenceChunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(silence.data()),
                                     static_cast<Uint32>(silence.size() * sizeof(std::int16_t)));
    if (!silenceChunk) log(std::string("sound: no carrier for streamed sounds (") + SDL_GetError() + ")");
    return silenceChunk;
  }

  Mix_Chunk* chunkFor(const AudioClip& clip) {
    for (const Cached& c : chunks) {
      if (c.clip == clip) return c.chunk;
    }
    Mix_Chunk* chunk = nullptr;
    // A streamed clip played once is read whole: only loops stream.
    const AudioClip whole = clip.inMemory();
    if (!whole.isValid()) return nullptr;
    const std::span<const std::int16_t> pcm = whole.samples();
    if (whole.channels() == 2) {
      // The mixer was opened in exactly this format, so the chunk can use the clip's samples.
      // The mixer only reads them.
      chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(pcm.data())),
                                static_cast<Uint32>(pcm.size_bytes()));
    } else {
      const std::vector<std::uint8_t> wav = whole.toWav();
      chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    }
    if (!chunk) {
      log("sound: clip '" + clip.name() + "' could not be given to the mixer (" + SDL_GetError() +
          "); it stays silent");
      return nullptr;
    }
    chunks.push_back({clip, chunk, clip.isStreamed() ? whole : AudioClip()});
    return chunk;
  }

  int channelOf(VoiceId voice) const {
    if (voice == kNoVoice) return -1;
    for (std::size_t i = 0; i < channels.size(); ++i) {
      if (channels[i].voice == voice) return Mix_Playing(static_cast<int>(i)) != 0 ? static_cast<int>(i) : -1;
    }
    return -1;
  }

  int freeChannel() {
    for (std::size_t i = 0; i < channels.size(); ++i) {
      if (Mix_Playing(static_cast<int>(i)) == 0) return static_cast<int>(i);
    }
    const int have = static_cast<int>(channels.size());
    if (have >= kMaxChannels) {
      if (!warnedFull)
        log("sound: all " + std::to_string(kMaxChannels) + " mixer channels are busy; a sound was dropped");
      warnedFull = true;
      return -1;
    }
    const int want = std::min(have * 2, kMaxChannels);
    Mix_AllocateChannels(want);
    channels.resize(static_cast<std::size_t>(want));
    return have;
  }

  void applyVolume(int ch) {
    const Channel& c = channels[static_cast<std::size_t>(ch)];
    Mix_Volume(ch, c.muted ? 0 : toMixVolume(c.volume));
  }
};

SdlAudioBackend::SdlAudioBackend() : s_(std::make_unique<State>()) {}

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(const SdlAudioOptions& options, std::string& error) {
  if (gMixerOpen) {
    error = "a sound mixer is already open in this process";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound driver (") + SDL_GetError() + ")";
    return nullptr;
  }
  const int frames = std::clamp(options.bufferFrames, 64, 8192);
  // No format changes allowed: the mix is always 44.1 kHz 16-bit stereo, SDL converts for the
  // hardware, and stereo clips can be played straight from their samples.
  if (Mix_OpenAudioDevice(AudioClip::kSampleRate, AUDIO_S16SYS, 2, frames, nullptr, 0) != 0) {
    error = std::string("cannot open the sound device with driver '") +
            (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + "' (" + Mix_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
  State& s = *b->s_;
  s.driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
  s.requestedFrames = frames;
  const int channels = std::clamp(options.channels, 1, kMaxChannels);
  Mix_AllocateChannels(channels);
  s.channels.resize(static_cast<std::size_t>(channels));
  Mix_MasterVolume(MIX_MAX_VOLUME);
  Mix_SetPostMix(&State::postMix, &s);
  gMixerOpen = true;
  return b;
}

SdlAudioBackend::~SdlAudioBackend() {
  Mix_HaltChannel(-1);
  Mix_SetPostMix(nullptr, nullptr);
  for (State::Cached& c : s_->chunks) Mix_FreeChunk(c.chunk);
  s_->chunks.clear();
  if (s_->silenceChunk) Mix_FreeChunk(s_->silenceChunk);
  s_->silenceChunk = nullptr;
  s_->channels.clear();  // the streams: no channel plays any more
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gMixerOpen = false;
}

void SdlAudioBackend::prepare(const AudioClip& clip) {
  // A streamed clip is read as it plays; there is nothing to make before.
  if (clip.isValid() && clip.frames() > 0 && !clip.isStreamed()) s_->chunkFor(clip);
}

VoiceId SdlAudioBackend::start(const AudioClip& clip, const VoiceStart& how) {
  if (!clip.isValid() || clip.frames() == 0) return kNoVoice;
  const bool streaming = clip.isStreamed() && how.loop;
  std::unique_ptr<AudioStream> stream;
  Mix_Chunk* chunk = nullptr;
  if (streaming) {
    chunk = s_->loopCarrier();
    if (chunk) stream = clip.openStream();
    if (chunk && !stream) {
      log("sound: clip '" + clip.name() + "' could not be streamed; it stays silent");
      chunk = nullptr;
    }
  } else {
    chunk = s_->chunkFor(clip);
  }
  if (!chunk) return kNoVoice;
  const int ch = s_->freeChannel();
  if (ch < 0) return kNoVoice;
  State::Channel& c = s_->channels[static_cast<std::size_t>(ch)];
  c.voice = s_->nextVoice++;
  if (s_->nextVoice == kNoVoice) s_->nextVoice = 1;
  c.volume = how.volume;
  c.muted = how.muted;
  // The channel is idle: the audio thread does not touch its old stream any more.
  c.stream = std::move(stream);
  // The volume is set before the channel starts, so no buffer is mixed at the previous sound's level.
  s_->applyVolume(ch);
  // The effect goes on before the channel starts (the mixer drops a channel's effects when it
  // stops), so the first buffer mixed already holds the stream's first frames.
  if (streaming && Mix_RegisterEffect(ch, &State::streamEffect, nullptr, c.stream.get()) == 0) {
    log("sound: clip '" + clip.name() + "' could not be streamed (" + Mix_GetError() + "); it stays silent");
    c.voice = kNoVoice;
    c.stream.reset();
    return kNoVoice;
  }
  if (Mix_PlayChannel(ch, chunk, how.loop ? -1 : 0) < 0) {
    log("sound: clip '" + clip.name() + "' did not start (" + Mix_GetError() + ")");
    if (streaming) Mix_UnregisterAllEffects(ch);
    c.voice = kNoVoice;
    c.stream.reset();
    return kNoVoice;
  }
  return c.voice;
}

void SdlAudioBackend::stop(VoiceId voice) {
  const int ch = s_->channelOf(voice);
  if (ch < 0) return;
  Mix_HaltChannel(ch);  // waits for a running mix: afterwards the stream is ours alone
  State::Channel& c = s_->channels[static_cast<std::size_t>(ch)];
  c.voice = kNoVoice;
  c.stream.reset();
}

void SdlAudioBackend::setMuted(VoiceId voice, bool muted) {
  const int ch = s_->channelOf(voice);
  if (ch < 0) return;
  s_->channels[static_cast<std::size_t>(ch)].muted = muted;
  s_->applyVolume(ch);
}

void SdlAudioBackend::setVolume(VoiceId voice, float volume) {
  const int ch = s_->channelOf(voice);
  if (ch < 0) return;
  s_->channels[static_cast<std::size_t>(ch)].volume = volume;
  s_->applyVolume(ch);
}

bool SdlAudioBackend::isPlaying(VoiceId voice) const { return s_->channelOf(voice) >= 0; }

void SdlAudioBackend::setListenerVolume(float volume) { Mix_MasterVolume(toMixVolume(volume)); }

void SdlAudioBackend::releaseUnused() {
  for (std::size_t i = 0; i < s_->channels.size(); ++i) {
    if (Mix_Playing(static_cast<int>(i)) == 0) s_->channels[i].stream.reset();
  }
  std::erase_if(s_->chunks, [&](const State::Cached& c) {
    for (std::size_t i = 0; i < s_->channels.size(); ++i) {
      const int ch = static_cast<int>(i);
      if (Mix_Playing(ch) != 0 && Mix_GetChunk(ch) == c.chunk) return false;
    }
    Mix_FreeChunk(c.chunk);
    return true;
  });
}

const std::string& SdlAudioBackend::driver() const { return s_->driver; }

int SdlAudioBackend::bufferFrames() const {
  const int seen = s_->callbackFrames.load(std::memory_order_relaxed);
  return seen > 0 ? seen : s_->requestedFrames;
}

std::uint64_t SdlAudioBackend::framesMixed() const { return s_->framesMixed.load(std::memory_order_acquire); }

void SdlAudioBackend::setMixTap(MixTap tap, void* user) {
  // Taking the hook off waits for a running mix to finish, so the tap never changes under it.
  Mix_SetPostMix(nullptr, nullptr);
  s_->tap = tap;
  s_->tapUser = user;
  Mix_SetPostMix(&State::postMix, s_.get());
}

namespace {
// The silent fallback, holding SDL's audio subsystem until it goes. Closing the subsystem right
// after a device failed to open waits for SDL's device-watching thread (ALSA's sleeps in steps
// of 100 ms), which would hold up a start-up on a machine without a sound card.
class SilentAfterFailedDevice final : public NullAudioBackend {
 public:
  explicit SilentAfterFailedDevice(bool holdsAudio)
      : NullAudioBackend(NullAudioBackend::Recording::Off), holdsAudio_(holdsAudio) {}
  ~SilentAfterFailedDevice() override {
    if (holdsAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  bool holdsAudio_;
};
}  // namespace

std::unique_ptr<AudioBackend> openSdlAudio(const SdlAudioOptions& options) {
  // One reference of our own to the subsystem, so a failed open below does not close it.
  const bool held = !gMixerOpen && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  std::string error;
  std::unique_ptr<SdlAudioBackend> b = SdlAudioBackend::open(options, error);
  if (b) {
    if (held) SDL_QuitSubSystem(SDL_INIT_AUDIO);  // the backend holds its own
    return b;
  }
  log("sound: " + error + "; the game goes on without sound");
  return std::make_unique<SilentAfterFailedDevice>(held);
}

}  // namespace engine
