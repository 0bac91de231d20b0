// A whole source text read by the scanner outside a run, for the front ends that compare or
// explain programs: the tokens the parser would get, each with where it stands.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/tokens.h"

struct ScannedToken {
  Token Code = END_OF_INPUT;
  std::string Text;          // the characters matched (yytext)
  std::uint64_t Line = 0;    // 1-based; for a line break, the line the scanner stands on after it
  std::uint64_t Column = 0;  // 1-based; 0 for a line break
};

struct ScannedText {
  std::vector<ScannedToken> Tokens;  // ends with END_OF_INPUT
  bool CommentOpen = false;          // the text ended inside a comment
  bool Limit = false;                // a match reached a limit of the scanner, where the scan ended
};

// Scans `text` (the bytes a run would read, in code page 850) with the reserved words of
// `keywords`, from the state a run starts in, and leaves the scanner in that state again.
// Nothing is written to the console. A limit of the scanner (a run would stop there with its
// report) ends the tokens with END_OF_INPUT where the match that reached it began. The scan goes
// on where a run would have stopped at an error of the reading, so a text that a run rejects may
// reach a limit that its run never meets.
ScannedText ScanText(std::string_view text, const KeywordTable& keywords);
