// Conversions between the interpreters' code page 850 and the UTF-8 of today's terminals,
// editors and browsers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace enc {

// Each cp850 byte becomes its UTF-8 character; control bytes (the backspace after a "?" of a
// prompt, CR, LF, byte 26) pass through unchanged.
std::string Cp850ToUtf8(std::string_view cp850);
// Appends the character cp (a Unicode code point) in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// The bytes of the UTF-8 sequence that a lead byte begins: 1 for ASCII and for a byte that
// begins none (a continuation byte, an invalid lead), which readers then take alone.
inline std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

// Converts UTF-8 to cp850. A character the code page lacks, and every byte that is not part of
// valid UTF-8, becomes "?"; the 1-based line of each such character is appended to `bad_lines`
// (once per character) when it is given.
std::string Utf8ToCp850(std::string_view utf8, std::vector<std::size_t>* bad_lines = nullptr);

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// True when some byte is 128 or above.
bool HasNonAscii(std::string_view text);

// The cp850 byte of a code point, or -1 when the code page lacks it.
int Cp850Byte(char32_t code_point);

// Incremental UTF-8 -> cp850 for typed input that may arrive split inside a character.
class Utf8Decoder {
 public:
  // Converts what can be converted; an incomplete character at the end waits for the next piece.
  std::string Feed(std::string_view piece, std::size_t* unmapped = nullptr);
  // Whatever incomplete character is left: a "?" for each of its bytes, as the whole text
  // converted at once would give.
  std::string Finish(std::size_t* unmapped = nullptr);

 private:
  std::string pending_;
};

}  // namespace enc
