#pragma once
// Class-wide fields: `static inline` members of game classes (the game's design has them), which
// live as long as the process while the game treats them as part of one run of the app. Each
// class names its class-wide fields once, inside the class after their declarations:
//
//   class ScoreScript : public engine::ComponentOf<ScoreScript> {
//    public:
//     static inline int score = 0;
//     static inline int updateScoreInt = 0;
//     ENGINE_CLASS_WIDE(ScoreScript, score, updateScoreInt);
//   };
//
// The value each field holds when the program starts is its default, and constructing an app
// puts every registered field back to it, so a test process can run many apps one after
// another. A field that cannot be copied (a unique_ptr) goes back to its empty value.
//
// The list of fields is the program's, not an app's: it only says where the fields are and what
// their defaults are, and is complete before main() starts.
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class ClassWide {
 public:
  struct Field {
    std::string name;                 // "Class.field"
    std::function<void()> reset;      // puts the default back
    std::function<bool()> atDefault;  // whether it holds its default now
  };

  // Used through ENGINE_CLASS_WIDE: `fieldNames` lists the fields' names, comma-separated.
  template <class... T>
  ClassWide(std::string_view className, std::string_view fieldNames, T&... fields) {
    const std::vector<std::string> names = splitNames(fieldNames);
    std::size_t i = 0;
    (remember(std::string(className) + "." + names[i++], fields), ...);
  }
  ClassWide(const ClassWide&) = delete;
  ClassWide& operator=(const ClassWide&) = delete;

  // Every registered field, in the order the classes registered (the order of static start-up).
  static const std::vector<Field>& fields() { return registry(); }
  // Puts every registered field back to its default, and runs every reset function.
  static void resetAll();
  // A reset function for process-wide state kept by hand rather than as named fields (the
  // render and UI layers' last statics, until they move into their systems). Registering the
  // same function again does nothing.
  static void addReset(void (*reset)());

 private:
  static std::vector<Field>& registry();
  static std::vector<void (*)()>& resetFunctions();
  static std::vector<std::string> splitNames(std::string_view names);

  // Containers of things that cannot be compared (callbacks) count as at their default when
  // their size matches it: that is as far as anyone can tell them apart.
  template <class T>
  static bool same(const T& a, const T& b) {
    if constexpr (requires {
                    a.begin();
                    a.size();
                    typename T::value_type;
                  }) {
      if constexpr (std::equality_comparable<typename T::value_type>) {
        return a == b;
      } else {
        return a.size() == b.size();
      }
    } else {
      static_assert(std::equality_comparable<T>, "a class-wide field must be comparable, so a test can see it reset");
      return a == b;
    }
  }

  template <class T>
  static void remember(std::string name, T& field) {
    static_assert(!std::is_const_v<T>, "constants need no reset: leave them out");
    T* where = &field;
    if constexpr (std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>) {
      const T start = field;
      registry().push_back(
          {std::move(name), [where, start] { *where = start; }, [where, start] { return same(*where, start); }});
    } else {
      registry().push_back({std::move(name), [where] { *where = T{}; }, [where] { return same(*where, T{}); }});
    }
  }
};

}  // namespace engine

// Inside a class, after the fields: registers the class's class-wide fields (see above).
#define ENGINE_CLASS_WIDE(Class, ...) \
  static inline const ::engine::ClassWide engineClassWide_ { #Class, #__VA_ARGS__, __VA_ARGS__ }
