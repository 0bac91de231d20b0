// The source as the interpreter reads it, through the interpreter's own scanner (ScanText of
// src/lexer/scan_text.h): lines cut at 255 characters, the same tokens and line numbers, and
// each token's text as written (UTF-8) with where it begins and ends.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "diag/diag.h"
#include "lexer/tokens.h"

namespace diag {

enum class Tk { Word, Int, Real, Str, Sym, Newline, Bad, End };

struct Token {
  Tk kind = Tk::End;
  ::Token code = END_OF_INPUT;  // the scanner's token
  std::string text;   // as written (UTF-8)
  std::string up;     // words: upper case
  bool keyword = false;
  long line = 0, col = 0;          // first character
  long end_line = 0, end_col = 0;  // last character
  long reported = 0;               // the line an error at this token is reported on
  bool glued = false;              // no blank between the previous token and this one
  bool unclosed_quote = false;     // a Bad `"`: no quote after it makes a literal
  bool overflow = false;           // the match that reached the scanner's text limit (the last token)
};

struct Source {
  std::vector<std::string> lines;         // as written, without line ends
  std::vector<std::vector<std::string>> chars;  // each line cut to 255 characters, one UTF-8 sequence each
  std::vector<Token> tokens;              // ends with Tk::End, or with the token of a limit
  bool comment_open = false;              // the text ends inside a comment that begins here
  long comment_line = 0, comment_col = 0;
  long nul_line = 0, nul_col = 0;  // a NUL character ends the text the scanner sees
};

Source Scan(std::string_view text, Dialect dialect);
// The lines of `text` as written, without their ends (a line feed, a carriage return and line
// feed, or a carriage return alone end one).
std::vector<std::string> Lines(std::string_view text);
// UTF-8 helpers.
std::vector<std::string> CodePoints(std::string_view s);
std::string Upper(std::string_view ascii);
// A letter with a Portuguese accent or cedilla, and its plain letter (upper case); empty if none.
std::string PlainLetter(std::string_view cp);

}  // namespace diag
