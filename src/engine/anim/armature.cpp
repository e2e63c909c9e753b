/*
 * Builds one scene object per skeleton bone and poses them from the playing clip. play only sets
 * up state; advance moves the clock, samples the clip into pose_, blends it with from_ during a
 * fade, and writePose copies the result to the transforms. bones_, pose_ and from_ share the
 * skeleton's bone order, so one index means the same bone in all three. build has to come first,
 * since it sizes them.
 */
#include "engine/anim/armature.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/log.h"

namespace engine::anim {

void Armature::build(App& app, std::shared_ptr<const SkeletonData> skeleton, std::shared_ptr<const ClipSet> clips) {
  skeleton_ = std::move(skeleton);
  clips_ = std::move(clips);
  bones_.clear();
  clip_ = nullptr;
  posed_ = false;
  if (!skeleton_) return;
  const std::size_t n = skeleton_->bones.size();
  bones_.reserve(n);
  pose_.resize(n);
  from_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Bone& b = skeleton_->bones[i];
    GameObject& o = app.createObject(b.name);
    // A parent must stand before its children in the skeleton, because bones_ holds only the bones
    // made so far. A negative parent marks a root, hung under this component's object.
    GameObject* parent = b.parent < 0 ? &gameObject() : bones_[static_cast<std::size_t>(b.parent)].get();
    o.setParent(parent, false);
    o.setLayer(gameObject().layer());
    bones_.emplace_back(&o);
    pose_[i] = b.bind;
  }
  writePose();
}

void Armature::setClips(std::shared_ptr<const ClipSet> clips) {
  clips_ = std::move(clips);
  // clip_ points into the old set, which may be freed once clips_ lets go of it, so it must not
  // survive the swap.
  clip_ = nullptr;
  fading_ = false;
  unknownNamesLogged_.clear();
}

GameObject* Armature::bone(std::string_view name) const {
  if (!skeleton_) return nullptr;
  const int i = skeleton_->findBone(name);
  return i < 0 ? nullptr : bone(static_cast<std::size_t>(i));
}

bool Armature::play(std::string_view clipName, int repeat) {
  const Clip* clip = clips_ ? clips_->find(clipName) : nullptr;
  if (!clip) {
    // A refused clip file was reported when it was read; only a name missing from a good file
    // is news, and once is enough for a name asked for every frame.
    if (clips_ &&
        std::find(unknownNamesLogged_.begin(), unknownNamesLogged_.end(), clipName) == unknownNamesLogged_.end()) {
      unknownNamesLogged_.emplace_back(clipName);
      engine::log("anim: no clip " + std::string(clipName) + " in " + clips_->source);
    }
    // Stops the clip that was playing too. isCompleted() then returns true, so code waiting for
    // the refused clip does not wait for ever.
    clip_ = nullptr;
    return false;
  }
  // The first clip after build starts unblended, as posed_ is still false. A clip started in
  // mid-fade blends from the mixed pose last written, so the bones do not jump.
  if (posed_ && crossFade > 0.0F) {
    from_ = pose_;  // same size: no allocation
    fading_ = true;
    fadeTime_ = 0.0F;
  } else {
    fading_ = false;
  }
  clip_ = clip;
  repeat_ = repeat;
  time_ = 0.0F;
  fresh_ = true;
  Trace& trace = App::current().trace();
  if (JsonWriter* w = trace.beginEvent("anim")) {
    w->key("name").value(clip->name).key("repeat").value(repeat);
    trace.endEvent();
  }
  return true;
}

bool Armature::isCompleted() const {
  if (!clip_) return true;
  // A 0.5 s clip played 3 times completes at 1.5 s. advance clamps time_ to this same product, so
  // the comparison does reach equality.
  return !loops() && time_ >= clip_->duration * static_cast<float>(repeat_);
}

std::string_view Armature::currentClip() const { return clip_ ? std::string_view(clip_->name) : std::string_view(); }

void Armature::advance(float dt) {
  if (!clip_ || !skeleton_) return;
  // The first advance after play ignores dt, leaving both clocks at 0. In a fade that makes w 0,
  // so the old pose still shows in full.
  if (fresh_) {
    fresh_ = false;
  } else {
    time_ += dt;
    if (fading_) fadeTime_ += dt;
  }
  const float duration = clip_->duration;
  float local = 0.0F;
  if (loops()) {
    // Wrapped as it goes, so a clip that loops for an hour keeps its precision.
    if (time_ >= duration) time_ = std::fmod(time_, duration);
    local = time_;
  } else {
    const float end = duration * static_cast<float>(repeat_);
    time_ = std::min(time_, end);
    // With a 2 s clip played 3 times, 5 s samples at 1 s. At the 6 s end fmod would give 0 and
    // snap back to the first pose, so the duration itself is used.
    local = time_ >= end ? duration : std::fmod(time_, duration);
  }
  clip_->sample(local, skeleton_->bones, pose_.data());
  if (fading_) {
    // With crossFade at 0.1, 0.025 s into the fade w is 0.25: a quarter new clip, the rest from_.
    // From 1 on the sampled pose stands alone.
    const float w = fadeTime_ / crossFade;
    if (w >= 1.0F) {
      fading_ = false;
    } else {
      for (std::size_t i = 0; i < pose_.size(); ++i) {
        pose_[i].position = glm::mix(from_[i].position, pose_[i].position, w);
        pose_[i].rotation = glm::slerp(from_[i].rotation, pose_[i].rotation, w);
        pose_[i].scale = glm::mix(from_[i].scale, pose_[i].scale, w);
      }
    }
  }
  posed_ = true;
  writePose();
}

void Armature::writePose() {
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    // A bone whose object is gone is skipped, and the others are still posed.
    if (GameObject* o = bones_[i].get()) {
      Transform& t = o->transform();
      t.setLocalPosition(pose_[i].position);
      t.setLocalRotation(pose_[i].rotation);
      t.setLocalScale(pose_[i].scale);
    }
  }
}

void Armature::onAfterFrame() { advance(App::current().time().deltaTime); }

void Armature::onCloned(const CloneMap& map) {
  // Points the clone at its own bone objects; otherwise it would pose those of the original.
  for (Ref<GameObject>& b : bones_) map.remap(b);
}

}  // namespace engine::anim
