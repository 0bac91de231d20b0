// A whole source text read by the scanner outside a run, for the front ends that explain a
// program: the tokens the parser would get, each with where it stands. The state of a run in
// progress is kept aside and put back, and nothing is written to the console or the event
// channel, so that a process may call it at any time (the page's modules between two reads
// of a run).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/tokens.h"

struct ScannedToken {
  Token Code = END_OF_INPUT;
  std::string Text;              // the characters matched (yytext); a line break is "\n"
  std::uint64_t Line = 0;        // where its first character stands, 1-based, in the lines as the
  std::uint64_t Column = 0;      // scanner keeps them (each cut to 255 characters)
  std::uint64_t LineNumber = 0;  // the scanner's line count once it was read (what an error
                                 // at it reports; the parser reports one less for a line break)
};

struct ScannedText {
  // Ends with END_OF_INPUT, placed where the text ended for the scanner: at a NUL, or at the
  // first column of the line after the last (also for a Ctrl-Z where a line would begin);
  // after a limit, with the match that reached it instead.
  std::vector<ScannedToken> Tokens;
  bool Limit = false;            // the scan ended at a scanner limit, as a run would
  std::string LimitMessage;      // its report ("yytext overflow")
  bool CommentOpen = false;      // the text ended inside a comment
  std::uint64_t CommentLine = 0, CommentColumn = 0;  // where its opener stands
};

// Scans `text` (the bytes a run would read) with the reserved words of `keywords`.
ScannedText ScanText(std::string_view text, const KeywordTable& keywords);
