// Compile-time guards for the keyword tables of the dialects.
#pragma once
#include <cstddef>
#include <string_view>

#include "lexer/tokens.h"

// Ascending byte order, a proper prefix first: the lookup is a binary search.
template <std::size_t N>
constexpr bool KeywordsSorted(const KeywordEntry (&t)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    std::string_view a = t[i - 1].Word, b = t[i].Word;
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    int cmp = 0;
    for (std::size_t k = 0; k < n && cmp == 0; ++k) {
      auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
      cmp = x < y ? -1 : (x > y ? 1 : 0);
    }
    if (cmp > 0 || (cmp == 0 && a.size() >= b.size())) return false;
  }
  return true;
}

template <std::size_t N>
constexpr bool KeywordsShort(const KeywordEntry (&t)[N]) {
  for (const auto& e : t)
    if (std::string_view(e.Word).size() > 13) return false;
  return true;
}

extern const KeywordTable kFullKeywords;
extern const KeywordTable kLiteKeywords;
