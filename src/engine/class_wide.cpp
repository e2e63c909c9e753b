/*
 * Holds the process-wide lists of class-wide fields and reset functions, and puts them all back on
 * request. Registration fills both lists; resetAll then runs the reset functions first and the
 * fields after them, so a field's default wins where both touch it.
 */
#include "engine/class_wide.h"

#include <algorithm>

namespace engine {

std::vector<ClassWide::Field>& ClassWide::registry() {
  // Made on first use: classes register from static start-up, in whatever order their files run.
  static std::vector<Field> fields;
  return fields;
}

std::vector<void (*)()>& ClassWide::resetFunctions() {
  static std::vector<void (*)()> resets;
  return resets;
}

void ClassWide::resetAll() {
  for (auto reset : resetFunctions()) reset();
  for (const Field& f : registry()) f.reset();
}

void ClassWide::addReset(void (*reset)()) {
  auto& resets = resetFunctions();
  if (std::find(resets.begin(), resets.end(), reset) == resets.end()) resets.push_back(reset);
}

std::vector<std::string> ClassWide::splitNames(std::string_view names) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= names.size()) {
    // The last piece ends at the text's end, so "a, b" gives "a" and "b", a trailing comma adds an
    // empty name.
    std::size_t end = names.find(',', start);
    if (end == std::string_view::npos) end = names.size();
    std::string_view name = names.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    out.emplace_back(name);
    start = end + 1;
  }
  return out;
}

}  // namespace engine
