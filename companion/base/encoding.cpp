// Code page 850 <-> UTF-8, by the one table in cp850_table.h.
#include "base/encoding.h"

#include "platform/cp850_table.h"

namespace enc {

void AppendUtf8(std::string& out, char32_t cp) {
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

namespace {


// Decodes one UTF-8 character at text[i]. Returns its length (0 when the text ends inside a
// character that may still be completed, -1 when the bytes are not valid UTF-8).
int DecodeOne(std::string_view text, std::size_t i, char32_t& cp) {
  auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  int len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    if (i + k >= text.size()) return 0;
    auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return len;
}

}  // namespace

int Cp850Byte(char32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  for (std::size_t i = 0; i < cp850::kUpperHalf.size(); ++i) {
    if (cp850::kUpperHalf[i] == code_point) return static_cast<int>(0x80 + i);
  }
  return -1;
}

std::string Cp850ToUtf8(std::string_view cp850) {
  std::string out;
  out.reserve(cp850.size() + cp850.size() / 8);
  for (char ch : cp850) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      AppendUtf8(out, cp850::kUpperHalf[b - 0x80]);
    }
  }
  return out;
}

std::string Utf8ToCp850(std::string_view utf8, std::vector<std::size_t>* bad_lines) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t line = 1;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    int len = DecodeOne(utf8, i, cp);
    int byte = len > 0 ? Cp850Byte(cp) : -1;
    if (byte < 0) {
      out += '?';
      if (bad_lines) bad_lines->push_back(line);
      i += len > 0 ? static_cast<std::size_t>(len) : 1;
      continue;
    }
    if (cp == '\n') ++line;
    out += static_cast<char>(byte);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    int len = DecodeOne(text, i, cp);
    if (len <= 0) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

bool HasNonAscii(std::string_view text) {
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return true;
  }
  return false;
}

std::string Utf8Decoder::Feed(std::string_view piece, std::size_t* unmapped) {
  pending_.append(piece);
  std::string out;
  std::size_t i = 0;
  while (i < pending_.size()) {
    char32_t cp = 0;
    int len = DecodeOne(pending_, i, cp);
    if (len == 0) break;  // the rest of this character is still to come
    int byte = len > 0 ? Cp850Byte(cp) : -1;
    if (byte < 0) {
      out += '?';
      if (unmapped) ++*unmapped;
      i += len > 0 ? static_cast<std::size_t>(len) : 1;
    } else {
      out += static_cast<char>(byte);
      i += static_cast<std::size_t>(len);
    }
  }
  pending_.erase(0, i);
  return out;
}

// Each byte of the cut character is a "?", as Utf8ToCp850 makes it of a text cut there.
std::string Utf8Decoder::Finish(std::size_t* unmapped) {
  std::string out(pending_.size(), '?');
  if (unmapped) *unmapped += pending_.size();
  pending_.clear();
  return out;
}

}  // namespace enc
