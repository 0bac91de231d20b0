// The scanner's character source, internal to the lexer: the push-back stack that holds the
// rest of the current line and the characters put back, with ReadChar and UnreadChar inline.
#pragma once
#include <cstdint>

#include "platform/fatal.h"

namespace lex {

inline constexpr int kPushBackSize = 2048;
inline constexpr int kLineMax = 255;
inline constexpr int kEndOfFileMark = 26;  // Ctrl-Z where a new line would begin

// Top of the stack is PushBack[PushBackTop - 1]; a new line is read only when it is empty.
extern unsigned char PushBack[kPushBackSize];
extern int PushBackTop;
// Set by a scan outside a run (ScanText): a comment left open is noted in CommentOpen and not
// reported on the console, and a limit of the scanner ends the scan (ScanLimit) instead of the
// process.
extern bool Quiet;
extern bool CommentOpen;
struct ScanLimit {
  MessageId Message;
};
// A limit of the scanner reached: the run stops with its report; a quiet scan ends instead.
[[noreturn]] inline void LimitReached(MessageId message) {
  if (Quiet) throw ScanLimit{message};
  FatalLex(message);
}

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
  if (lex::PushBackTop >= lex::kPushBackSize) lex::LimitReached(msgInputBufferOverflow);
  lex::PushBack[lex::PushBackTop++] = static_cast<unsigned char>(c);
}
