// Every reserved word of the full language with its token code, in ascending byte order.
// Each dialect builds its own table from this list at compile time.
#pragma once
#include <array>
#include <iterator>

#include "lexer/keywords.h"

// Spellings of reserved words other than their token's name.
inline constexpr KeywordEntry kOtherSpellings[] = {
    {"REAL", NUMERICO},
};

// Every reserved word of the token list and every other spelling, sorted at compile time.
inline constexpr auto kAllKeywords = [] {
  constexpr std::size_t kWords = 0
#define ALG_COUNT_WORD(name, code) +1
#define ALG_SKIP_SYMBOL(name, code)
      ALG_TOKENS(ALG_COUNT_WORD, ALG_SKIP_SYMBOL)
#undef ALG_COUNT_WORD
      ;
  std::array<KeywordEntry, kWords + std::size(kOtherSpellings)> all{};
  std::size_t n = 0;
#define ALG_ADD_WORD(name, code) all[n++] = KeywordEntry{#name, name};
  ALG_TOKENS(ALG_ADD_WORD, ALG_SKIP_SYMBOL)
#undef ALG_ADD_WORD
#undef ALG_SKIP_SYMBOL
  for (const KeywordEntry& e : kOtherSpellings) all[n++] = e;
  // Insertion sort in ascending byte order.
  for (std::size_t i = 1; i < all.size(); ++i)
    for (std::size_t j = i; j > 0 && KeywordBefore(all[j], all[j - 1]); --j) {
      KeywordEntry t = all[j];
      all[j] = all[j - 1];
      all[j - 1] = t;
    }
  return all;
}();
static_assert(KeywordsSorted(kAllKeywords));
static_assert(KeywordsShort(kAllKeywords));
static_assert(KeywordsLettersOnly(kAllKeywords));

// The words of the command list (each command's word and closers) are reserved words.
constexpr bool IsReservedWord(std::string_view word) {
  for (const KeywordEntry& e : kAllKeywords)
    if (word == e.Word) return true;
  return false;
}
constexpr bool CommandWordsReserved() {
#define ALG_CHECK_WORDS(kind, code, record, trace, event, word, closers, label, flags, fields) \
  if (!WordsReserved(word) || !WordsReserved(closers)) return false;
  constexpr auto WordsReserved = [](std::string_view words) {
    while (!words.empty()) {
      std::size_t end = words.find(' ');
      if (!IsReservedWord(words.substr(0, end))) return false;
      words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
    }
    return true;
  };
  ALG_COMMANDS(ALG_CHECK_WORDS, ALG_COMMAND_NO_FIELDS)
#undef ALG_CHECK_WORDS
  return true;
}
static_assert(CommandWordsReserved(), "a command's word or closer is not a reserved word");

// The list without the given words, in the same order.
template <std::size_t N, std::size_t K>
constexpr auto KeywordsWithout(const std::array<KeywordEntry, N>& all, const std::string_view (&dropped)[K]) {
  std::array<KeywordEntry, N - K> out{};
  std::size_t n = 0;
  for (const KeywordEntry& e : all) {
    bool drop = false;
    for (std::string_view d : dropped) drop = drop || d == e.Word;
    if (!drop) out[n++] = e;
  }
  if (n != N - K) throw "a dropped word is not in the list";
  return out;
}
