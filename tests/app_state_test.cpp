// State that must not outlive its app: the game's class-wide fields (reset by every new app),
// and the engine's and platform's state, which lives in the app's services and registries.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/class_wide.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "game/ads/fb_ads_integration.h"
#include "game/menus/character_selection.h"
#include "game/menus/loading_screen.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/player/swipe_manager.h"
#include "game/player/trails.h"
#include "game/playground/player_controller.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/run_interface/score_script.h"
#include "game/services/audio_manager.h"
#include "game/track/object_pool.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"
#include "platform/network.h"

namespace {

namespace fs = std::filesystem;
using engine::App;
using engine::ClassWide;
using engine::GameObject;

// --- class-wide fields ------------------------------------------------------------------------

// A pointer that is not null and is never followed: no app runs until the next one resets it.
template <class T>
T* standIn() {
  // A separate byte exists for each T, aligned so that its address is a proper T address. No T is
  // ever built there, so the pointer may be compared with null and overwritten but not followed.
  alignas(T) static unsigned char bytes[1];
  return reinterpret_cast<T*>(bytes);
}

// Between two apps, every field the first one's run scene did not leave changed is set by hand
// to a value no app starts with (the run scene sets the look-ups, the pools and the swipe
// detector's directions, and its teardown clears what its components registered).
void changeEveryClassWideField() {
  // A new class-wide field needs a line here unless the run scene already leaves it changed; the
  // test below names any field that was forgotten. The values carry no meaning beyond differing
  // from the defaults.
  UIManager::instance = standIn<UIManager>();
  AudioManager::instance = standIn<AudioManager>();
  SaveMEScript::timer = 3.5F;
  CharacterSelection::i = 3;
  LoadingScreen::loadSceneName = "StartUpLoading";
  SaveMEScript::startSavemeBool = true;
  ScoreScript::score = 812;
  ScoreScript::updateScoreInt = 1;
  PopUPScript::popUptime = 2.0F;
  PopUPScript::showSaveMeBool = true;
  PopUPScript::rewardBool = true;
  Platform_Movement::pSpeed = 42.0F;
  Platform_Movement::BlinkBool = true;
  ObjectPoolsInitializers::Instance = standIn<ObjectPoolsInitializers>();
  // A list is changed by making it non-empty. The handler does nothing, and the reset has to
  // remove it.
  SwipeManager::OnSwipeDetected.push_back([](Swipe, glm::vec2) {});
  SwipeManager::swipeVelocity = {3.0F, 4.0F};
  SwipeManager::dpcm = 1.0F;
  SwipeManager::swipeStartTime = 1.0F;
  SwipeManager::swipeEndTime = 2.0F;
  SwipeManager::autoDetectSwipes = true;
  SwipeManager::swipeEnded = true;
  SwipeManager::swipeDirection = Swipe::DownLeft;
  SwipeManager::firstPressPos = {1.0F, 2.0F};
  SwipeManager::secondPressPos = {5.0F, 6.0F};
  SwipeManager::instance = standIn<SwipeManager>();
  SwipeManager::edgesFrame = 7;
  SwipeManager::edgesRead = 2;
  SwipeManager::releasedThisFrame = true;
  PlayerFireParticleScript::partStartLifeBool = true;
  PlayerFireParticleScript2::partStartLifeBool = true;
  otherPlayerParticleScript::partStartLifeBool = true;
  DoubleTapTest::blinkTimer = 0.5F;
  DoubleTapTest::blinkInt = 3;
  coinLerpWingPowerUpScript::Coinspeed = 1.0F;
  coinLerpWingPowerUpScript::movingtime = 0.25F;
  FbAdsIntegration::instance = standIn<FbAdsIntegration>();
}

// Works in three steps: an app dirties some fields and goes, the rest are dirtied by hand, and a
// second app is built. Checking that every field is off its default before that app exists is what
// gives the final check its worth, since a field nobody changed would pass without being reset.
TEST(ClassWideFields, ASecondAppFindsEveryOneBackAtItsDefault) {
  {
    test::GameApp first;
    first.load("Game2");
    first.frames(30);
    // These calls are made for their effect as well as their result: a look-up stores what it
    // found, which moves its field off the default.
    ASSERT_NE(TileManager::Instance(), nullptr);
    ASSERT_NE(JumpScript::Instance(), nullptr);
    ASSERT_NE(PopUPScript::Instance(), nullptr);
    // The run scene has none: the look-up keeps its miss.
    ASSERT_EQ(PlayerController::Instance(), nullptr);
  }
  changeEveryClassWideField();
  for (const ClassWide::Field& f : ClassWide::fields()) {
    EXPECT_FALSE(f.atDefault()) << f.name << " still holds its default: change it in changeEveryClassWideField";
  }
  // Building the app is enough to reset the fields. No scene is loaded, so nothing has had a
  // chance to change them again before they are read.
  test::GameApp second;
  for (const ClassWide::Field& f : ClassWide::fields()) EXPECT_TRUE(f.atDefault()) << f.name;
  // The defaults are the values the program started with, not just "zero".
  EXPECT_EQ(coinLerpWingPowerUpScript::Coinspeed, 10.1F);
  // A default worked out from two constants. A reset to plain zero would fail here.
  EXPECT_EQ(SwipeManager::dpcm, SwipeManager::defaultDPI / SwipeManager::dpcmFactor);
  EXPECT_TRUE(SwipeManager::OnSwipeDetected.empty());
  EXPECT_EQ(Platform_Movement::pSpeed, 0.0F);
  EXPECT_EQ(UIManager::instance, nullptr);
}

// A small reader of our own headers: the class-wide fields (`static inline` members that are
// not constants) each class declares, as "Class.field".
class FieldScanner {
 public:
  // Comments and literals are taken out once, up front, so the scan never meets a brace, a
  // semicolon or a keyword that is not code.
  explicit FieldScanner(const std::string& source) : text_(withoutCommentsAndLiterals(source)) {}

