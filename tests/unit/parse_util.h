// Reads a source text through the real scanner, parser and actions, capturing the console.
#pragma once
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "driver/dialect.h"
#include "driver/run_state.h"
#include "lexer/scanner.h"
#include "model/tree.h"
#include "parser/engine.h"
#include "platform/console.h"
#include "platform/files.h"
#include "test_util.h"

// Runs fn with standard output going to a file; returns what it wrote.
template <typename Fn>
std::string CaptureStdout(Fn fn) {
  std::string path = TempPath("stdout");
  ConsoleFlush();
  int saved = ::dup(1);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 1);
  ::close(fd);
  fn();
  ConsoleFlush();
  ::dup2(saved, 1);
  ::close(saved);
  std::string out = ReadFile(path);
  ::unlink(path.c_str());
  return out;
}

struct ParseOutcome {
  int result;
  std::string output;  // what the reading phase wrote (error lines)
  Routine* root;
};

inline ParseOutcome ParseText(const std::string& source, const Dialect& dialect = kFullDialect) {
  std::string path = TempPath("source");
  {
    std::ofstream f(path, std::ios::binary);
    f << source;
  }
  BeginRun(dialect);
  SourceFile = OpenSourceFile(path);
  ParseOutcome o{};
  o.output = CaptureStdout([&] { o.result = yyparse(); });
  CloseSourceFile(SourceFile);
  ::unlink(path.c_str());
  o.root = ProgramRoot;
  return o;
}
