// The actions of the scanner rules that do more than return a fixed token. Each works on the
// text just matched in yytext and, where the token has one, sets its member of TokenValue.
#pragma once
#include <cstddef>

#include "lexer/tokens.h"

namespace lex {

// Rule 1: StrVal := the upper-case text; the reserved word's code, or IDENT.
Token ClassifyIdentifier();
// Rule 3: StrVal := the literal's content with its quotes and escapes resolved.
void UnquoteString();
// Rule 6: IntVal := the value saturated to 32 bits, RealVal := the exact decimal value.
void ConvertInteger();
// Rule 20: RealVal := the correctly rounded value of the text.
void ConvertReal();
// Rules 29 and 30, and the comment after a line break: skips to "}" or "*)". `opener` is the
// length of the opener just read ("{" or "(*").
void SkipComment(std::size_t opener);
// Rule 28: consumes the blank lines after a line break; false when a comment followed them
// (then no token is returned for this line break).
bool LineBreakRun();

}  // namespace lex
