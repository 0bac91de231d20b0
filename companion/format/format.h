// The formatter of `alg formata` and of the page's "Formatar": one style, no options. Blocks
// indented by two blanks, one command per line, reserved words in upper case, one blank around
// the operators and after a comma, comments where they stand, names and texts as written.
// It works on the interpreter's own tokens (the scanner of src/lexer) and on code page 850
// text; the callers convert UTF-8 before and after.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/tokens.h"

namespace formatter {

enum class Dialect { Full, Lite };

// A token of the source as the interpreter's scanner reads it, or a comment (which the scanner
// skips): its code and where its text lies in the source (`begin`, `end`: byte offsets; `line`:
// 1-based). `newlines_before`: the line break tokens (NEWLINE) between the token and the token
// before it (more than one where a line holds only a blank that ends no run of line breaks, a
// form feed; always 0 for a comment).
struct Lexeme {
  Token code;  // BAD_CHAR for a comment
  bool comment;
  std::size_t begin, end;
  std::uint64_t line;
  unsigned newlines_before;
};

// What a scan of a whole source gives: the tokens and comments in the text's order (without
// NEWLINE, which is a flag of the token after it) and the line break tokens after its last token. On
// failure `why` says why in Portuguese and `line` where (0 for the whole text).
struct Pieces {
  bool ok = false;
  std::vector<Lexeme> tokens;
  unsigned newlines_at_end = 0;
  std::string why;
  std::uint64_t line = 0;
};

// Runs the interpreter's scanner over `cp850` with the dialect's reserved words (ScanText of
// src/lexer/scan_text.h, which writes nothing anywhere) and finds the comments between the
// tokens. It fails on what the scanner would report or drop: a NUL byte, the end-of-file mark
// (byte 26) at the start of a line, a line of 255 characters or more (the reader keeps 255),
// a scanner limit, a comment that the text does not close, a character that no rule reads.
Pieces ReadPieces(std::string_view cp850, Dialect dialect);

struct Result {
  bool ok = false;
  std::string text;  // the formatted program (code page 850), when ok
  std::string why;   // otherwise the reason, in Portuguese
  std::uint64_t line = 0;  // the line of the original the reason names, 0 for none
};

// Formats a program in code page 850. The line ends are the text's own (the first one it has;
// a line feed for a text without any); the result ends with one.
Result Format(std::string_view cp850, Dialect dialect);

}  // namespace formatter
