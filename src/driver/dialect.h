// What makes a program one dialect or the other: its reserved words, its parse tables and
// the sequence of its run. Each program links exactly one Dialect.
#pragma once
#include <string_view>

#include "lexer/tokens.h"
#include "parser/tables.h"

enum RunStepKind {
  rsPrompt,       // "Arquivo a ser aberto: ?" and a backspace, flushed
  rsReadName,     // one console line into SourceName
  rsWriteLine,    // the step's text and a line end
  rsOpenSource,   // open SourceFile (a failure ends the run with its report)
  rsCreateRoot,   // ProgramRoot := CreateRootRoutine()
  rsEnterRoot,    // CurrentRoutine := ProgramRoot
  rsParse,        // yyparse once
  rsCloseSource,  // close SourceFile
  rsExecute,      // when the parse succeeded: the step's text and a line end, then RunProgram
  rsDump,         // the step's text and a line end, then DumpProgram(ProgramRoot, "PROG.DMP")
};

struct RunStep {
  RunStepKind Kind;
  std::string_view Text;
};

struct Dialect {
  KeywordTable Keywords;
  const ParseTables* Tables;
  const RunStep* Steps;
  int StepCount;
  std::string_view Program;  // the program's name, as the event channel gives it
};

extern const Dialect kFullDialect;
extern const Dialect kLiteDialect;

// Runs one whole session of the dialect and returns the exit status.
int RunDriver(const Dialect& dialect);
