/*
 * Reads a skeleton from JSON into bones and parts, checking every cross-reference on the way. Text
 * goes through parseSkeleton to read, which throws a FileProblem at the first fault; the caller
 * then receives a null skeleton and the reason through refuse. Bones are read before parts because
 * names are resolved to indices by searching the bones gathered so far. Colours are also read
 * before parts, which copy the colour values they name.
 */
#include "engine/anim/skeleton.h"

#include <map>
#include <utility>

#include "engine/anim/anim_json.h"
#include "engine/log.h"

namespace engine::anim {

using detail::FileProblem;
using detail::inQuotes;
using detail::Json;

// A linear search that returns the first match. While read is still filling the list it sees just
// the bones already added, which the duplicate and parent checks depend on.
int SkeletonData::findBone(std::string_view name) const {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit; colourOf tests for the -1.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "RRGGBB" or "RRGGBBAA", an optional leading '#'.
glm::vec4 colourOf(const std::string& hex, std::string_view where) {
  std::string_view digits = hex;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  // Six or eight digits make three or four pairs, so the loop below never reads half a pair or
  // writes past the fourth component.
  if (digits.size() != 6 && digits.size() != 8) {
    throw FileProblem(std::string(where) + ": " + inQuotes(hex) + " is not a colour (RRGGBB or RRGGBBAA)");
  }
  // Starting from 1 leaves alpha opaque when the text has no fourth pair.
  glm::vec4 c(1.0F);
  for (std::size_t k = 0; k < digits.size() / 2; ++k) {
    const int hi = hexDigit(digits[2 * k]);
    const int lo = hexDigit(digits[2 * k + 1]);
    if (hi < 0 || lo < 0)
      throw FileProblem(std::string(where) + ": " + inQuotes(hex) + " is not a colour (RRGGBB or RRGGBBAA)");
    // "E8742A" gives E8 = 14 * 16 + 8 = 232, and 232 / 255 is about 0.91 for red.
    c[static_cast<glm::length_t>(k)] = static_cast<float>(hi * 16 + lo) / 255.0F;
  }
  return c;
}

// Fields left out keep BonePose's defaults: no offset, no turn, scale 1.
BonePose poseOf(const Json& bone, std::string_view where) {
  BonePose p;
  if (auto it = bone.find("position"); it != bone.end())
    p.position = detail::vec3(*it, std::string(where) + " position");
  if (auto it = bone.find("rotation"); it != bone.end())
    p.rotation = detail::rotation(*it, std::string(where) + " rotation");
  if (auto it = bone.find("scale"); it != bone.end()) p.scale = detail::vec3(*it, std::string(where) + " scale");
  return p;
}

std::shared_ptr<SkeletonData> read(const Json& root, std::string source) {
  auto s = std::make_shared<SkeletonData>();
  s->source = std::move(source);
  if (!root.is_object()) throw FileProblem("the file must hold one JSON object");
  detail::onlyKeys(root, {"bones", "colours", "parts"}, "the skeleton");

  const Json& bones = detail::member(root, "bones", "the skeleton");
  if (!bones.is_array() || bones.empty()) throw FileProblem("\"bones\" must be a list of at least one bone");
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Json& b = bones[i];
    // Messages go by position, counted from 1, until the name has been read; after that they use
    // the name.
    const std::string at = "bone " + std::to_string(i + 1);
    if (!b.is_object()) throw FileProblem(at + " must be a JSON object");
    detail::onlyKeys(b, {"name", "parent", "position", "rotation", "scale"}, at);
    Bone bone;
    bone.name = detail::text(detail::member(b, "name", at), at + " name");
    if (bone.name.empty()) throw FileProblem(at + " has an empty name");
    const std::string where = "bone " + inQuotes(bone.name);
    // A second bone of the same name could never be found by name, since findBone stops at the
    // first.
    if (s->findBone(bone.name) >= 0) throw FileProblem(where + " appears twice");
    // An explicit null parent counts the same as none, and `parent` stays -1.
    if (auto it = b.find("parent"); it != b.end() && !it->is_null()) {
      const std::string& parent = detail::text(*it, where + " parent");
      // The bone itself is not in the list yet, so naming itself as parent fails just as naming a
      // later bone does.
      bone.parent = s->findBone(parent);
      // Parents first: one pass builds the hierarchy and no cycle can be written.
      if (bone.parent < 0)
        throw FileProblem(where + " names parent " + inQuotes(parent) + ", which is not an earlier bone");
    }
    bone.bind = poseOf(b, where);
    s->bones.push_back(std::move(bone));
  }

  // Lives for this call alone: parts take a copy of the colour, and the names are not kept in the
  // skeleton.
  std::map<std::string, glm::vec4, std::less<>> palette;
  if (auto it = root.find("colours"); it != root.end()) {
    if (!it->is_object()) throw FileProblem("\"colours\" must map names to colours");
    for (const auto& [name, value] : it->items()) {
      const std::string where = "colour " + inQuotes(name);
      palette[name] = colourOf(detail::text(value, where), where);
    }
  }

  if (auto it = root.find("parts"); it != root.end()) {
    if (!it->is_array()) throw FileProblem("\"parts\" must be a list");
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& p = (*it)[i];
      const std::string at = "part " + std::to_string(i + 1);
      if (!p.is_object()) throw FileProblem(at + " must be a JSON object");
      detail::onlyKeys(p, {"bone", "shape", "size", "position", "rotation", "colour", "glow"}, at);
      Part part;
      const std::string& bone = detail::text(detail::member(p, "bone", at), at + " bone");
      // Stored as an index into `bones`, so the order of bones must not change afterwards.
      part.bone = s->findBone(bone);
      if (part.bone < 0)
        throw FileProblem(at + " sits on bone " + inQuotes(bone) + ", which the skeleton does not have");
      part.shape = detail::text(detail::member(p, "shape", at), at + " shape");
      part.size = detail::vec3(detail::member(p, "size", at), at + " size");
      if (auto f = p.find("position"); f != p.end()) part.position = detail::vec3(*f, at + " position");
      if (auto f = p.find("rotation"); f != p.end()) part.rotation = detail::rotation(*f, at + " rotation");
      // A part without a colour stays white, the default of Part. A name missing from the palette
      // is refused, as it is when the file has no "colours" at all.
      if (auto f = p.find("colour"); f != p.end()) {
        const std::string& name = detail::text(*f, at + " colour");
        const auto c = palette.find(name);
        if (c == palette.end())
          throw FileProblem(at + " has colour " + inQuotes(name) + ", which \"colours\" does not define");
        part.colour = c->second;
      }
      if (auto f = p.find("glow"); f != p.end()) {
        part.glow = detail::number(*f, at + " glow");
        // Both ends are allowed: 0 and 1 pass, 1.01 is refused.
        if (part.glow < 0.0F || part.glow > 1.0F) throw FileProblem(at + " glow must lie between 0 and 1");
      }
      s->parts.push_back(std::move(part));
    }
  }
  return s;
}

// Logs once and returns the same text as the error, with `skeleton` left null so that ok() is
// false.
SkeletonLoad refuse(const std::string& source, const std::string& problem) {
  SkeletonLoad out;
  out.error = problem;
  engine::log("anim: skeleton " + source + " refused: " + problem);
  return out;
}

}  // namespace

SkeletonLoad parseSkeleton(std::string_view json, std::string source) {
  try {
    SkeletonLoad out;
    // `source` is passed as a copy because the catch blocks need it if read throws.
    out.skeleton = read(detail::parse(json), source);
    return out;
  } catch (const FileProblem& e) {
    return refuse(source, e.what());
  } catch (const std::exception& e) {  // the JSON library's own, should a check above miss one
    return refuse(source, e.what());
  }
}

// A file that cannot be read is refused here; from then on parseSkeleton does the refusing, so
// each failure is logged once.
SkeletonLoad loadSkeleton(const std::filesystem::path& file) {
  std::string text;
  try {
    text = detail::readFile(file);
  } catch (const FileProblem& e) {
    return refuse(file.string(), e.what());
  }
  return parseSkeleton(text, file.string());
}

}  // namespace engine::anim
