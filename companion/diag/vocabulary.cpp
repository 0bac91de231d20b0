// The word lists, all read from the interpreters' own tables.
#include "diag/vocabulary.h"

#include <algorithm>
#include <iterator>

#include "generated/language.h"
#include "lexer/keyword_list.h"
#include "lexer/scanner.h"
#include "lite/lite_words.h"
#include "parser/token_names.h"

namespace diag {
namespace {

// The declarations are the one block that is no command; SENAO ends the first block of SE.
constexpr std::string_view kDeclare = "DECLARE", kEndDeclare = "FIM_DECLARE", kElse = "SENAO";

constexpr CommandKind kKinds[] = {
#define ALG_COMMAND_KIND(kind, code, record, trace, event, word, closers, label, flags, fields) kind,
    ALG_COMMANDS(ALG_COMMAND_KIND, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_KIND
};

// The reserved word's token (the full language's), or IDENT.
::Token CodeOf(std::string_view upper) {
  ::Token code = IDENT;
  return LookupKeyword(KeywordsOf(Dialect::Full), upper, code) ? code : IDENT;
}

// Whether the word or its token's name (REAL is NUMERICO) is one of `list`.
template <std::size_t N>
bool Holds(const std::string_view (&list)[N], std::string_view upper) {
  const ::Token code = CodeOf(upper);
  return code != IDENT && std::find(std::begin(list), std::end(list), TokenName(code)) != std::end(list);
}

// Whether `word` is one of the blank-separated words of `words`.
bool OneOf(std::string_view words, std::string_view word) {
  while (!words.empty()) {
    const std::size_t end = words.find(' ');
    if (words.substr(0, end) == word) return true;
    words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
  }
  return false;
}

}  // namespace

const KeywordTable& KeywordsOf(Dialect dialect) {
  static const KeywordTable kFull = {kAllKeywords.data(), static_cast<int>(kAllKeywords.size())};
  static constexpr auto kLiteWords = KeywordsWithout(kAllKeywords, kLiteFreeWords);
  static const KeywordTable kLite = {kLiteWords.data(), static_cast<int>(kLiteWords.size())};
  return dialect == Dialect::Lite ? kLite : kFull;
}

bool IsKeyword(std::string_view upper, Dialect dialect) {
  ::Token code = IDENT;
  return LookupKeyword(KeywordsOf(dialect), upper, code);
}

bool IsUnusedKeyword(std::string_view upper) { return Holds(language::kUnusedWords, upper); }

bool BeginsLine(std::string_view upper) {
  return Holds(language::kProgramStartWords, upper) || Holds(language::kLineStartWords, upper);
}

bool MissingFromLite(std::string_view upper) {
  return Holds(language::kLineStartWords, upper) && !Holds(language::kLiteLineStartWords, upper);
}

bool EndsLine(std::string_view upper) { return Holds(language::kLineEndWords, upper); }

const std::vector<std::string_view>& WordsAfterBreak(Dialect dialect) {
  static const std::vector<std::string_view> kFull(std::begin(language::kLineStartWords),
                                                   std::end(language::kLineStartWords));
  static const std::vector<std::string_view> kLite(std::begin(language::kLiteLineStartWords),
                                                   std::end(language::kLiteLineStartWords));
  return dialect == Dialect::Lite ? kLite : kFull;
}

bool IsCommandWord(std::string_view upper) {
  return !upper.empty() && std::any_of(std::begin(kKinds), std::end(kKinds),
                                       [&](CommandKind k) { return CommandWord(k) == upper; });
}

bool OpensBlock(std::string_view upper) { return !CloserOf(upper).empty(); }

std::string_view CloserOf(std::string_view opener) {
  if (opener == kDeclare) return kEndDeclare;
  for (CommandKind k : kKinds)
    if (CommandWord(k) == opener && !opener.empty()) return CommandClosers(k).substr(0, CommandClosers(k).find(' '));
  return {};
}

std::string_view OpenerOf(std::string_view closer) {
  if (closer == kEndDeclare) return kDeclare;
  if (closer == kElse) return CommandWord(ckIf);
  for (CommandKind k : kKinds)
    if (!closer.empty() && OneOf(CommandClosers(k), closer)) return CommandWord(k);
  return {};
}

}  // namespace diag
