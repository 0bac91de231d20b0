// The run driver: the dialogue and the sequence of one run, as the dialect lists its steps.
#include <cstddef>

#include "driver/dialect.h"
#include "driver/run_state.h"
#include "dump/dump.h"
#include "interp/interp.h"
#include "interp/code.h"
#include "lexer/scanner.h"
#include "parser/engine.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/fatal.h"
#include "platform/stack.h"

namespace {

String255 SourceName;


// The compiled form runs every program; with the event channel open or the trace on it is
// compiled with its hook instructions.
void RunProgramJob(void*) { RunProgramFast(ProgramRoot); }
void DumpJob(void*) { DumpProgram(ProgramRoot, "PROG.DMP"); }

}  // namespace

int RunDriver(const Dialect& dialect) {
  InstallFailureHandlers();
  ResetRunState(dialect);
  events::Open(dialect.Program);
  bool rejected = false;
  for (int i = 0; i < dialect.StepCount; ++i) {
    const RunStep& step = dialect.Steps[i];
    switch (step.Kind) {
      case rsPrompt:
        ConsoleWrite("Arquivo a ser aberto: ?");
        ConsoleWriteChar('\b');
        ConsoleFlush();
        break;
      case rsReadName:
        ConsoleReadLine(SourceName);
        break;
      case rsWriteLine:
        ConsoleWrite(step.Text);
        ConsoleWriteChar('\n');
        break;
      case rsOpenSource:
        ConsoleFlush();
        SourceFile = OpenSourceFile(SourceName.view());
        events::Phase("leitura", SourceName.view());
        break;
      case rsCreateRoot:
        ProgramRoot = CreateRootRoutine();
        break;
      case rsEnterRoot:
        CurrentRoutine = ProgramRoot;
        break;
      case rsParse:
        ConsoleFlush();  // the phase lines are out before a long source is read
        rejected = yyparse() != 0;
        break;
      case rsCloseSource:
        CloseSourceFile(SourceFile);
        break;
      case rsExecute:
        if (!rejected) {
          ConsoleWrite(step.Text);
          ConsoleWriteChar('\n');
          ConsoleFlush();
          RunWithStack(WalkStackBytes(MaxExprDepth), RunProgramJob, nullptr);
        }
        break;
      case rsDump:
        events::Phase("dump");  // before its line: the program's output ends here
        ConsoleWrite(step.Text);
        ConsoleWriteChar('\n');
        ConsoleFlush();  // the program's output and "Fazendo dump" are out before a long dump
        RunWithStack(WalkStackBytes(MaxExprDepth), DumpJob, nullptr);
        break;
    }
  }
  ConsoleFlush();
  events::Finish(esNormal);
  return esNormal;
}
