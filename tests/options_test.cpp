/*
 * Pins down the behaviour of the command-line parser: the defaults, the accepted spellings and
 * limits, the wording of errors, and how the help text relates to the accepted names. Most tests
 * go through the local parse helper, which hands a list of arguments without a program name to the
 * span overload of parseOptions; one test covers the argc/argv overload. A result is judged by
 * ok() first, then by its options on success or its error text on failure. The two large tests are
 * tables driven by a loop, so a new accepted or rejected input is normally one more row. The tests
 * share no state.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using app::Options;
using app::parseOptions;

// Takes the vector by value so that a braced list at the call site becomes a container the span
// can point into; it lives until the call is over. The views inside it still refer to the caller's
// strings, which must outlive the call.
app::ParseResult parse(std::vector<std::string_view> args) {
  return parseOptions(std::span<const std::string_view>(args));
}

TEST(OptionsDefaults, NoArguments) {
  const auto r = parse({});
  ASSERT_TRUE(r.ok()) << r.error;
  const Options& o = r.options;
  EXPECT_FALSE(o.headless);
  // These members convert to bool by whether a value is present, not by what it is, so an explicit
  // "--seed 0" remains distinguishable from no --seed.
  EXPECT_FALSE(o.scene || o.character || o.seed || o.frames || o.seconds || o.script || o.trace || o.dataDir);
  EXPECT_EQ(o.fps, 60.0);
  EXPECT_EQ(o.traceEvery, 1);
  EXPECT_EQ(o.ads, app::AdsAnswer::Fill);
  EXPECT_TRUE(o.records.empty() && o.sets.empty() && o.screenshots.empty());
}

TEST(OptionsValues, AcceptedAsSeparateArgumentAndAfterEquals) {
  // One accepted input: the option, its value, and a predicate that must hold for the parsed
  // options whichever way the value was passed.
  struct Case {
    std::string_view option;
    std::string_view value;
    std::function<bool(const Options&)> check;
  };
  // Several rows sit exactly on a limit: 0 and 4 for --character, 1 and 10000 for --fps, and
  // 18446744073709551615, the largest unsigned 64-bit number, for --seed. Comparing fps with 29.97
  // exactly expects the parser to yield the same double as the compiler does for that literal.
  const std::vector<Case> cases = {
      {"--scene", "Game2", [](const Options& o) { return o.scene == "Game2"; }},
      {"--scene", "name with = and space", [](const Options& o) { return o.scene == "name with = and space"; }},
      {"--character", "0", [](const Options& o) { return o.character == 0; }},
      {"--character", "4", [](const Options& o) { return o.character == 4; }},
      {"--seed", "18446744073709551615", [](const Options& o) { return o.seed == 18446744073709551615ULL; }},
      {"--seed", "0", [](const Options& o) { return o.seed == 0U; }},
      {"--fps", "29.97", [](const Options& o) { return o.fps == 29.97; }},
      {"--fps", "1", [](const Options& o) { return o.fps == 1.0; }},
      {"--fps", "10000", [](const Options& o) { return o.fps == 10000.0; }},
      {"--frames", "600", [](const Options& o) { return o.frames == 600 && !o.seconds; }},
      {"--frames", "0", [](const Options& o) { return o.frames == 0; }},
      {"--seconds", "2.5", [](const Options& o) { return o.seconds == 2.5 && !o.frames; }},
      {"--size", "1920x1080",
       [](const Options& o) {
         return o.size == app::WindowSizeOption{1920, 1080};
       }},
      {"--size", "160x16384",
       [](const Options& o) {
         // The smallest accepted side as width and the largest as height; 159 and 16385 are
         // rejected in the error table below.
         return o.size == app::WindowSizeOption{160, 16384};
       }},
      {"--script", "-", [](const Options& o) { return o.script == "-"; }},
      {"--script", "in.txt", [](const Options& o) { return o.script == "in.txt"; }},
      {"--trace", "-", [](const Options& o) { return o.trace == "-"; }},
      {"--trace-every", "10", [](const Options& o) { return o.traceEvery == 10; }},
      {"--data-dir", "/tmp/ls", [](const Options& o) { return o.dataDir == "/tmp/ls"; }},
      {"--ads", "nofill", [](const Options& o) { return o.ads == app::AdsAnswer::NoFill; }},
      {"--ads", "fill", [](const Options& o) { return o.ads == app::AdsAnswer::Fill; }},
      {"--record", "M\xC3\xBCnze \xF0\x9F\xAA\x99=text:\xE2\x9C\x93",
       [](const Options& o) {
         // The strings hold UTF-8 sequences of two, four and three bytes, which must come through
         // byte for byte. A hex escape runs on until the first character that is not a hex digit,
         // so take care when changing the letter after one.
         return o.records.size() == 1 && o.records[0].key == "M\xC3\xBCnze \xF0\x9F\xAA\x99" &&
                o.records[0].textValue == "\xE2\x9C\x93";
       }},
      {"--record", "Orvik_TotalCoins=int:-2147483648",
       [](const Options& o) {
         // The lowest 32-bit value. The literal 2147483648 does not fit a 32-bit int, so it has a
         // wider type and the negation and comparison cannot overflow.
         return o.records.size() == 1 && o.records[0].key == "Orvik_TotalCoins" &&
                o.records[0].kind == app::RecordOption::Kind::Int && o.records[0].intValue == -2147483648;
       }},
      {"--record", "Name=text:a=b:c",
       [](const Options& o) {
         // Only the first '=' ends the key and only the first ':' after it ends the kind; "a=b:c"
         // is then kept whole as the text.
         return o.records.size() == 1 && o.records[0].key == "Name" &&
                o.records[0].kind == app::RecordOption::Kind::Text && o.records[0].textValue == "a=b:c";
       }},
      {"--record", "Empty=text:", [](const Options& o) { return o.records.at(0).textValue.empty(); }},
      {"--set", "TileManager.speed=1.5",
       [](const Options& o) {
         // The class and field are split before the '=', so the dot in 1.5 is not taken as a
         // separator, and the value stays text.
         return o.sets.size() == 1 && o.sets[0].className == "TileManager" && o.sets[0].field == "speed" &&
                o.sets[0].valueText == "1.5";
       }},
      {"--set", "A_1.b2=x=y", [](const Options& o) { return o.sets.at(0).valueText == "x=y"; }},
      {"--set", "A.b=", [](const Options& o) { return o.sets.at(0).valueText.empty(); }},
      {"--screenshot", "120:/tmp/a:b.png",
       [](const Options& o) {
         // The first ':' ends the frame number; later colons belong to the path.
         return o.screenshots.size() == 1 && o.screenshots[0].frame == 120 && o.screenshots[0].path == "/tmp/a:b.png";
       }},
  };
  for (const auto& c : cases) {
    // Needs a named string because parse only receives a view of it. Rows whose value contains '='
    // also show that the option name ends at the first one: "--record=Name=text:a=b:c" gives the
    // option --record and the value "Name=text:a=b:c".
    const std::string joined = std::string(c.option) + "=" + std::string(c.value);
    const auto separate = parse({c.option, c.value});
    const auto equals = parse({joined});
    // A fatal assertion leaves the whole test, so the predicates below never see the options of a
    // failed parse, where at(0) on an empty list would throw.
    ASSERT_TRUE(separate.ok()) << c.option << " " << c.value << ": " << separate.error;
    ASSERT_TRUE(equals.ok()) << joined << ": " << equals.error;
    EXPECT_TRUE(c.check(separate.options)) << c.option << " " << c.value;
    EXPECT_TRUE(c.check(equals.options)) << joined;
  }
}

TEST(OptionsValues, FlagsAndRepeatedOptionsInOrder) {
  // A repeated flag such as --headless is harmless, while --record, --set and --screenshot collect
  // one entry per use. Both value spellings are mixed to show that they feed the same list in
  // command-line order.
  const auto r = parse({"--headless", "--unpaced", "--fullscreen", "--bot", "--dump-records", "--offline", "--help",
                        "--version", "--headless", "--record", "A=int:1", "--record=B=text:two", "--set", "X.a=1",
                        "--set=Y.b=2", "--screenshot", "5:one.png", "--screenshot=9:two.png", "--scene=--odd"});
  ASSERT_TRUE(r.ok()) << r.error;
  const Options& o = r.options;
  // --help comes before the records, sets and screenshots here, so this also shows that it does
  // not stop the parsing of what follows.
  EXPECT_TRUE(o.headless && o.unpaced && o.fullscreen && o.bot && o.dumpRecords && o.offline && o.help && o.version);
  EXPECT_FALSE(o.size) << "no --size: the window's own default";
  // The size checks are fatal because the lines after them index into the lists.
  ASSERT_EQ(o.records.size(), 2U);
  EXPECT_EQ(o.records[0].key, "A");
  EXPECT_EQ(o.records[1].textValue, "two");
  ASSERT_EQ(o.sets.size(), 2U);
  EXPECT_EQ(o.sets[1].className, "Y");
  ASSERT_EQ(o.screenshots.size(), 2U);
  EXPECT_EQ(o.screenshots[1].frame, 9);
  EXPECT_EQ(o.scene, "--odd");  // a value starting with "--" is possible after '='
}

TEST(OptionsErrors, NameTheOptionAndWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> args;
    // Fragments that must each occur somewhere in the error. The rest of the wording may change
    // without breaking the row.
    std::vector<std::string_view> mustContain;
  };
  // A following argument that starts with "--" is not taken as a value, so "--scene --headless"
  // reports a missing value, whereas "-1" is taken and then rejected by name. The bad UTF-8 rows
  // cover bytes that never start a sequence, a lead byte without its continuation, an overlong
  // form and an encoded surrogate. The last row puts --fps before --replay, so the conflict must
  // be found in either order.
  const std::vector<Case> cases = {
      {{"--foo"}, {"unknown option '--foo' (see --help)"}},
      {{"--foo=1"}, {"unknown option '--foo'"}},
      {{"-h"}, {"unexpected argument '-h'"}},
      {{"Game2"}, {"unexpected argument 'Game2'"}},
      {{"--"}, {"unexpected argument '--'"}},
      {{"--headless=1"}, {"'--headless'", "takes no value"}},
      {{"--seed"}, {"'--seed'", "needs a value"}},
      {{"--scene", "--headless"}, {"'--scene'", "needs a value"}},
      {{"--scene="}, {"'--scene'", "needs a scene name"}},
      {{"--trace="}, {"'--trace'", "file name"}},
      {{"--script", ""}, {"'--script'", "file name"}},
      {{"--data-dir="}, {"'--data-dir'", "directory"}},
      {{"--seed", "12x"}, {"'--seed'", "'12x'", "whole number"}},
      {{"--seed="}, {"'--seed'", "''"}},
      {{"--seed", "-1"}, {"'--seed'", "'-1'"}},
      {{"--seed", "18446744073709551616"}, {"'--seed'"}},
      {{"--seed", " 1"}, {"'--seed'"}},
      {{"--character", "5"}, {"'--character'", "'5'", "0-4"}},
      {{"--character", "-1"}, {"'--character'", "0-4"}},
      {{"--fps", "0"}, {"'--fps'", "'0'", "frame rate"}},
      {{"--fps", "0.5"}, {"'--fps'"}},
      {{"--fps", "nan"}, {"'--fps'"}},
      {{"--fps", "inf"}, {"'--fps'"}},
      {{"--fps", "1e9"}, {"'--fps'"}},
      {{"--fps", "60fps"}, {"'--fps'", "'60fps'"}},
      {{"--frames", "-1"}, {"'--frames'", "'-1'"}},
      {{"--frames", "1.5"}, {"'--frames'"}},
      {{"--seconds", "-2"}, {"'--seconds'"}},
      {{"--seconds", "inf"}, {"'--seconds'"}},
      {{"--trace-every", "0"}, {"'--trace-every'", "'0'"}},
      {{"--trace-every", "99999999999"}, {"'--trace-every'"}},
      {{"--ads", "maybe"}, {"'--ads'", "'maybe'", "fill or nofill"}},
      {{"--size", "1920"}, {"'--size'", "'1920'", "WxH"}},
      {{"--size", "1920x"}, {"'--size'", "WxH"}},
      {{"--size", "x1080"}, {"'--size'", "WxH"}},
      {{"--size", "1920X1080"}, {"'--size'", "WxH"}},
      {{"--size", "1920x1080x2"}, {"'--size'", "WxH"}},
      {{"--size", "-1920x1080"}, {"'--size'", "WxH"}},
      {{"--size", "159x720"}, {"'--size'", "160 to 16384"}},
      {{"--size", "1280x16385"}, {"'--size'", "160 to 16384"}},
      {{"--size", "99999999999x720"}, {"'--size'"}},
      {{"--fullscreen=1"}, {"'--fullscreen'", "takes no value"}},
      {{"--record", "noequals"}, {"'--record'", "KEY=int:V"}},
      {{"--record", "=int:1"}, {"'--record'"}},
      {{"--record", "K=int:2147483648"}, {"'--record'", "32-bit"}},
      {{"--record", "K=int:"}, {"'--record'", "32-bit"}},
      {{"--record", "K=int:1x"}, {"'--record'"}},
      {{"--record", "K=float:1"}, {"'--record'", "KEY=text:V"}},
      {{"--record", "\xff\xfe=int:1"}, {"'--record'", "the key '\\xff\\xfe' is not valid UTF-8"}},
      {{"--record", "Coins\xC3=int:1"}, {"'--record'", "the key 'Coins\\xc3' is not valid UTF-8"}},
      {{"--record", "over\xC0\xAFlong=text:x"}, {"'--record'", "not valid UTF-8"}},
      {{"--record", "K=text:\xED\xA0\x80"}, {"'--record'", "the text value '\\xed\\xa0\\x80' is not valid UTF-8"}},
      {{"--set", "Class=1"}, {"'--set'", "Class.field=V"}},
      {{"--set", "A.b"}, {"'--set'", "Class.field=V"}},
      {{"--set", "Class.=1"}, {"'--set'"}},
      {{"--set", ".field=1"}, {"'--set'"}},
      {{"--set", "Cl ass.f=1"}, {"'--set'"}},
      {{"--set", "A.b.c=1"}, {"'--set'"}},
      {{"--set", "1A.b=1"}, {"'--set'"}},
      {{"--screenshot", "10"}, {"'--screenshot'", "F:PATH"}},
      {{"--screenshot", "x:a.png"}, {"'--screenshot'"}},
      {{"--screenshot", "0:a.png"}, {"'--screenshot'", ">= 1"}},
      {{"--screenshot", "10:"}, {"'--screenshot'", "file name"}},
      {{"--frames", "10", "--seconds", "2"}, {"'--frames'", "'--seconds'"}},
      {{"--seed", "1", "--seed=2"}, {"'--seed'", "more than once"}},
      {{"--replay="}, {"'--replay'", "file name"}},
      {{"--replay", "r.lsreplay", "--bot"}, {"'--replay' cannot be used with '--bot'"}},
      {{"--replay", "r.lsreplay", "--seed", "3"}, {"'--replay' cannot be used with '--seed'"}},
      {{"--replay", "r.lsreplay", "--script", "s.txt"}, {"'--replay' cannot be used with '--script'"}},
      {{"--replay", "r.lsreplay", "--record", "K=int:1"}, {"'--replay' cannot be used with '--record'"}},
      {{"--replay", "r.lsreplay", "--data-dir", "d"}, {"'--replay' cannot be used with '--data-dir'"}},
      {{"--fps", "30", "--replay", "r.lsreplay"}, {"'--replay' cannot be used with '--fps'"}},
  };
  for (const auto& c : cases) {
    const auto r = parse(c.args);
    std::string shown;
    for (auto a : c.args) shown += std::string(a) + " ";
    ASSERT_FALSE(r.ok()) << shown;
    // Non-fatal, so one run reports each missing fragment of a row and goes on to the next row.
    for (auto part : c.mustContain) EXPECT_NE(r.error.find(part), std::string::npos) << shown << "-> " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
}

TEST(OptionsErrors, MessageStaysOneLineAndOptionsStayDefault) {
  // The value holds a real newline and a real escape byte. The valid options stand before it, so
  // they have already been read when the parse fails.
  const auto r = parse({"--headless", "--scene", "Game2", "--seed", "1\n2\x1b[31m"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.find('\n'), std::string::npos);
  EXPECT_EQ(r.error.find('\x1b'), std::string::npos);
  // The doubled backslashes make this look for the visible characters \n and \x1b, the escaped
  // form in which the error quotes the value.
  EXPECT_NE(r.error.find("'1\\n2\\x1b[31m'"), std::string::npos) << r.error;
  // Nothing of a half-parsed command line leaks out of a failed parse.
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.scene);

  const std::string huge(5000, 'x');
  const auto big = parse({"--ads", huge});
  ASSERT_FALSE(big.ok());
  // The rejected value alone is 5000 characters, so the message can only stay under 200 by
  // shortening it.
  EXPECT_LT(big.error.size(), 200U);
}

TEST(OptionsArgv, SkipsTheProgramName) {
  // The count passed below is 4, which leaves out the closing null pointer. Were argv[0] parsed
  // too, "laneshift" would fail as an unexpected argument, as "Game2" does in the error table.
  const char* argv[] = {"laneshift", "--headless", "--frames", "3", nullptr};
  const auto r = parseOptions(4, argv);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.frames, 3);
}

TEST(OptionsHelp, ListsEveryOptionTheParserAccepts) {
  // Kept by hand: an option is compared with the help text here only once its name is in this
  // table.
  const std::string_view names[] = {
      "--headless", "--scene",       "--character",  "--seed",       "--fps",          "--frames",
      "--seconds",  "--unpaced",     "--size",       "--fullscreen", "--script",       "--bot",
      "--trace",    "--trace-every", "--data-dir",   "--record",     "--dump-records", "--set",
      "--offline",  "--ads",         "--screenshot", "--help",       "--version",
  };
  const std::string help = app::helpText();
  for (auto name : names) {
    // The spaces on both sides force a match on the whole name; without the trailing one,
    // "--trace" would be satisfied by the entry for "--trace-every".
    EXPECT_NE(help.find(std::string("  ") + std::string(name) + " "), std::string::npos) << name;
    // Options that need a value fail when given alone, for instance --seed with "needs a value".
    // That is fine here, since only an unknown name counts as a failure.
    const auto r = parse({name});
    EXPECT_EQ(r.error.find("unknown option"), std::string::npos) << name << ": " << r.error;
  }
  EXPECT_NE(app::versionText().find("laneshift "), std::string::npos);
}

}  // namespace
