// The reserved-word lookup: a binary search over the dialect's sorted keyword table.
#include "lexer/scanner.h"

namespace {

// Unsigned byte order, a proper prefix being the smaller string.
int CompareWord(std::string_view word, const char* entry) {
  for (std::size_t i = 0;; ++i) {
    if (i == word.size()) return entry[i] == '\0' ? 0 : -1;
    if (entry[i] == '\0') return 1;
    auto x = static_cast<unsigned char>(word[i]);
    auto y = static_cast<unsigned char>(entry[i]);
    if (x != y) return x < y ? -1 : 1;
  }
}

}  // namespace

bool LookupKeyword(const KeywordTable& table, std::string_view word, Token& code) {
  // Entries are numbered 1..Count; entry k is Entries[k - 1].
  int low = 1, high = table.Count;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    const KeywordEntry& entry = table.Entries[middle - 1];
    int cmp = CompareWord(word, entry.Word);
    if (cmp == 0) {
      code = entry.Code;
      return true;
    }
    if (cmp > 0) low = middle + 1;
    else high = middle - 1;
  }
  return false;
}
