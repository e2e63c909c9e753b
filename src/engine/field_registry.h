#pragma once
// Editor values reachable by name ("TileManager.normalspeed"), so the headless runner's
// --set can override them for tuning and tests. Each app has its own registry (App::fields());
// the game registers the fields it exposes when it registers its scenes, and the app applies
// overrides to every component of the class before its creation entry runs.
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/component.h"

namespace engine {

struct FieldOverride {
  std::string className;
  std::string field;
  std::string value;
};

// Parses the text forms --set accepts, as strictly as the command line reads its numbers: a
// number fills the whole text (no spaces or line breaks around it, no trailing characters, no
// leading '+'), in decimal (no hex floats), finite (no inf or nan) and within its type; true,
// false, 1 or 0 for a flag. Text is taken as it is.
bool parseFieldValue(std::string_view text, float& out);
bool parseFieldValue(std::string_view text, double& out);
bool parseFieldValue(std::string_view text, int& out);
bool parseFieldValue(std::string_view text, bool& out);
bool parseFieldValue(std::string_view text, std::string& out);

// A number's text for a message ("0.001", "1000"): the shortest form that reads back the same.
std::string fieldNumberText(float value);
std::string fieldNumberText(double value);
std::string fieldNumberText(int value);

enum class FieldCheck {
  Ok,
  BadValue,    // the text does not parse as the field's type
  OutOfRange,  // it parses, but lies outside the field's range
};

class FieldRegistry {
 public:
  struct Field {
    std::type_index type;
    std::string className;
    std::string name;
    std::string range;  // "1..1000" (inclusive); empty for a flag or a text
    // Both refuse what check() refuses and leave the component as it was.
    std::function<bool(Component&, std::string_view)> set;
    std::function<FieldCheck(std::string_view)> check;
  };

  // A flag or a text: every value that parses is one the game can use.
  template <class T, class F>
  requires(std::is_same_v<F, bool> || std::is_same_v<F, std::string>) void add(std::string className,
                                                                               std::string fieldName, F T::*member) {
    addChecked<T, F>(std::move(className), std::move(fieldName), member, std::string(), [](const F&) { return true; });
  }

  // A number must name the values the game can use, [min, max] inclusive: a tuning value from the
  // command line reaches loops and products (a count of tiles made at start, a spawn interval, a
  // speed squared) that a wild value would hang or overflow.
  template <class T, class F>
  requires(std::is_arithmetic_v<F> && !std::is_same_v<F, bool>) void add(std::string className, std::string fieldName,
                                                                         F T::*member, std::type_identity_t<F> min,
                                                                         std::type_identity_t<F> max) {
    std::string range = fieldNumberText(F(min)) + ".." + fieldNumberText(F(max));
    addChecked<T, F>(std::move(className), std::move(fieldName), member, std::move(range),
                     [min, max](const F& v) { return v >= min && v <= max; });
  }

  const Field* find(std::string_view className, std::string_view fieldName) const;
  bool hasClass(std::string_view className) const;
  const std::vector<Field>& fields() const { return fields_; }

 private:
  template <class T, class F, class InRange>
  void addChecked(std::string className, std::string fieldName, F T::*member, std::string range, InRange inRange) {
    static_assert(std::is_base_of_v<Component, T>);
    if (find(className, fieldName)) return;  // registering twice is harmless
    auto check = [inRange](std::string_view text, F& parsed) {
      if (!parseFieldValue(text, parsed)) return FieldCheck::BadValue;
      return inRange(parsed) ? FieldCheck::Ok : FieldCheck::OutOfRange;
    };
    fields_.push_back(Field{std::type_index(typeid(T)), std::move(className), std::move(fieldName), std::move(range),
                            [member, check](Component& c, std::string_view text) {
                              F parsed{};
                              if (check(text, parsed) != FieldCheck::Ok) return false;
                              static_cast<T&>(c).*member = std::move(parsed);
                              return true;
                            },
                            [check](std::string_view text) {
                              F parsed{};
                              return check(text, parsed);
                            }});
  }

  std::vector<Field> fields_;
};

}  // namespace engine
