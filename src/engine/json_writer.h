#pragma once
// Builds one JSON text (a trace line) into a reusable buffer. Commas are placed automatically;
// inside an object every value is preceded by exactly one key(). The buffer and the nesting
// stack keep their capacity across clear(), so after the first few lines of a run writing a
// line allocates nothing.
//
// Numbers use the shortest form that reads back to the same value of the type written: a
// float prints as a float (0.6f -> 0.6, not 0.60000002), a double as a double; integral values
// print without a fraction (30). NaN and infinities have no JSON form and become null.
// Strings must be UTF-8; a byte that does not start or continue a valid sequence becomes U+FFFD,
// so a line is always valid JSON whatever text reaches it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonWriter {
 public:
  explicit JsonWriter(std::size_t reserveBytes = 1024);

  // Empties the text and the nesting, keeping both capacities.
  void clear();

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();

  // Inside an object: the name of the next value (escaped like a string value).
  JsonWriter& key(std::string_view k);

  JsonWriter& value(std::string_view s);
  JsonWriter& value(const char* s);  // a null pointer writes null
  JsonWriter& value(bool b);
  JsonWriter& value(int v);
  JsonWriter& value(long v);
  JsonWriter& value(long long v);
  JsonWriter& value(unsigned v);
  JsonWriter& value(unsigned long v);
  JsonWriter& value(unsigned long long v);
  JsonWriter& value(float f);
  JsonWriter& value(double d);
  JsonWriter& null();

  // A fragment that is already valid JSON (one value), copied as it is.
  JsonWriter& raw(std::string_view json);

  // The text so far; valid until the next call that changes the writer.
  const std::string& str() const { return out_; }
  // 0 when every begun object and array has been ended.
  std::size_t depth() const { return hasItem_.size(); }

 private:
  void beforeValue();
  void pop(char closer);
  void writeString(std::string_view s);

  std::string out_;
  std::vector<unsigned char> hasItem_;  // per open container: a value was written, the next needs a comma
  bool afterKey_ = false;
};

}  // namespace engine
