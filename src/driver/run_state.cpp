#include "driver/run_state.h"

#include "driver/dialect.h"
#include "interp/interp.h"
#include "lexer/scanner.h"
#include "model/arena.h"
#include "model/tree.h"
#include "parser/engine.h"
#include "platform/console.h"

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
  BreakFlag = false;
  ConsoleResetCount();
#if defined(ALG_FUZZ)
  StepBudget = -1;
#endif
}

void BeginRun(const Dialect& dialect) {
  ResetRunState(dialect);
  ProgramRoot = CreateRootRoutine();
  CurrentRoutine = ProgramRoot;
}
