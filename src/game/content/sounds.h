#pragma once
// The game's sound effects, synthesised by our own code (oscillators, envelopes,
// noise and filters; nothing recorded or downloaded). Mono, 16-bit, 44.1 kHz, peaks at
// kEffectPeak. The list is in the order the sound board addresses its clips:
//
//   0 alien_from_down        a cube rising out of the track: an upward whoosh
//   1 alien_from_Up          a falling cube landing: a thud
//   2 PowerUp                the boost starting: a rising arpeggio over a sweep
//   3 OncollisionGameOver    the crash: a noise burst with a low boom and debris
//   4 OnbuttonClick          a short click
//   5 OnFallinGameOver       the fall: a long descending whistle
//   6 OnBluecoincollision    a blue coin: a bright, ringing bell
//   7 OnYellowcoincollision  a yellow coin: the classic two-note ping
//   8 PlayerSelection        the roster turning: a soft swish with a tick
//   9 CubeSlide              a cube sliding to another lane: a filtered-noise scrape
//  10 ThunderSounds          thunder: a crack, then rolling low rumble
//  11 WingPowerUp            the wing: airy flutter with a high shimmer
#include <vector>

#include "engine/audio/audio_clip.h"

namespace game::content {

inline constexpr int kEffectCount = 12;
inline constexpr float kEffectPeak = 0.8F;  // of full scale, leaving room for the music under it

// The names of the clips, in order (the sound board's operation names).
extern const char* const kEffectNames[kEffectCount];

// Each clip's length in seconds, in the list's order.
inline constexpr float kEffectSeconds[kEffectCount] = {0.75F, 0.45F, 0.95F, 1.1F, 0.06F, 1.2F,
                                                       0.75F, 0.42F, 0.26F, 0.4F, 3.0F,  1.0F};

// Makes the twelve clips anew in memory (about 20 ms of one core). Deterministic: same samples
// every time.
std::vector<engine::AudioClip> makeEffectClips();
// Starts making the process's one set on another thread and returns at once. Only a sound
// device reads the samples: call it early in a start-up that opens one.
void prepareEffectClips();
// Waits for the set started by prepareEffectClips (or by a read); returns at once when none was.
// The process must not end while it is being made.
void waitForEffectClips();
// The process's clips: streamed clips of the effects' lengths whose samples come from that one
// set, made at the first read. Getting them makes nothing; clips are immutable, so sharing is
// safe.
const std::vector<engine::AudioClip>& effectClips();

}  // namespace game::content
