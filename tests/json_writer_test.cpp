/*
 * Compares the exact text that JsonWriter builds with the text expected, from single numbers and
 * strings up to nested containers. Single values go through a small helper that makes a new writer
 * for each, while the structure and reuse tests chain calls on one writer, where commas and
 * nesting depth carry over from call to call. The last test also checks that a cleared writer
 * starts afresh in the same memory.
 */
#include "engine/json_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace {

using engine::JsonWriter;

// Takes the value by its own type, so the writer's overload is picked as it would be for a direct
// call. A string literal arrives here as const char*.
template <typename T>
std::string one(T v) {
  JsonWriter w;
  w.value(v);
  return w.str();
}

TEST(JsonWriterNumbers, ShortestFormOfTheTypeWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The texts are made while the table is filled, each with the type its row spells out, so float
  // and double rows stay distinct.
  struct Case {
    std::string got;
    const char* want;
  } cases[] = {
      {one(2.5), "2.5"},
      {one(0.6F), "0.6"},  // a float is not widened: 0.6f as a double is 0.6000000238418579
      {one(static_cast<double>(0.6F)), "0.6000000238418579"},
      {one(30.0F), "30"},
      {one(-0.0), "-0"},
      {one(1e-7F), "1e-07"},
      {one(0.1), "0.1"},
      {one(std::numeric_limits<float>::max()), "3.4028235e+38"},
      {one(1e300), "1e+300"},
      {one(std::numeric_limits<double>::denorm_min()), "5e-324"},
      {one(nan), "null"},
      {one(static_cast<float>(nan)), "null"},
      {one(inf), "null"},
      {one(-inf), "null"},
      {one(std::numeric_limits<int>::min()), "-2147483648"},
      {one(std::numeric_limits<long long>::max()), "9223372036854775807"},
      {one(std::numeric_limits<unsigned long long>::max()), "18446744073709551615"},
      {one(std::size_t{7}), "7"},
      {one(std::int64_t{-5}), "-5"},
      {one(true), "true"},
      {one(false), "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Exact equality is meant here: the shortest form must still have enough digits to give back the
// same bits. Floats are read with strtof and doubles with strtod, so each is rounded once, to its
// own type.
TEST(JsonWriterNumbers, FloatsReadBackExactly) {
  const float floats[] = {0.6F, 1.0F / 3.0F, 12345.678F, 1e-30F, 7.0e9F, -2.2F};
  for (float f : floats) {
    const std::string s = one(f);
    EXPECT_EQ(std::strtof(s.c_str(), nullptr), f) << s;
  }
  const double doubles[] = {0.1 + 0.2, 1.0 / 3.0, 123456789.123456789, -9.87654321e-200};
  for (double d : doubles) {
    const std::string s = one(d);
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), d) << s;
  }
}

TEST(JsonWriterOverloads, StringsStayStringsAndNullPointersAreNull) {
  EXPECT_EQ(one("true"), "\"true\"");  // a literal must not decay to bool
  EXPECT_EQ(one(std::string("x")), "\"x\"");
  EXPECT_EQ(one(static_cast<const char*>(nullptr)), "null");
  // The length of 3 is given because a plain literal would end at the zero byte, and the test
  // would only see "a".
  EXPECT_EQ(one(std::string_view("a\0b", 3)), "\"a\\u0000b\"");
}

TEST(JsonWriterStrings, EscapesAndKeepsValidUtf8) {
  // For broken UTF-8, a sequence that starts well and is cut short gives one replacement, while
  // bytes that can never form a character are replaced one by one. So E2 82 at the end gives one,
  // and ED A0 80 gives three, because A0 may not follow ED.
  struct Case {
    std::string_view in;
    const char* want;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {"\b\f", "\"\\b\\f\""},
      {"\x01\x1f", "\"\\u0001\\u001f\""},
      {"\x7f/", "\"\x7f/\""},  // DEL and '/' need no escape
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae\""},
      {"\xff", "\"\\ufffd\""},                                   // not a lead byte
      {"x\xe2\x82", "\"x\\ufffd\""},                             // truncated at the end: one replacement
      {"\xe2\x82y", "\"\\ufffdy\""},                             // truncated before ASCII
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                        // overlong '/'
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(one(c.in), c.want) << c.in;
}

// One chain passes through the places where a comma can go wrong: after a nested container closes,
// after an empty one, between array elements, and around raw text. No comma may come between a key
// and its value.
TEST(JsonWriterStructure, CommasKeysAndNesting) {
  JsonWriter w;
  w.beginObject()
      .key("f")
      .value(120)
      .key("scene")
      .value("Game2")
      .key("run")
      .beginObject()
      .key("player")
      .beginArray()
      .value(0.0F)
      .value(0.6F)
      .value(0.0F)
      .endArray()
      .key("lane")
      .value("center")
      .key("empty")
      .beginObject()
      .endObject()
      .key("cubes")
      .beginArray()
      .beginObject()
      .key("x")
      .value(-2)
      .key("active")
      .value(true)
      .endObject()
      .beginObject()
      .key("x")
      .value(2)
      .endObject()
      .beginArray()
      .endArray()
      .endArray()
      .key("pre")
      .raw("[1,2]")
      .key("q\"k")
      .value(false)
      .endObject()
      .key("tail")
      .null()
      .endObject();
  EXPECT_EQ(w.str(), R"({"f":120,"scene":"Game2","run":{"player":[0,0.6,0],"lane":"center","empty":{},)"
                     R"("cubes":[{"x":-2,"active":true},{"x":2},[]],"pre":[1,2],"q\"k":false},"tail":null})");
  // Each begin was matched by its end.
  EXPECT_EQ(w.depth(), 0U);

  JsonWriter items;
  // Raw pieces count as elements, so they get commas like written values do.
  items.beginArray().raw("{}").raw("3").value("s").endArray();
  EXPECT_EQ(items.str(), R"([{},3,"s"])");
}

TEST(JsonWriterReuse, ClearResetsStateAndKeepsTheBuffer) {
  JsonWriter w(16);
  // Writes the same line each time, starting with clear(), so any difference between two runs
  // comes from state left in the writer.
  auto line = [&w] {
    w.clear();
    w.beginObject().key("f").value(1).key("ev").value("tile").key("cubes").beginArray();
    for (int i = 0; i < 5; ++i) w.beginObject().key("x").value(i * 0.5F).key("look").value("plain").endObject();
    w.endArray().endObject();
  };
  line();
  const std::string first = w.str();
  // Taken after the first line, when the buffer has grown to the size this line needs. The repeats
  // must then keep both its capacity and its address, which means no new allocation.
  const std::size_t capacity = w.str().capacity();
  const char* data = w.str().data();
  for (int i = 0; i < 3; ++i) {
    line();
    EXPECT_EQ(w.str(), first);
    EXPECT_EQ(w.str().capacity(), capacity);
    EXPECT_EQ(w.str().data(), data);
  }

  // Clearing in the middle of a line leaves no open container or pending comma behind.
  w.clear();
  // Leaves an object and an array open, with a value already written, so the next clear has
  // nesting and a pending comma to forget.
  w.beginObject().key("a").beginArray().value(1);
  w.clear();
  w.beginObject().key("b").value(2).endObject();
  EXPECT_EQ(w.str(), R"({"b":2})");
  EXPECT_EQ(w.depth(), 0U);
}

}  // namespace
