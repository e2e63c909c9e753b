#pragma once
// The in-game music, composed and synthesised by our own code as it plays: an A-minor piece at
// 126 beats a minute, 44 bars of 4/4 (about 84 s) that loop seamlessly. Six sections in turn
// change the harmony, the drums, the bass line, the arpeggios and the melody (an intro; a
// theme; a second theme; a breakdown that builds back up; the theme with ornaments and a second
// voice; the second theme an octave up, ending on the dominant that leads back into the intro),
// so no stretch repeats before the loop does. Drums, bass, pad, arpeggio and a lead with a
// ping-pong echo, stereo 16-bit 44.1 kHz. Deterministic: the same samples every time, in
// whatever pieces they are made.
#include "engine/audio/audio_clip.h"

namespace game::content {

inline constexpr int kMusicBeatsPerMinute = 126;
inline constexpr int kMusicBars = 44;
// A sixteenth note is a whole number of frames at this tempo (44100 * 15 / 126).
inline constexpr int kMusicFramesPerSixteenth = 5250;
inline constexpr int kMusicFramesPerBar = 16 * kMusicFramesPerSixteenth;
inline constexpr int kMusicFrames = kMusicBars * kMusicFramesPerBar;
inline constexpr float kMusicPeak = 0.6F;  // of full scale: effects play on top

// The whole loop in memory, made as a stream makes it: for tests and tools that read every
// sample (15 MB; about 0.2 s of one core).
engine::AudioClip makeIngameMusic();
// Starts composing the process's one score (the instruments' sounds and where they play, about 10
// megabytes) on another thread and returns at once. Only a sound device needs it: call it early
// in a start-up that opens one, so the score is ready when a run starts the music.
void prepareIngameMusic();
// Waits for a composition started by prepareIngameMusic (or by a stream); returns at once when
// none was. The process must not end while the composer runs: its thread reads data that
// static destruction would free under it.
void waitForIngameMusic();
// The process's music: a streamed clip of kMusicFrames frames, made piece by piece as a backend
// reads it. Getting the clip composes nothing; opening its stream waits for the score (starting
// it if need be).
const engine::AudioClip& ingameMusic();

}  // namespace game::content
