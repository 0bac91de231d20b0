// Control characters and invalid UTF-8 as visible escapes.
#include "base/visible.h"

#include <cstdint>

namespace {

const char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The length of the valid UTF-8 sequence at s[i] (1 to 4) and its code point, or 0 when the
// bytes there are not one (a stray continuation byte, an overlong form, a surrogate, a cut end).
std::size_t DecodeAt(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n;
  std::uint32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1Fu, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0Fu, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool KeptControl(unsigned char c, const VisibleOptions& o) {
  return (c == '\n' && o.keep_newline) || (c == '\t' && o.keep_tab);
}

}  // namespace

std::string ShowControls(std::string_view s, VisibleOptions o) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    std::size_t n = DecodeAt(s, i, cp);
    if (n == 0) {
      AppendByteEscape(out, static_cast<unsigned char>(s[i]));
      i += 1;
    } else if (n == 1 && (cp < 0x20 || cp == 0x7F) && !KeptControl(static_cast<unsigned char>(cp), o)) {
      AppendByteEscape(out, static_cast<unsigned char>(cp));
      i += 1;
    } else if (cp >= 0x80 && cp <= 0x9F) {
      // C1 controls: a terminal may take U+009B as the start of an escape sequence.
      out += "\\u00";
      out += kHex[cp >> 4];
      out += kHex[cp & 15];
      i += n;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool HasControls(std::string_view s, VisibleOptions o) { return ShowControls(s, o) != s; }
