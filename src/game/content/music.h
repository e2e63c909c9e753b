#pragma once
// The in-game music, composed and synthesised by our own code at start-up: an A-minor piece at
// 126 beats a minute, 44 bars of 4/4 (about 84 s) that loop seamlessly. Six sections in turn
// change the harmony, the drums, the bass line, the arpeggios and the melody (an intro; a
// theme; a second theme; a breakdown that builds back up; the theme with ornaments and a second
// voice; the second theme an octave up, ending on the dominant that leads back into the intro),
// so no stretch repeats before the loop does. Drums, bass, pad, arpeggio and a lead with a
// ping-pong echo, stereo 16-bit 44.1 kHz. Deterministic: the same samples every time.
#include "engine/audio/audio_clip.h"

namespace game::content {

inline constexpr int kMusicBeatsPerMinute = 126;
inline constexpr int kMusicBars = 44;
// A sixteenth note is a whole number of frames at this tempo (44100 * 15 / 126).
inline constexpr int kMusicFramesPerSixteenth = 5250;
inline constexpr int kMusicFramesPerBar = 16 * kMusicFramesPerSixteenth;
inline constexpr int kMusicFrames = kMusicBars * kMusicFramesPerBar;
inline constexpr float kMusicPeak = 0.6F;  // of full scale: effects play on top

// Makes the loop anew: about 0.2 s of one core and 60 MB while it runs (15 MB kept).
engine::AudioClip makeIngameMusic();
// Starts making the process's one copy on another thread and returns at once; call it early
// in start-up so the music is ready by the time a run starts.
void prepareIngameMusic();
// Waits until the music made in the background is done. The process must not end while the
// composer runs: its thread reads data that static destruction would free under it.
void waitForIngameMusic();
// The process's one copy; waits for it if it is still being made (starting it if need be).
// Clips are immutable, so every caller may share it.
const engine::AudioClip& ingameMusic();

}  // namespace game::content