  // Walks the text once, counting braces. A class name waits in pendingClass until its body opens
  // and is then stacked with that depth, so a `static` is credited to the innermost open class.
  // That happens only when it stands directly in the class body: in `static int count() { static
  // int calls = 0; ... }` the inner one is a level deeper and is passed over.
  std::vector<std::string> fields() {
    std::vector<std::string> out;
    std::vector<std::pair<std::string, int>> classes;  // open class bodies and their depth
    std::string pendingClass;
    int depth = 0;
    for (pos_ = 0; pos_ < text_.size();) {
      const char c = text_[pos_];
      if (c == '{') {
        ++depth;
        // The name is tied to the next opening brace, so a base list such as `: public Base<A>`
        // may stand in between.
        if (!pendingClass.empty()) classes.emplace_back(pendingClass, depth);
        pendingClass.clear();
        ++pos_;
      } else if (c == '}') {
        // Pops only when this brace closes the class body itself. The closing brace of a function
        // inside it is at a greater depth.
        if (!classes.empty() && classes.back().second == depth) classes.pop_back();
        --depth;
        ++pos_;
      } else if (c == ';') {
        pendingClass.clear();  // a forward declaration
        ++pos_;
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        const std::string word = identifier();
        // `enum class Swipe` opens a body of enumerators, not of fields, and the word before
        // `class` tells the two apart.
        if ((word == "class" || word == "struct") && previous_ != "enum") {
          const std::string name = identifier();
          skipSpaces();
          // A template parameter (`class T>`, `class T,`) names no class.
          if (pos_ < text_.size() && text_[pos_] != '>' && text_[pos_] != ',' && text_[pos_] != '=')
            pendingClass = name;
        } else if (word == "static" && !classes.empty() && classes.back().second == depth) {
          // Reads on from just after `static` and moves the shared position, so the main loop
          // carries on where the declaration stopped.
          declaration(classes.back().first, out);
        }
        previous_ = word;
      } else {
        ++pos_;
      }
    }
    return out;
  }

