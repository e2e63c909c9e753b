#pragma once
// The game's own clips, drawn frame by frame on the CPU: the intro (the title over three lanes
// rushing towards the viewer) and the short clip the rewarded-video provider shows.
#include <string_view>
#include <vector>

#include "intro_clip/clip_writer.h"
#include "intro_clip/picture.h"

namespace clip_art {

struct ClipDesign {
  std::string_view name;
  ClipSettings settings;
  double seconds = 4.0;
  void (*drawFrame)(Picture& picture, double t, double seconds) = nullptr;
  // Interleaved stereo at ClipWriter::kSampleRate, `seconds` long.
  std::vector<float> (*makeSound)(double seconds) = nullptr;
};

// "intro" and "reward"; null for any other name.
const ClipDesign* findClipDesign(std::string_view name);

void drawIntroFrame(Picture& picture, double t, double seconds);
std::vector<float> introSound(double seconds);
void drawRewardFrame(Picture& picture, double t, double seconds);
std::vector<float> rewardSound(double seconds);

}  // namespace clip_art
