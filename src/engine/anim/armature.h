#pragma once
// The component that brings a skeleton to life: its bones become scene objects (children with
// transforms) under the component's object, so rigid pieces hung on a bone move with it, and
// its animation player poses them from the clips after every frame's entries.
//
// Playing: play(name, repeat) starts a clip from its beginning, `repeat` times (below 1: for
// ever), and writes an "anim" trace event; isCompleted() tells whether the clip started last
// has played all its repeats. A started clip blends in from the pose before it over
// `crossFade` seconds. A clip started in a frame is shown at its beginning in that frame; its
// clock runs on game time from the next. Without clips (a refused file) the bones keep the bind
// pose and every clip counts as completed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/skeleton.h"
#include "engine/app.h"

namespace engine::anim {

class Armature : public ComponentOf<Armature> {
 public:
  float crossFade = 0.1F;  // seconds

  // Makes the bone objects under this object in the bind pose and takes the clips (either may
  // be null: no skeleton builds no bones). Call once, before the first frame of the object.
  void build(App& app, std::shared_ptr<const SkeletonData> skeleton, std::shared_ptr<const ClipSet> clips);

  // Swaps the clips the player draws from (null: none); whatever played stops, the pose stays.
  void setClips(std::shared_ptr<const ClipSet> clips);

  const SkeletonData* skeleton() const { return skeleton_.get(); }
  const ClipSet* clips() const { return clips_.get(); }
  std::size_t boneCount() const { return bones_.size(); }
  GameObject* bone(std::size_t index) const { return index < bones_.size() ? bones_[index].get() : nullptr; }
  GameObject* bone(std::string_view name) const;

  // False when there is no clip of that name (one log line per name and armature).
  bool play(std::string_view clipName, int repeat);
  bool isCompleted() const;
  // The clip started last, empty when none is playing.
  std::string_view currentClip() const;
  int currentRepeat() const { return repeat_; }
  // Seconds since the clip started, all repeats counted (held at the end once completed).
  float playTime() const { return time_; }

  // Moves the player's clock by `dt` seconds and poses the bones. onAfterFrame calls it with the
  // frame's game time; allocation-free.
  void advance(float dt);

  void onAfterFrame() override;
  void onCloned(const CloneMap& map) override;

 private:
  void writePose();
  bool loops() const { return repeat_ < 1; }

  std::shared_ptr<const SkeletonData> skeleton_;
  std::shared_ptr<const ClipSet> clips_;
  std::vector<Ref<GameObject>> bones_;
  std::vector<BonePose> pose_;  // the pose last written
  std::vector<BonePose> from_;  // the pose a cross-fade starts from
  std::vector<std::string> unknownNamesLogged_;
  const Clip* clip_ = nullptr;
  int repeat_ = 0;
  float time_ = 0.0F;
  float fadeTime_ = 0.0F;
  bool fading_ = false;
  bool fresh_ = false;  // started in this frame: shown at its beginning
  bool posed_ = false;  // a clip has posed the bones since they were built
};

}  // namespace engine::anim
