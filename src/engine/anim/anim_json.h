#pragma once
// Inside the animation module only: reading the JSON of skeleton and clip files. The readers
// throw FileProblem with a message that says where in the file and what is wrong; the two
// loaders catch it and turn it into their one log line, so nothing throws out of the module.
#include <filesystem>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::anim::detail {

using Json = nlohmann::json;

struct FileProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole file as text; throws FileProblem when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// Parses text; throws FileProblem naming the byte where the JSON breaks.
Json parse(std::string_view text);

// `where` names the value for messages ("bone \"hips\" position").
const Json& member(const Json& object, const char* key, std::string_view where);  // required
float number(const Json& v, std::string_view where);                              // finite, fits a float
glm::vec3 vec3(const Json& v, std::string_view where);
// Euler degrees [x, y, z] or a quaternion [x, y, z, w] of non-zero length (normalised).
glm::quat rotation(const Json& v, std::string_view where);
const std::string& text(const Json& v, std::string_view where);
// Throws when `object` has a key outside `allowed`: a misspelt field must not pass unseen.
void onlyKeys(const Json& object, std::initializer_list<const char*> allowed, std::string_view where);

std::string inQuotes(std::string_view s);
std::string seconds(float t);  // "0.25 s"

}  // namespace engine::anim::detail