 private:
  // Gives back the text with each comment turned into white space and each literal into 0.
  // Something must stay in their place, or the words on either side could run together.
  static std::string withoutCommentsAndLiterals(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 2, "//") == 0) {
        while (i < s.size() && s[i] != '\n') ++i;
        // The inner loop stops on the newline and the outer ++i then steps over it, so it is put
        // back by hand.
        out += '\n';
      } else if (s.compare(i, 2, "/*") == 0) {
        i = s.find("*/", i + 2);
        // A comment that is never closed takes the rest of the text with it.
        if (i == std::string::npos) break;
        // find() gives the place of the star. This step moves to the slash, and the loop's own
        // step goes past it.
        ++i;
        out += ' ';
      } else if (s[i] == '"' || s[i] == '\'') {
        const char quote = s[i];
        for (++i; i < s.size() && s[i] != quote; ++i) {
          // Skips the character after a backslash, so an escaped quote does not end the literal.
          if (s[i] == '\\') ++i;
        }
        out += "0";
      } else {
        out += s[i];
      }
    }
    return out;
  }
  void skipSpaces() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Gives an empty string, and moves past spaces only, when no identifier comes next. The main
  // loop calls it on a letter or underscore, so there it always moves forward.
  std::string identifier() {
    skipSpaces();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // After `static`: the statement up to its `;` (or a function body), split into declarators.
  void declaration(const std::string& cls, std::vector<std::string>& out) {
    int nest = 0;
    std::string statement;
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (nest == 0 && c == ';') break;
      if (nest == 0 && c == '{' && statement.find('(') != std::string::npos &&
          statement.find('=') == std::string::npos) {
        // Leaves the position on the brace, so that the main loop counts it and its closing
        // partner. An initialiser such as `value{}` is instead read to its end here, and its
        // balanced braces leave the depth unchanged.
        return;  // a function with a body: the main loop walks the body
      }
      if (c == '(' || c == '{' || c == '[') ++nest;
      if (c == ')' || c == '}' || c == ']') --nest;
      statement += c;
    }
    std::istringstream words(statement);
    std::string first;
    std::string second;
    words >> first >> second;
    // The words looked at are the two after `static`. `static constexpr int kMax` and `static int
    // count()` fail on the first, `static inline const glm::vec2 Up` on the second.
    if (first != "inline" || second == "const" || second == "constexpr") return;  // not a field
    // Top-level declarators (commas inside template arguments do not count), each named by the
    // last identifier before its initialiser.
    std::vector<std::string> declarators(1);
    // Angle brackets count as nesting in this pass. `speed = 0.0F, other = 1.0F` splits in two,
    // while the comma in `std::pair<Swipe, glm::vec2>` does not split.
    nest = 0;
    for (const char c : statement) {
      if (c == '(' || c == '{' || c == '[' || c == '<') ++nest;
      if (c == ')' || c == '}' || c == ']' || c == '>') --nest;
      if (nest == 0 && c == ',') {
        declarators.emplace_back();
      } else {
        declarators.back() += c;
      }
    }
    for (const std::string& d : declarators) {
      // For ` inline float speed = 0.0F` the part before the equals sign is kept, trailing space
      // is dropped, and the walk back over identifier characters stops at the space before
      // `speed`.
      const std::string head = d.substr(0, d.find_first_of("={("));
      std::size_t end = head.find_last_not_of(" \t\n");
      // Nothing but white space is left of this declarator, so there is no name to report.
      if (end == std::string::npos) continue;
      std::size_t start = end;
      while (start > 0 && (std::isalnum(static_cast<unsigned char>(head[start - 1])) || head[start - 1] == '_'))
        --start;
      out.push_back(cls + "." + head.substr(start, end + 1 - start));
    }
  }

  std::string text_;
  // Shared by fields(), identifier(), skipSpaces() and declaration(); each goes on from where the
  // last one stopped.
  std::size_t pos_ = 0;
  std::string previous_;
};

