/*
 * Turns JSON text into checked values and reports trouble with a file or its contents as a
 * FileProblem. Text from readFile goes to parse, and the loaders then walk the tree with member
 * and the typed readers. Each reader checks the JSON type before it converts, and puts the
 * caller's `where` in front of its message.
 */
#include "engine/anim/anim_json.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine::anim::detail {

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // The error_code overload keeps a failing lookup from throwing filesystem_error, which a catch
    // for FileProblem would miss.
    if (!std::filesystem::exists(file, ec)) throw FileProblem("no such file");
    throw FileProblem("cannot be read");
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw FileProblem("cannot be read");
  return std::move(text).str();
}

Json parse(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // The library's text reads "[json.exception.parse_error.101] parse error at line 3, column
    // 7: ..."; the part after the tag is what a person needs. A number too large for a double
    // (1e400) arrives here too, as an out-of-range error.
    std::string what = e.what();
    if (const auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
    throw FileProblem("not valid JSON: " + what);
  }
}

const Json& member(const Json& object, const char* key, std::string_view where) {
  if (!object.is_object()) throw FileProblem(std::string(where) + " must be a JSON object");
  const auto it = object.find(key);
  // Looked up with find because operator[] on a const object must not be given a missing key. The
  // result refers into `object`, which has to outlive it.
  if (it == object.end()) throw FileProblem(std::string(where) + " has no " + inQuotes(key));
  return *it;
}

float number(const Json& v, std::string_view where) {
  if (!v.is_number()) throw FileProblem(std::string(where) + ": " + v.dump() + " is not a number");
  // Checked as a double before narrowing: 1e39 is finite here but above the float maximum of about
  // 3.4e38.
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    throw FileProblem(std::string(where) + ": " + v.dump() + " is out of range");
  }
  return static_cast<float>(d);
}

glm::vec3 vec3(const Json& v, std::string_view where) {
  if (!v.is_array() || v.size() != 3) throw FileProblem(std::string(where) + " must be [x, y, z]");
  return {number(v[0], where), number(v[1], where), number(v[2], where)};
}

glm::quat rotation(const Json& v, std::string_view where) {
  if (v.is_array() && v.size() == 3) return glm::quat(glm::radians(vec3(v, where)));
  if (v.is_array() && v.size() == 4) {
    // The constructor takes w first, while the file stores it last. [0, 0, 0, 2] has length 2 and
    // becomes the identity.
    const glm::quat q(number(v[3], where), number(v[0], where), number(v[1], where), number(v[2], where));
    const float length = glm::length(q);
    // The negated test also refuses NaN. Components near 1e30 each fit a float, but their squares
    // overflow to an infinite length.
    if (!(length > 1e-6F) || !std::isfinite(length)) {
      throw FileProblem(std::string(where) + ": a quaternion of length 0 is no rotation");
    }
    return q / length;
  }
  throw FileProblem(std::string(where) + " must be Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
}

const std::string& text(const Json& v, std::string_view where) {
  if (!v.is_string()) throw FileProblem(std::string(where) + " must be a text");
  return v.get_ref<const std::string&>();
}

void onlyKeys(const Json& object, std::initializer_list<const char*> allowed, std::string_view where) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    // Compares contents, not pointers. An absent field passes here; member is what demands one.
    for (const char* a : allowed) known = known || key == a;
    if (!known) throw FileProblem(std::string(where) + " has an unknown field " + inQuotes(key));
  }
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string seconds(float t) {
  char buf[32];
  // Gives the shortest digits that read back as the same float, without a terminating zero, so
  // r.ptr marks the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, t);
  return std::string(buf, r.ptr) + " s";
}

}  // namespace engine::anim::detail
