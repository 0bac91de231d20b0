// A small reader of the JSON objects that the event channel writes, one per line.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jsonl {

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } What = Kind::Null;
  bool Bool = false;
  double Number = 0;
  std::string String;  // UTF-8, escapes decoded
  std::vector<Value> Items;
  std::vector<std::pair<std::string, Value>> Members;  // in the order written

  // The member `name` of an object, or a null value.
  const Value& operator[](std::string_view name) const;
  const std::string& Str() const { return String; }
  long Int() const { return static_cast<long>(Number); }
  bool Is(Kind k) const { return What == k; }
};

// Parses one whole JSON text; false when it is not one (a line cut by the end of a run).
bool Parse(std::string_view text, Value& out);

}  // namespace jsonl
