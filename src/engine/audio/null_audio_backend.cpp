/*
 * Simulates playback from clock readings alone: a voice is stored with its start time, and
 * finished() compares the time elapsed with the clip's length. Lookups by id go through find(),
 * which treats an ended voice as absent even before prune() removes it, so answers stay right
 * between updates. Operations that take effect pass through record(), which reads the same clock.
 */
#include "engine/audio/null_audio_backend.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/log.h"

namespace engine {
namespace {

struct Now {
  std::uint64_t frame = 0;
  double seconds = 0.0;
};

Now now() {
  const App* app = App::currentOrNull();
  // With no app the clock stands at 0, so a voice started then does not age.
  if (!app) return {};
  return {app->time().frameCount, app->time().realtimeSinceStartup};
}

// Clock readings are sums of frame durations: a half-second clip started at 1/60 s must end at
// 31/60 s, not a frame later to rounding.
constexpr double kTimeEpsilon = 1e-9;

float clamp01(float v) { return std::isnan(v) ? 0.0F : std::clamp(v, 0.0F, 1.0F); }

}  // namespace

bool NullAudioBackend::finished(const Voice& v, double nowSeconds) const {
  // A loop never finishes. A 0.5 s clip started at 1.0 ends at a reading of 1.5, and also at
  // 1.4999999995, because the epsilon absorbs the shortfall.
  return !v.loop && nowSeconds - v.startTime + kTimeEpsilon >= v.clip.seconds();
}

const NullAudioBackend::Voice* NullAudioBackend::find(VoiceId voice) const {
  if (voice == kNoVoice) return nullptr;
  const double t = now().seconds;
  for (const Voice& v : voices_) {
    if (v.id == voice) return finished(v, t) ? nullptr : &v;
  }
  return nullptr;
}

NullAudioBackend::Voice* NullAudioBackend::find(VoiceId voice) {
  // The voice belongs to a non-const object here, so casting const away lets one search serve both
  // overloads.
  return const_cast<Voice*>(static_cast<const NullAudioBackend*>(this)->find(voice));
}

void NullAudioBackend::record(AudioOp op, const Voice* v, float value) {
  if (!recording_) return;
  if (events_.size() >= kMaxEvents) {
    // Each lost event is counted but only the first logs; clearEvents() zeroes the count, so a
    // record that fills again logs again.
    if (dropped_++ == 0)
      log("null audio backend: the record is full at " + std::to_string(kMaxEvents) +
          " events; later ones are dropped");
    return;
  }
  const Now n = now();
  AudioEvent& e = events_.emplace_back();
  e.frame = n.frame;
  e.time = n.seconds;
  e.op = op;
  e.value = value;
  if (v) {
    e.voice = v->id;
    e.clip = v->clip;
    e.loop = v->loop;
  }
}

void NullAudioBackend::prune() {
  const double t = now().seconds;
  std::erase_if(voices_, [&](const Voice& v) { return finished(v, t); });
}

VoiceId NullAudioBackend::start(const AudioClip& clip, const VoiceStart& how) {
  if (!clip.isValid() || clip.frames() == 0) return kNoVoice;
  prune();  // keeps the list short even when nobody calls update()
  Voice& v = voices_.emplace_back();
  v.id = nextVoice_++;
  // When the counter wraps it skips kNoVoice, so no voice gets the id that means none.
  if (nextVoice_ == kNoVoice) nextVoice_ = 1;
  v.clip = clip;
  v.startTime = now().seconds;
  v.volume = clamp01(how.volume);
  v.loop = how.loop;
  v.muted = how.muted;
  record(how.oneShot ? AudioOp::PlayOneShot : AudioOp::Play, &v, v.volume);
  return v.id;
}

void NullAudioBackend::stop(VoiceId voice) {
  const Voice* v = find(voice);
  // A voice that already ran out leaves no Stop event, so Stop events mark only sounds cut short.
  if (!v) return;
  // Recorded before the erase, because v points into voices_ and the event copies its id and clip.
  record(AudioOp::Stop, v, 0.0F);
  std::erase_if(voices_, [voice](const Voice& x) { return x.id == voice; });
}

void NullAudioBackend::setMuted(VoiceId voice, bool muted) {
  Voice* v = find(voice);
  if (!v) return;
  v->muted = muted;
  record(muted ? AudioOp::Mute : AudioOp::Unmute, v, 0.0F);
}

void NullAudioBackend::setVolume(VoiceId voice, float volume) {
  Voice* v = find(voice);
  if (!v) return;
  v->volume = clamp01(volume);
  record(AudioOp::Volume, v, v->volume);
}

bool NullAudioBackend::isPlaying(VoiceId voice) const { return find(voice) != nullptr; }

void NullAudioBackend::setListenerVolume(float volume) {
  // Kept apart from the voices' own volumes, so volume() does not include it.
  listenerVolume_ = clamp01(volume);
  record(AudioOp::ListenerVolume, nullptr, listenerVolume_);
}

void NullAudioBackend::update() { prune(); }

std::size_t NullAudioBackend::count(AudioOp op, std::string_view clipName) const {
  return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
    return e.op == op && (clipName.empty() || e.clip.name() == clipName);
  }));
}

void NullAudioBackend::clearEvents() {
  events_.clear();
  dropped_ = 0;
}

bool NullAudioBackend::isMuted(VoiceId voice) const {
  const Voice* v = find(voice);
  return v && v->muted;
}

float NullAudioBackend::volume(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->volume : -1.0F;
}

double NullAudioBackend::position(VoiceId voice) const {
  const Voice* v = find(voice);
  if (!v) return -1.0;
  const double elapsed = now().seconds - v->startTime;
  // A loop wraps: 2.5 s into a 1 s clip gives 0.5. Other clips need no upper limit, since find()
  // rejects them once their length has passed.
  return v->loop ? std::fmod(elapsed, v->clip.seconds()) : elapsed;
}

std::size_t NullAudioBackend::playingCount() const {
  const double t = now().seconds;
  return static_cast<std::size_t>(
      std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return !finished(v, t); }));
}

}  // namespace engine
