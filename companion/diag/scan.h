// The source read as the interpreter reads it: lines cut at 255 characters, the same tokens,
// the same line numbers, comments and string literals with where they began and ended.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "diag/diag.h"

namespace diag {

enum class Tk { Word, Int, Real, Str, Sym, Newline, Bad, End };

struct Token {
  Tk kind = Tk::End;
  std::string text;   // as written (UTF-8)
  std::string up;     // words: upper case
  bool keyword = false;
  long line = 0, col = 0;          // first character
  long end_line = 0, end_col = 0;  // last character
  long reported = 0;               // the line an error at this token is reported on
  bool glued = false;              // no blank between the previous token and this one
  bool unclosed_quote = false;     // a Bad `"` that no later quote closes
  bool overflow = false;           // a literal too long for the scanner
};

struct Comment {
  long line = 0, col = 0, end_line = 0;
  bool unterminated = false;
};

struct Source {
  std::vector<std::string> lines;         // as written, without line ends
  std::vector<std::vector<std::string>> chars;  // each line cut to 255 characters, one UTF-8 sequence each
  std::vector<Token> tokens;              // ends with Tk::End
  std::vector<Comment> comments;
  long nul_line = 0, nul_col = 0;  // a NUL character ends the text the scanner sees
};

Source Scan(std::string_view text, Dialect dialect);
bool IsKeyword(std::string_view upper, Dialect dialect);
// The keywords that no rule of the grammar accepts.
bool IsUnusedKeyword(std::string_view upper);
// UTF-8 helpers.
std::vector<std::string> CodePoints(std::string_view s);
std::string Upper(std::string_view ascii);
// A letter with a Portuguese accent or cedilla, and its plain letter (upper case); empty if none.
std::string PlainLetter(std::string_view cp);

}  // namespace diag