// The sample holds what must not be reported: an enum class, a forward declaration, a template
// parameter, constants, a function with a static local, and a field inside a quoted comment. A
// nested class reports under its own name, as Inner.flag, and A.instance after it shows that the
// outer class is current again once the inner body closes.
TEST(ClassWideFields, TheScannerFindsFieldsNotConstantsOrFunctions) {
  FieldScanner scan(R"(
    enum class Swipe { None, Up };
    class Label;
    template <class T> class Box { static inline T value{}; };
    class A : public Base<A> {
     public:
      static inline float speed = 0.0F, other = 1.0F;  // "static inline int fake;"
      static inline const glm::vec2 Up{0.0F, 1.0F};
      static constexpr int kMax = 3;
      static inline std::vector<std::pair<Swipe, glm::vec2>> table;
      static int count() { static int calls = 0; return ++calls; }
      struct Inner { static inline bool flag = false; };
     private:
      static inline std::unique_ptr<A> instance;
    };)");
  const std::vector<std::string> expected = {"Box.value", "A.speed", "A.other", "A.table", "Inner.flag", "A.instance"};
  EXPECT_EQ(scan.fields(), expected);
}

// Compares the headers as text with the registry at run time, so a field that was declared but not
// registered fails by name. It reads the source tree, which must therefore be present where the
// test runs.
TEST(ClassWideFields, EveryClassWideFieldOfTheGameIsRegistered) {
  // This file sits in tests/, beside src/.
  const fs::path game = fs::path(__FILE__).parent_path().parent_path() / "src" / "game";
  // Stops here on a wrong path, since the directory iterator below would throw instead of giving a
  // clear message.
  ASSERT_TRUE(fs::is_directory(game)) << game;
  std::set<std::string> registered;
  for (const ClassWide::Field& f : ClassWide::fields()) registered.insert(f.name);
  int headers = 0;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    if (entry.path().extension() != ".h") continue;
    ++headers;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // The scanner is a temporary, but fields() returns its list by value, so the loop has a list
    // of its own to walk.
    for (const std::string& field : FieldScanner(text.str()).fields()) {
      EXPECT_TRUE(registered.count(field))
          << field << " (" << entry.path().filename().string()
          << ") is class-wide but no app resets it: name it in its class's ENGINE_CLASS_WIDE";
    }
  }
  // Without this, a folder holding no headers would pass having checked nothing.
  EXPECT_GT(headers, 0);
}

// --- engine and platform state ----------------------------------------------------------------

