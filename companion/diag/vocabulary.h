// The language's words as the interpreters have them: the reserved words of each dialect (the
// keyword table), what the grammar does with them (the language's description,
// generated/language.h, which alg_langgen writes from the grammars) and the words of the
// commands and their blocks (the command list, ALG_COMMANDS of src/model/tree.h).
#pragma once
#include <string_view>
#include <vector>

#include "diag/diag.h"
#include "lexer/tokens.h"

namespace diag {

const KeywordTable& KeywordsOf(Dialect dialect);
bool IsKeyword(std::string_view upper, Dialect dialect);
// A reserved word that no production of the grammar names: it is an error wherever it stands.
bool IsUnusedKeyword(std::string_view upper);
// A word that begins a line of the full language (the program, a command, a block's closer...).
bool BeginsLine(std::string_view upper);
// A word after which the full language takes a line break.
bool EndsLine(std::string_view upper);
// A word that begins a line of the full language and of no line of the reduced one (its loops).
bool MissingFromLite(std::string_view upper);
// The words that can begin a line after a line break in the dialect, in token order.
const std::vector<std::string_view>& WordsAfterBreak(Dialect dialect);
// The word that begins a command (LEIA, SE, INTERROMPA...).
bool IsCommandWord(std::string_view upper);
// A block: the word that opens it and the word that closes it (the first of its closers for
// REPITA, FIM_REPITA), and for a closing word the word that opened its block (SENAO closes the
// first block of SE); empty for the other words.
bool OpensBlock(std::string_view upper);
std::string_view CloserOf(std::string_view opener);
std::string_view OpenerOf(std::string_view closer);

}  // namespace diag
