// The scanner's character source, internal to the lexer: the push-back stack that holds the
// rest of the current line and the characters put back, with ReadChar and UnreadChar inline.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lexer/tokens.h"
#include "platform/fatal.h"

namespace lex {

inline constexpr int kPushBackSize = 2048;
inline constexpr int kLineMax = 255;
inline constexpr int kEndOfFileMark = 26;  // Ctrl-Z where a new line would begin

// Top of the stack is PushBack[PushBackTop - 1]; a new line is read only when it is empty.
extern unsigned char PushBack[kPushBackSize];
extern int PushBackTop;
// The characters kept of the line most recently read, without its line end.
extern int LineLength;

// What a scan of a text outside a run (ScanText, lexer/scan_text.h) notes of the characters
// the scanner reads. Null during a run: then nothing is noted and nothing is slower.
struct ScanLog {
  std::uint64_t Read = 0;                 // characters handed to the push-back stack so far
  std::uint64_t Chars = 0;                // of them, those of the text's lines (not the 0 of its end)
  std::vector<std::uint64_t> LineStarts;  // where each line read begins among them
  std::uint64_t LineBreakAt = 0;          // the line break matched last
  std::uint64_t EndAt = 0;                // where the end of the text (or a NUL) was read
  bool CommentOpen = false;               // a comment ran to the end of the text
  std::uint64_t CommentAt = 0;            // where that comment's opener began
  bool Limit = false;                     // a match reached a scanner limit, which ended the scan
  std::string_view LimitMessage;          // the limit's report, as the run would give it
  std::uint64_t LimitAt = 0;              // where that match began
  Token LimitToken = END_OF_INPUT;        // the token it had matched when it stopped
};
extern ScanLog* Log;
// Where the next character to read stands among those read, with `top` on the stack.
inline std::uint64_t ReadPosition(int top) { return Log->Read - static_cast<std::uint64_t>(top); }

// The buffer is empty: reads the next line onto it and returns its first character, or 0
// when the source is exhausted.
int ReadLineAndChar();
// The 1-based column where the last `length` characters read from the current line begin
// (the token just matched, after the characters that went back); 0 when they are not all on
// it.
std::uint64_t TokenColumn(std::size_t length);

// Reads the NUL that stopped the automaton, closes the source, empties the buffer and yytext.
void EndOfInput();

// Program-start state of the input: no line, empty buffer, LineNumber 0, empty yytext.
void ResetInput();

}  // namespace lex

// The character source with push-back, the scanner's run-time support.
// The next character; 0 at the end of the source.
inline int ReadChar() {
  if (lex::PushBackTop > 0) return lex::PushBack[--lex::PushBackTop];
  return lex::ReadLineAndChar();
}

// Puts c back; it is read again first. The stack is fixed in size: when it is full the run
// stops with "input buffer overflow".
inline void UnreadChar(int c) {
  if (lex::PushBackTop >= lex::kPushBackSize) FatalLex(msgInputBufferOverflow);
  lex::PushBack[lex::PushBackTop++] = static_cast<unsigned char>(c);
}
