#pragma once
// A skeleton as data: bones in parent-before-child order with their bind pose, a palette of
// named colours, and the rigid pieces ("parts") that sit on bones. Loaded from a JSON file and
// shared, read-only, by every armature built from it.
//
//   {"bones":  [{"name": "hips", "parent": "root", "position": [x, y, z], "rotation": [x, y, z],
//                "scale": [x, y, z]}, ...],
//    "colours": {"fur": "E8742A", "eye": "101010FF"},
//    "parts":  [{"bone": "head", "shape": "sphere", "size": [x, y, z], "position": [x, y, z],
//                "rotation": [x, y, z], "colour": "fur", "glow": 0.5}, ...]}
//
// Rotations are Euler angles in degrees (the transform's convention) or a quaternion [x, y, z, w].
// A bone without "parent" hangs from the armature's object. "position", "rotation", "scale",
// "parts" and "colours" may be left out. The skeleton knows no meshes: a part's shape is a name
// the code that dresses the armature understands.
#include <filesystem>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::anim {

struct BonePose {
  glm::vec3 position{0.0F};
  glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
  glm::vec3 scale{1.0F};
};

struct Bone {
  std::string name;
  int parent = -1;  // index of an earlier bone; -1 for a bone that hangs from the armature
  BonePose bind;
};

struct Part {
  int bone = 0;
  std::string shape;
  glm::vec3 size{1.0F};
  glm::vec3 position{0.0F};
  glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
  glm::vec4 colour{1.0F};
  float glow = 0.0F;  // 0..1: how much of its colour the part emits (eyes, lamps)
};

class SkeletonData {
 public:
  std::string source;  // the file it came from, for messages
  std::vector<Bone> bones;
  std::vector<Part> parts;

  // Index of the bone of that name, -1 when there is none.
  int findBone(std::string_view name) const;
};

struct SkeletonLoad {
  std::shared_ptr<const SkeletonData> skeleton;  // null when the file was refused
  std::string error;                             // why it was refused
  bool ok() const { return skeleton != nullptr; }
};

// Reads and checks a skeleton file. A refused file gives one log line naming the file and the
// problem, and a null skeleton; nothing throws.
SkeletonLoad loadSkeleton(const std::filesystem::path& file);
// The same from text already in memory; `source` names it in messages.
SkeletonLoad parseSkeleton(std::string_view json, std::string source);

}  // namespace engine::anim
