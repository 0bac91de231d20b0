// Compile-time guards for the keyword tables of the dialects.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "lexer/tokens.h"

// Ascending byte order, a proper prefix first: the lookup is a binary search.
constexpr bool KeywordBefore(const KeywordEntry& first, const KeywordEntry& second) {
  std::string_view a = first.Word, b = second.Word;
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t k = 0; k < n; ++k) {
    auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

template <std::size_t N>
constexpr bool KeywordsSorted(const std::array<KeywordEntry, N>& t) {
  for (std::size_t i = 1; i < N; ++i)
    if (!KeywordBefore(t[i - 1], t[i])) return false;
  return true;
}

template <std::size_t N>
constexpr bool KeywordsShort(const std::array<KeywordEntry, N>& t) {
  for (const auto& e : t)
    if (std::string_view(e.Word).size() > 13) return false;
  return true;
}

// Reserved words are upper-case letters and underscores: a name with any other character
// is not looked up.
template <std::size_t N>
constexpr bool KeywordsLettersOnly(const std::array<KeywordEntry, N>& t) {
  for (const auto& e : t)
    for (const char* p = e.Word; *p != '\0'; ++p)
      if (!((*p >= 'A' && *p <= 'Z') || *p == '_')) return false;
  return true;
}

extern const KeywordTable kFullKeywords;
extern const KeywordTable kLiteKeywords;
