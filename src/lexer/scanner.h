// The scanner: NextToken turns the source text into tokens, with TokenValue, yytext and
// LineNumber describing the token just returned.
#pragma once
#include <cstdint>
#include <string_view>

#include "lexer/input.h"
#include "lexer/tokens.h"
#include "platform/files.h"

extern SemanticValue TokenValue;
extern String255 yytext;           // the text of the last match, as written
// Source lines read so far. 64 bits: no source a machine can feed overflows it.
using LineCount = std::uint64_t;
extern LineCount LineNumber;
extern InputStream* SourceFile;    // opened and closed by the run driver
extern const KeywordTable* Keywords;  // the reserved words of the program's dialect

// Binary search of the table; `word` is already upper case.
bool LookupKeyword(const KeywordTable& table, std::string_view word, Token& code);

// The next token; END_OF_INPUT once the source is exhausted (which also closes SourceFile).
Token NextToken();

// Back to the state at program start (LineNumber 0, buffers empty); for tests and fuzzing.
void ResetScanner();
