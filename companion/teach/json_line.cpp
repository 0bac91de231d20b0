/*
 * Turns one JSON text into a tree of values by recursive descent. Parse starts a cursor over the
 * text and hands it to Val, which looks at the next character to choose the kind and calls itself
 * for members and items. All steps share the one position, which only moves forward, and a false
 * from any step ends the whole parse.
 */
#include "teach/json_line.h"

#include <cctype>
#include <cstdlib>

namespace jsonl {

namespace {

// Shared answer for absent names. It has no members itself, so a chained lookup such as
// v["a"]["b"] ends here again instead of failing.
const Value kNull;

struct Reader {
  std::string_view s;
  std::size_t i = 0;
  int depth = 0;

  void Blank() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  }
  bool Eat(char c) {
    Blank();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // The lead byte tells the length and each later byte carries six bits: 0xE9 gives 0xE9 >> 6 = 3,
  // so 0xC3, then 0x29 in the low bits, so 0xA9.
  static void PutUtf8(unsigned cp, std::string& out) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool Hex4(unsigned& cp) {
    if (i + 4 > s.size()) return false;
    cp = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s[i++];
      cp <<= 4;
      if (c >= '0' && c <= '9') cp |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') cp |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') cp |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool Str(std::string& out) {
    if (!Eat('"')) return false;
    while (i < s.size()) {
      char c = s[i++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) return false;
      char e = s[i++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u') {
            i += 2;
            unsigned low = 0;
            if (!Hex4(low)) return false;
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          PutUtf8(cp, out);
          break;
        }
        default: out += e;
      }
    }
    return false;
  }
  bool Val(Value& v) {
    // Bounds the recursion, so deeply nested input fails instead of exhausting the stack. Failure
    // paths may skip the decrement because they end the parse.
    if (++depth > 200) return false;
    Blank();
    if (i >= s.size()) return false;
    char c = s[i];
    bool ok = true;
    if (c == '{') {
      ++i;
      v.What = Value::Kind::Object;
      if (!Eat('}')) {
        do {
          std::string name;
          Value member;
          if (!Str(name) || !Eat(':') || !Val(member)) return false;
          v.Members.emplace_back(std::move(name), std::move(member));
        } while (Eat(','));
        ok = Eat('}');
      }
    } else if (c == '[') {
      ++i;
      v.What = Value::Kind::Array;
      if (!Eat(']')) {
        do {
          v.Items.emplace_back();
          // The nested call grows only the new item's own lists, so this reference stays valid
          // while it runs.
          if (!Val(v.Items.back())) return false;
        } while (Eat(','));
        ok = Eat(']');
      }
    } else if (c == '"') {
      v.What = Value::Kind::String;
      ok = Str(v.String);
    } else if (s.substr(i, 4) == "true" || s.substr(i, 5) == "false") {
      v.What = Value::Kind::Bool;
      v.Bool = s[i] == 't';
      i += v.Bool ? 4 : 5;
    } else if (s.substr(i, 4) == "null") {
      // Nothing is stored: v arrives freshly made, and its default kind is already Null.
      i += 4;
    } else {
      std::string num;
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '+' ||
                              s[i] == '.' || s[i] == 'e' || s[i] == 'E'))
        num += s[i++];
      if (num.empty()) return false;
      char* end = nullptr;
      v.What = Value::Kind::Number;
      v.Number = std::strtod(num.c_str(), &end);
      // The loop above gathers characters loosely; strtod must consume them all, so "1-2" is
      // refused at the second sign.
      ok = *end == '\0';
    }
    --depth;
    return ok;
  }
};

}  // namespace

const Value& Value::operator[](std::string_view name) const {
  // With duplicate names the first one written wins.
  for (const auto& m : Members)
    if (m.first == name) return m.second;
  return kNull;
}

bool Parse(std::string_view text, Value& out) {
  Reader r{text};
  out = Value{};
  if (!r.Val(out)) return false;
  r.Blank();
  // Anything but blanks after the value makes the text invalid; out then still holds what was
  // read.
  return r.i == text.size();
}

}  // namespace jsonl
