// Line input for the scanner: lines of at most 255 characters, each handed out followed by one
// line feed, with push-back inside a fixed 2048-character stack and the line counter.
#include "lexer/input.h"

#include <cstring>
#include <string_view>

#include "lexer/scanner.h"
#include "platform/fatal.h"

String255 yytext;
LineCount LineNumber = 0;
InputStream* SourceFile = nullptr;

namespace lex {

unsigned char PushBack[kPushBackSize];
int PushBackTop = 0;
int LineLength = 0;
ScanLog* Log = nullptr;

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
  int c = -1;
  // The line is taken from the stream's buffer a run at a time.
  for (std::string_view run = in.Buffered(); !run.empty(); run = in.Buffered()) {
    const char* p = run.data();
    std::size_t i = 0;
    while (i < run.size() && p[i] != '\n' && p[i] != '\r') ++i;
    std::size_t keep = static_cast<std::size_t>(kLineMax - n);
    if (keep > i) keep = i;
    std::memcpy(LineText + n, p, keep);
    n += static_cast<int>(keep);
    in.Skip(i);
    if (i < run.size()) {
      c = static_cast<unsigned char>(p[i]);
      in.Skip(1);
      break;
    }
  }
  if (c == '\r' && in.Peek() == '\n') in.Get();
  ++LineNumber;
  LineLength = n;
  if (Log != nullptr) [[unlikely]] {
    Log->LineStarts.push_back(Log->Read);
    Log->Read += static_cast<std::uint64_t>(n) + 1;
    Log->Chars = Log->Read;
  }
  // The buffer is empty: the line feed goes at the bottom, the first character on top.
  PushBack[0] = '\n';
  for (int i = 0; i < n; ++i) PushBack[1 + i] = LineText[n - 1 - i];
  PushBackTop = n + 1;
}

}  // namespace

std::uint64_t TokenColumn(std::size_t length) {
  // What is read of the line: its characters and its line end, less what went back.
  const long consumed = static_cast<long>(LineLength) + 1 - PushBackTop;
  const long column = consumed - static_cast<long>(length) + 1;
  return column >= 1 && column + static_cast<long>(length) - 1 <= LineLength ? static_cast<std::uint64_t>(column) : 0;
}

int ReadLineAndChar() {
  if (SourceAtEnd()) {
    // The 0 of the end may go back onto the stack: a scan outside a run counts it as read.
    if (Log != nullptr) [[unlikely]] ++Log->Read;
    return 0;
  }
  ReadLine();
  return PushBack[--PushBackTop];
}

void EndOfInput() {
  if (Log != nullptr) [[unlikely]] Log->EndAt = ReadPosition(PushBackTop);
  ReadChar();  // the NUL that stopped the automaton
  CloseSourceFile(SourceFile);
  PushBackTop = 0;
  yytext.clear();
}

void ResetInput() {
  LineLength = 0;
  ScannerLimitLine = [] { return static_cast<std::uint64_t>(LineNumber); };
  PushBackTop = 0;
  LineNumber = 0;
  yytext.clear();
}

}  // namespace lex
