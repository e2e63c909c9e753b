#pragma once
// The new-high-score celebration on the game-over popup: the image "HighScoreAniImage" plays
// its "Show" animation and this object's particles burst, once per run, after the save-me
// offer has been dismissed or has run out. It fires only when the final score beats the high
// score the run started with: a tie is no new best. The image is looked up by name among active
// objects.
#include <string_view>

#include "engine/app.h"

namespace engine {
class ParticleSystem;
}

class HighScoreScript : public engine::ComponentOf<HighScoreScript> {
 public:
  static constexpr const char* kImageName = "HighScoreAniImage";

  void onCreate() override;
  void onFrame() override;
  // Resets the image's "Show" trigger; the text is not used.
  void PlayHighScoreAnimation(std::string_view str);

  bool played() const { return playParticleInt == 1; }

 private:
  engine::Ref<engine::ParticleSystem> ps;
  int playParticleInt = 0;
  // The record as it stood while the run was going: the score's booking raises the record to
  // the final score as soon as the run is over, so the record then cannot tell a new best from
  // a tie.
  int bestBefore_ = 0;
};
