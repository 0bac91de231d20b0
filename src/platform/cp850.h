// The system's own texts are written in UTF-8 in the source and emitted in code page 850.
// The conversion happens here, at compile time: "Variável"_cp850 is the cp850 text.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cp850 {

// cp850 code of each character U+00A0..U+00FF (Latin-1 Supplement), all of which the code page holds.
inline constexpr std::array<std::uint8_t, 96> kLatin1 = {
    0xFF, 0xAD, 0xBD, 0x9C, 0xCF, 0xBE, 0xDD, 0xF5, 0xF9, 0xB8, 0xA6, 0xAE, 0xAA, 0xF0, 0xA9, 0xEE,
    0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xFA, 0xF7, 0xFB, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E, 0x9D, 0xEB, 0xE9, 0xEA, 0x9A, 0xED, 0xE8, 0xE1,
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xF6, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE7, 0x98,
};

// A UTF-8 string literal captured as a template argument.
template <std::size_t N>
struct Utf8Literal {
  char bytes[N];
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

template <std::size_t N>
struct Text {
  char bytes[N + 1] = {};
  std::size_t size = 0;
  constexpr operator std::string_view() const { return {bytes, size}; }
  constexpr std::string_view view() const { return {bytes, size}; }
};

// Decodes the UTF-8 text and maps each code point to cp850. A character that the code page
// lacks makes the conversion ill-formed, so a mistyped text fails to compile.
template <std::size_t N>
consteval Text<N> Convert(const char (&s)[N]) {
  Text<N> out{};
  std::size_t i = 0;
  while (i + 1 < N) {
    auto c = static_cast<unsigned char>(s[i]);
    unsigned cp = 0;
    if (c < 0x80) {
      cp = c;
      i += 1;
    } else if ((c & 0xE0) == 0xC0 && i + 2 < N) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      i += 2;
    } else {
      throw "cp850: only ASCII and Latin-1 characters are supported";
    }
    if (cp >= 0x80 && cp < 0xA0) throw "cp850: control character";
    out.bytes[out.size++] = static_cast<char>(cp < 0x80 ? cp : kLatin1[cp - 0xA0]);
  }
  return out;
}

}  // namespace cp850

template <cp850::Utf8Literal S>
consteval auto operator""_cp850() {
  return cp850::Convert(S.bytes);
}
