#pragma once
// Animation clips as data: per bone, keyframed rotations (spherical blend between keys),
// translations and scales (straight blend). Keys are offsets from the bone's bind pose, so a
// clip survives a change of the skeleton's proportions: a rotation key turns the bone further
// from its bind rotation, a translation key moves it from its bind position, a scale key
// multiplies its bind scale. Bones a clip does not name stay in their bind pose.
//
//   {"clips": {"Run": {"duration": 0.5,
//                      "tracks": {"thigh_L": {"rotation": [[0, [-30, 0, 0]], [0.25, [30, 0, 0]], ...],
//                                 "hips":    {"position": [[0, [0, 0, 0]], [0.125, [0, 0.05, 0]]],
//                                             "scale":    [[0, [1, 1, 1]]]}}}}}
//
// A key is [time in seconds, value]; rotation values are Euler degrees [x, y, z] or a quaternion
// [x, y, z, w]. Times rise strictly within a channel and lie within the duration, which is the
// last key's time when "duration" is left out. Before its first key a channel holds that key's
// value, after its last key the last one.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/skeleton.h"

namespace engine::anim {

struct Track {
  int bone = 0;
  std::vector<float> rotationTimes;
  std::vector<glm::quat> rotations;
  std::vector<float> positionTimes;
  std::vector<glm::vec3> positions;
  std::vector<float> scaleTimes;
  std::vector<glm::vec3> scales;
};

struct Clip {
  std::string name;
  float duration = 0.0F;
  std::vector<Track> tracks;

  // Writes the clip's pose at `time` (clamped to 0..duration) into `pose`, one entry per bone of
  // the skeleton it was loaded against, starting from `bind`.
  void sample(float time, const std::vector<Bone>& bones, BonePose* pose) const;
};

class ClipSet {
 public:
  std::string source;
  std::map<std::string, Clip, std::less<>> clips;

  const Clip* find(std::string_view name) const;
};

struct ClipLoad {
  std::shared_ptr<const ClipSet> clips;  // null when the file was refused
  std::string error;
  bool ok() const { return clips != nullptr; }
};

// Reads and checks a clip file against the skeleton its clips will move. A refused file (any
// clip in it wrong) gives one log line naming the file and the problem, and null clips.
ClipLoad loadClips(const std::filesystem::path& file, const SkeletonData& skeleton);
ClipLoad parseClips(std::string_view json, std::string source, const SkeletonData& skeleton);

}  // namespace engine::anim
