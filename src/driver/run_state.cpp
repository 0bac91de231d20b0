#include "driver/run_state.h"

#include "driver/dialect.h"
#include "interp/interp.h"
#include "lexer/scanner.h"
#include "model/arena.h"
#include "model/tree.h"
#include "parser/engine.h"
#include "platform/console.h"

RunState Run;
events::ChannelState& events::Channel = Run.Channel;
ExecState& Exec = Run.Exec;
HookState& Hooks = Run.Hooks;
CompiledState& Compiled = Run.Compiled;

void ResetRunState(const Dialect& dialect) {
  ArenaReleaseAll();
  ClearVariableIndex();
  ResetScanner();
  Keywords = &dialect.Keywords;
  ActiveTables = dialect.Tables;
  SourceFile = nullptr;
  ProgramRoot = nullptr;
  CurrentRoutine = nullptr;
  CurrentWriteList = nullptr;
  TypeParam = 0;
  MaxExprDepth = 1;
  Run = {};
  ConsoleResetCount();
}

void BeginRun(const Dialect& dialect) {
  ResetRunState(dialect);
  ProgramRoot = CreateRootRoutine();
  CurrentRoutine = ProgramRoot;
}
