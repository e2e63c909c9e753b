#include "engine/field_registry.h"

#include <cstdlib>
#include <cmath>

namespace engine {

bool parseFieldValue(std::string_view text, float& out) {
  double d = 0.0;
  if (!parseFieldValue(text, d)) return false;
  out = static_cast<float>(d);
  return std::isfinite(out);
}

bool parseFieldValue(std::string_view text, double& out) {
  if (text.empty()) return false;
  const std::string copy(text);  // strtod needs a terminated string
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(out);
}

bool parseFieldValue(std::string_view text, int& out) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && ptr == last && first != last;
}

bool parseFieldValue(std::string_view text, bool& out) {
  if (text == "true" || text == "1") {
    out = true;
    return true;
  }
  if (text == "false" || text == "0") {
    out = false;
    return true;
  }
  return false;
}

bool parseFieldValue(std::string_view text, std::string& out) {
  out = std::string(text);
  return true;
}

const FieldRegistry::Field* FieldRegistry::find(std::string_view className, std::string_view fieldName) const {
  for (const Field& f : fields_) {
    if (f.className == className && f.name == fieldName) return &f;
  }
  return nullptr;
}

bool FieldRegistry::hasClass(std::string_view className) const {
  for (const Field& f : fields_) {
    if (f.className == className) return true;
  }
  return false;
}

}  // namespace engine
