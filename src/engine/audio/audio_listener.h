#pragma once
// The ear of the app: one global volume for every sound, effects and music alike (0 silences
// the app, 1 restores it). It lives in the current app's AudioSystem, so it lasts as long as
// the app; with no audio system it reads 1 and setting it does nothing.
namespace engine {

class AudioListener {
 public:
  static float volume();
  static void setVolume(float volume);  // clamped to 0..1
};

}  // namespace engine
