// Line input for the scanner: lines of at most 255 characters, each handed out followed by one
// line feed, with push-back inside a fixed 2048-character stack and the line counter.
#include "lexer/input.h"

#include "lexer/scanner.h"

String255 yytext;
LineCount LineNumber = 0;
InputStream* SourceFile = nullptr;

namespace lex {

unsigned char PushBack[kPushBackSize];
int PushBackTop = 0;

namespace {

unsigned char LineText[kLineMax];  // the line most recently read

// The source is at its end when no byte is left or the next one is the end-of-file mark;
// this is asked only where a new line would begin.
bool SourceAtEnd() {
  if (SourceFile == nullptr) return true;
  int c = SourceFile->Peek();
  return c < 0 || c == kEndOfFileMark;
}

// Reads one line: its text up to a line feed, a carriage return with a line feed, or a
// carriage return alone; characters beyond the 255th are dropped.
void ReadLine() {
  InputStream& in = *SourceFile;
  int n = 0;
  int c = in.Get();
  while (c >= 0 && c != '\n' && c != '\r') {
    if (n < kLineMax) LineText[n++] = static_cast<unsigned char>(c);
    c = in.Get();
  }
  if (c == '\r' && in.Peek() == '\n') in.Get();
  ++LineNumber;
  // The buffer is empty: the line feed goes at the bottom, the first character on top.
  PushBack[0] = '\n';
  for (int i = 0; i < n; ++i) PushBack[1 + i] = LineText[n - 1 - i];
  PushBackTop = n + 1;
}

}  // namespace

int ReadLineAndChar() {
  if (SourceAtEnd()) return 0;
  ReadLine();
  return PushBack[--PushBackTop];
}

void EndOfInput() {
  ReadChar();  // the NUL that stopped the automaton
  CloseSourceFile(SourceFile);
  PushBackTop = 0;
  yytext.clear();
}

void ResetInput() {
  PushBackTop = 0;
  LineNumber = 0;
  yytext.clear();
}

}  // namespace lex
