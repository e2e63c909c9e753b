/*
 * Converts text to typed values and back, and finds registered fields by class and name. Each
 * parser returns false for text it refuses and leaves `out` as it was, so a caller's old value
 * survives a bad override.
 */
#include "engine/field_registry.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {

bool parseFieldValue(std::string_view text, float& out) {
  double d = 0.0;
  // Goes through the double parser for its strict rules, then narrows: "1e39" is a valid double
  // but lies past float's largest value, about 3.4e38, so it is refused.
  if (!parseFieldValue(text, d)) return false;
  // Past float's reach the value would become infinite.
  if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(d);
  return std::isfinite(out);
}

bool parseFieldValue(std::string_view text, double& out) {
  // from_chars, unlike strtod, takes no leading white space, no '+', no hex form and never
  // depends on the locale; "inf" and "nan" it does take, so finiteness is checked after.
  if (text.empty()) return false;
  double parsed = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(parsed)) return false;
  out = parsed;
  return true;
}

bool parseFieldValue(std::string_view text, int& out) {
  if (text.empty()) return false;
  int parsed = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The end pointer must reach the end of the text: "1.5" stops at the dot and is refused, as is a
  // number too big for int, which sets `ec`.
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  out = parsed;
  return true;
}

namespace {
// Keeps the caller's own type, because widening a float first would print 0.1F as
// 0.10000000149011612 instead of 0.1.
template <class N>
std::string numberText(N value) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, ptr) : std::to_string(value);
}
}  // namespace

std::string fieldNumberText(float value) { return numberText(value); }
std::string fieldNumberText(double value) { return numberText(value); }
std::string fieldNumberText(int value) { return numberText(value); }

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

// The pointer points into the `fields_` vector, so adding another field can invalidate it.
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
