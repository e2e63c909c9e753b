/*
 * Turns clip JSON into keyframe tracks and plays them back as bone poses. Loading runs from text
 * to parseClips to readClip to readChannel, where each problem is thrown as a FileProblem and ends
 * in refuse, so a caller gets either a whole set or none. Bone names become indices while loading,
 * which ties a clip to the bone order of the skeleton it was read against. Sampling leans on what
 * loading checked, namely rising key times, a positive duration and known bones, and does not test
 * them again.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <utility>

#include "engine/anim/anim_json.h"
#include "engine/log.h"

namespace engine::anim {

using detail::FileProblem;
using detail::inQuotes;
using detail::Json;

namespace {

// The key interval around `t`: index of the key at or before it and the blend to the next.
struct Span {
  std::size_t at = 0;
  float blend = 0.0F;
  // While true, the value at `at` stands alone and `blend` and the key after it must not be used.
  bool single = true;
};

// With times 0, 0.25, 0.5 and t = 0.3, the first later key is index 2, so `at` is 1 and `blend` is
// 0.05 / 0.25 = 0.2.
Span spanOf(const std::vector<float>& times, float t) {
  Span s;
  if (times.size() < 2 || t <= times.front()) return s;
  // Catching the last key here keeps upper_bound from returning end(), so `at + 1` below is a
  // valid index.
  if (t >= times.back()) {
    s.at = times.size() - 1;
    return s;
  }
  const auto next = std::upper_bound(times.begin(), times.end(), t);
  s.at = static_cast<std::size_t>(next - times.begin()) - 1;
  // The divisor is above zero, since times[at] <= t < times[at + 1].
  s.blend = (t - times[s.at]) / (times[s.at + 1] - times[s.at]);
  s.single = false;
  return s;
}

// Needs at least one key, and `values` as long as `times`; Clip::sample skips empty channels
// before calling.
template <class V, class Blend>
V sampleChannel(const std::vector<float>& times, const std::vector<V>& values, float t, Blend blend) {
  const Span s = spanOf(times, t);
  return s.single ? values[s.at] : blend(values[s.at], values[s.at + 1], s.blend);
}

// One channel: [[time, value], ...] with times rising strictly from 0 up.
template <class V, class Read>
float readChannel(const Json& keys, const std::string& where, std::vector<float>& times, std::vector<V>& values,
                  Read readValue) {
  // Fills `times` and `values` in step and returns the time of the last key, which is the latest
  // one because times rise.
  if (!keys.is_array()) throw FileProblem(where + " must be a list of keys [time, value]");
  if (keys.empty()) throw FileProblem(where + " has no keys");
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const Json& key = keys[k];
    const std::string at = where + " key " + std::to_string(k + 1);
    if (!key.is_array() || key.size() != 2) throw FileProblem(at + " must be [time, value]");
    const float t = detail::number(key[0], at + " time");
    if (t < 0.0F) throw FileProblem(at + " has a negative time");
    // Equal times are refused too. The binary search in spanOf relies on this order. Messages
    // count keys from 1, so `k` is the number of the previous key.
    if (!times.empty() && !(t > times.back())) {
      throw FileProblem(at + " at " + detail::seconds(t) + " does not come after key " + std::to_string(k) + " at " +
                        detail::seconds(times.back()) + " (keys must rise in time)");
    }
    times.push_back(t);
    values.push_back(readValue(key[1], at));
  }
  return times.back();
}

Clip readClip(const std::string& name, const Json& c, const SkeletonData& skeleton) {
  Clip clip;
  clip.name = name;
  const std::string where = "clip " + inQuotes(name);
  if (!c.is_object()) throw FileProblem(where + " must be a JSON object");
  detail::onlyKeys(c, {"duration", "tracks"}, where);
  const Json& tracks = detail::member(c, "tracks", where);
  if (!tracks.is_object() || tracks.empty()) throw FileProblem(where + " is empty: it moves no bone");
  // Latest key time over all channels of all bones.
  float lastKey = 0.0F;
  for (const auto& [boneName, channels] : tracks.items()) {
    const std::string at = where + " bone " + inQuotes(boneName);
    Track track;
    track.bone = skeleton.findBone(boneName);
    // Clip::sample indexes with this number unchecked, so an unknown bone has to stop the load
    // here.
    if (track.bone < 0) throw FileProblem(at + ": the skeleton " + skeleton.source + " has no such bone");
    if (!channels.is_object() || channels.empty())
      throw FileProblem(at + " is empty: give it rotation, position or scale keys");
    detail::onlyKeys(channels, {"rotation", "position", "scale"}, at);
    // A channel left out keeps its vectors empty, which Clip::sample takes as "stay at the bind
    // value".
    if (auto it = channels.find("rotation"); it != channels.end()) {
      lastKey =
          std::max(lastKey, readChannel(*it, at + " rotation", track.rotationTimes, track.rotations,
                                        [](const Json& v, const std::string& w) { return detail::rotation(v, w); }));
    }
    if (auto it = channels.find("position"); it != channels.end()) {
      lastKey = std::max(lastKey, readChannel(*it, at + " position", track.positionTimes, track.positions,
                                              [](const Json& v, const std::string& w) { return detail::vec3(v, w); }));
    }
    if (auto it = channels.find("scale"); it != channels.end()) {
      lastKey = std::max(lastKey, readChannel(*it, at + " scale", track.scaleTimes, track.scales,
                                              [](const Json& v, const std::string& w) { return detail::vec3(v, w); }));
    }
    clip.tracks.push_back(std::move(track));
  }
  // With the last key at 0.5, a stated duration of 0.4 is refused, 0.8 holds the final values for
  // 0.3 s, and none at all gives 0.5.
  if (auto it = c.find("duration"); it != c.end()) {
    clip.duration = detail::number(*it, where + " duration");
    if (lastKey > clip.duration) {
      throw FileProblem(where + " has a key at " + detail::seconds(lastKey) + ", past its duration of " +
                        detail::seconds(clip.duration));
    }
  } else {
    clip.duration = lastKey;
  }
  // Reached by a clip whose keys all sit at time 0 and that states no duration.
  if (!(clip.duration > 0.0F)) throw FileProblem(where + " lasts no time: give it a duration above 0");
  return clip;
}

// The log line and the returned error carry the same problem; `clips` stays null, so ok() is
// false.
ClipLoad refuse(const std::string& source, const std::string& problem) {
  ClipLoad out;
  out.error = problem;
  engine::log("anim: clips " + source + " refused: " + problem);
  return out;
}

}  // namespace

void Clip::sample(float time, const std::vector<Bone>& bones, BonePose* pose) const {
  // Time past the end holds the final pose; looping is up to the caller.
  const float t = std::clamp(time, 0.0F, duration);
  // Every entry is reset first, so nothing from an earlier pose remains on bones without a track.
  for (std::size_t b = 0; b < bones.size(); ++b) pose[b] = bones[b].bind;
  for (const Track& track : tracks) {
    BonePose& p = pose[track.bone];
    const BonePose& bind = bones[static_cast<std::size_t>(track.bone)].bind;
    if (!track.rotations.empty()) {
      // The key stands on the right, so it turns the bone about its own axes as the bind rotation
      // left them.
      p.rotation = bind.rotation *
                   sampleChannel(track.rotationTimes, track.rotations, t,
                                 [](const glm::quat& a, const glm::quat& b, float u) { return glm::slerp(a, b, u); });
    }
    if (!track.positions.empty()) {
      // The offset is added in the same axes as the bind position; the bind rotation does not turn
      // it.
      p.position = bind.position +
                   sampleChannel(track.positionTimes, track.positions, t,
                                 [](const glm::vec3& a, const glm::vec3& b, float u) { return glm::mix(a, b, u); });
    }
    if (!track.scales.empty()) {
      // Multiplied per axis: a bind scale of 2 with a key of 1.5 gives 3.
      p.scale =
          bind.scale * sampleChannel(track.scaleTimes, track.scales, t,
                                     [](const glm::vec3& a, const glm::vec3& b, float u) { return glm::mix(a, b, u); });
    }
  }
}

// The pointer leads into the map, so it lasts no longer than the set does.
const Clip* ClipSet::find(std::string_view name) const {
  const auto it = clips.find(name);
  return it == clips.end() ? nullptr : &it->second;
}

ClipLoad parseClips(std::string_view json, std::string source, const SkeletonData& skeleton) {
  try {
    const Json root = detail::parse(json);
    if (!root.is_object()) throw FileProblem("the file must hold one JSON object");
    detail::onlyKeys(root, {"clips"}, "the file");
    const Json& clips = detail::member(root, "clips", "the file");
    if (!clips.is_object() || clips.empty())
      throw FileProblem("\"clips\" must map clip names to clips, and hold at least one");
    auto set = std::make_shared<ClipSet>();
    // Copied, not moved, because the catch blocks below still name the source.
    set->source = source;
    // A throw from any clip drops the half-filled set.
    for (const auto& [name, clip] : clips.items()) set->clips.emplace(name, readClip(name, clip, skeleton));
    ClipLoad out;
    out.clips = std::move(set);
    return out;
  } catch (const FileProblem& e) {
    return refuse(source, e.what());
  } catch (const std::exception& e) {  // the JSON library's own, should a check above miss one
    return refuse(source, e.what());
  }
}

// Just the reading is guarded here, since parseClips handles its own problems.
ClipLoad loadClips(const std::filesystem::path& file, const SkeletonData& skeleton) {
  std::string text;
  try {
    text = detail::readFile(file);
  } catch (const FileProblem& e) {
    return refuse(file.string(), e.what());
  }
  return parseClips(text, file.string(), skeleton);
}

}  // namespace engine::anim
