#pragma once
// Editor values reachable by name ("TileManager.normalspeed"), so the headless runner's
// --set can override them for tuning and tests. Each app has its own registry (App::fields());
// the game registers the fields it exposes when it registers its scenes, and the app applies
// overrides to every component of the class before its creation entry runs.
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <vector>

#include "engine/component.h"

namespace engine {

struct FieldOverride {
  std::string className;
  std::string field;
  std::string value;
};

// Parses the text forms --set accepts: numbers in full (no trailing characters), true/false/1/0.
bool parseFieldValue(std::string_view text, float& out);
bool parseFieldValue(std::string_view text, double& out);
bool parseFieldValue(std::string_view text, int& out);
bool parseFieldValue(std::string_view text, bool& out);
bool parseFieldValue(std::string_view text, std::string& out);

class FieldRegistry {
 public:
  struct Field {
    std::type_index type;
    std::string className;
    std::string name;
    std::function<bool(Component&, std::string_view)> set;  // false when the text does not parse
    std::function<bool(std::string_view)> accepts;
  };

  template <class T, class F>
  void add(std::string className, std::string fieldName, F T::*member) {
    static_assert(std::is_base_of_v<Component, T>);
    if (find(className, fieldName)) return;  // registering twice is harmless
    fields_.push_back(Field{
        std::type_index(typeid(T)), std::move(className), std::move(fieldName),
        [member](Component& c, std::string_view text) {
          F parsed{};
          if (!parseFieldValue(text, parsed)) return false;
          static_cast<T&>(c).*member = parsed;
          return true;
        },
        [](std::string_view text) {
          F parsed{};
          return parseFieldValue(text, parsed);
        }});
  }

  const Field* find(std::string_view className, std::string_view fieldName) const;
  bool hasClass(std::string_view className) const;
  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

}  // namespace engine