struct LogLines {
  // The sink points at this object, so it is declared before the apps whose lines it collects and
  // outlives them.
  LogLines() {
    engine::setLogToStderr(false);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogLines() {
    engine::setLogSink({});
    engine::setLogToStderr(true);
  }
  std::vector<std::string> lines;
};

// The first app is gone before the second is built, so being online again comes from the new app
// and not from a call that restored it.
TEST(AppState, EveryAppStartsOnlineWhateverTheLastOneWasTold) {
  {
    App app;
    EXPECT_TRUE(platform::Network::isOnline());
    platform::Network::setOnline(false);
    EXPECT_FALSE(platform::Network::isOnline());
    EXPECT_EQ(platform::Network::reachability(), platform::Reachability::NotReachable);
  }
  App next;
  EXPECT_TRUE(platform::Network::isOnline());
  EXPECT_EQ(platform::Network::reachability(), platform::Reachability::ViaLocalAreaNetwork);
}

class Speedy : public engine::ComponentOf<Speedy> {
 public:
  float speed = 1.0F;
};

// The override arrives as text and is already in place when addComponent() returns: "3" gives a
// speed of 3, inside the range 0 to 10 registered with the field. The next app has not registered
// the class, so the same override is refused and the error names it.
TEST(AppState, EditorValuesAreKnownOnlyToTheAppThatRegisteredThem) {
  std::string error;
  {
    App app;
    app.fields().add("Speedy", "speed", &Speedy::speed, 0.0F, 10.0F);
    ASSERT_TRUE(app.setOverrides({{"Speedy", "speed", "3"}}, error)) << error;
    EXPECT_EQ(app.createObject("s").addComponent<Speedy>().speed, 3.0F);
  }
  App next;
  EXPECT_FALSE(next.setOverrides({{"Speedy", "speed", "3"}}, error));
  EXPECT_NE(error.find("unknown class 'Speedy'"), std::string::npos) << error;
}

TEST(AppState, ANoticeGivenOnceIsGivenAgainByTheNextApp) {
  LogLines log;
  const auto countNotices = [&log] {
    std::size_t n = 0;
    // The comparison adds 1 for a matching line and 0 for the others.
    for (const std::string& l : log.lines) n += l.find("no PhysicsWorld") != std::string::npos;
    return n;
  };
  {
    App app;  // no physics world: every collider that comes to life would say so
    app.createObject("a").addComponent<engine::BoxCollider>();
    app.createObject("b").addComponent<engine::BoxCollider>();
    EXPECT_EQ(countNotices(), 1u);
  }
  App next;
  next.createObject("c").addComponent<engine::BoxCollider>();
  // The log spans both apps, so the total goes from 1 to 2. Within the first app, the second
  // collider added nothing.
  EXPECT_EQ(countNotices(), 2u);
}

// A service that notes when it goes, and whether the components it serves were gone by then.
struct Ledger {
  Ledger(std::vector<std::string>* e, std::string n) : events(e), name(std::move(n)) {}
  // A copy would write its own "gone" line when destroyed, so copying is ruled out and the events
  // stay one per ledger.
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;
  ~Ledger() { events->push_back(name + " gone"); }
  std::vector<std::string>* events;
  std::string name;
};
// A type of its own, because services are held by type: a second plain Ledger would replace the
// first instead of standing beside it.
struct SecondLedger : Ledger {
  using Ledger::Ledger;
};

class LedgerUser : public engine::ComponentOf<LedgerUser> {
 public:
  std::vector<std::string>* events = nullptr;
  void onDestroy() override {
    // Looks the service up at the moment of destruction, through the current app, so the event
    // records whether components can still reach services while the app is closing.
    const Ledger* ledger = App::current().services().find<Ledger>();
    events->push_back(ledger ? "destroyed, ledger there" : "destroyed, no ledger");
  }
};

// One object belongs to the scene and the other is kept across loads, and both must go before any
// service does. The services then go in the reverse of the order they were added, so a later one
// may lean on an earlier one to the end.
TEST(AppState, ServicesOutliveEveryComponentAndGoInReverseOrder) {
  // Declared outside the app's scope, since the ledgers still write to it while the app is being
  // destroyed.
  std::vector<std::string> events;
  {
    App app;
    app.services().add(std::make_unique<Ledger>(&events, "ledger"));
    app.services().add(std::make_unique<SecondLedger>(&events, "second"));
    app.createObject("user").addComponent<LedgerUser>().events = &events;
    GameObject& persistent = app.createObject("keeper");
    persistent.addComponent<LedgerUser>().events = &events;
    app.dontDestroyOnLoad(persistent);
  }
  const std::vector<std::string> expected = {"destroyed, ledger there", "destroyed, ledger there", "second gone",
                                             "ledger gone"};
  EXPECT_EQ(events, expected);
}

TEST(AppState, AServiceReplacedOrTakenBackLeavesTheAppAtOnce) {
  std::vector<std::string> events;
  App app;
  EXPECT_EQ(app.services().find<Ledger>(), nullptr);
  app.services().add(std::make_unique<Ledger>(&events, "first"));
  Ledger& second = app.services().add(std::make_unique<Ledger>(&events, "second"));
  // The old service is destroyed inside add(), not at the app's end, so references to it are dead
  // from that moment on.
  EXPECT_EQ(events, std::vector<std::string>{"first gone"});
  EXPECT_EQ(app.services().find<Ledger>(), &second);
  // take() hands ownership to the caller. The app no longer finds the service, but it lives on
  // until the caller lets go of it, which adds the second event.
  std::unique_ptr<Ledger> taken = app.services().take<Ledger>();
  EXPECT_EQ(taken.get(), &second);
  EXPECT_EQ(app.services().find<Ledger>(), nullptr);
  taken.reset();
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace
