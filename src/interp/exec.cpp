// Command execution: a recursive walk over the blocks of the tree. A loop break sets
// BreakFlag; blocks stop at the next command, the innermost running loop clears it.
#include <cmath>

#include "interp/arith.h"
#include "interp/command_hook.h"
#include "interp/desk_check.h"
#include "interp/interp.h"
#include "platform/fatal.h"

// Compile with -DALG_EXEC_TRACE=1 for a trace of the commands run, on standard error.
#ifndef ALG_EXEC_TRACE
#define ALG_EXEC_TRACE 0
#endif
#if ALG_EXEC_TRACE
#include <cstdio>
#endif

bool BreakFlag = false;
void (*CommandHook)(HookEvent event, const Command* command, bool outcome) = nullptr;

#if defined(ALG_FUZZ)
std::int64_t StepBudget = -1;
#endif

namespace {

#if ALG_EXEC_TRACE
void TraceCommand(const Command* c) {
  static constexpr const char* kNames[] = {"?",  "read",   "write", "for",  "assign",
                                           "if", "repeat", "while", "break"};
  const int kind = c->Kind >= ckRead && c->Kind <= ckBreak ? c->Kind : 0;
  std::fprintf(stderr, "exec: line %d: %s\n", static_cast<int>(c->Line), kNames[kind]);
}

bool TraceTest(const Command* c, bool outcome) {
  std::fprintf(stderr, "exec: line %d: test %s\n", static_cast<int>(c->Line), outcome ? "true" : "false");
  return outcome;
}
#define TRACE_COMMAND(c) TraceCommand(c)
#define TRACE_TEST(c, outcome) TraceTest((c), (outcome))
#else
#define TRACE_COMMAND(c) ((void)0)
#define TRACE_TEST(c, outcome) (outcome)
#endif

// Evaluates an expression unless it is a plain operand, which holds its value already.
inline void Evaluate(Expression* e) {
  if (e->Kind != ekValue) EvalExpr(e);
}

constexpr auto kStop = [](int status) { FatalRuntime(status); };

// The counted loop. Bounds and step are evaluated once, in this order; the direction is
// chosen once; the tests and increments then read I, F and S from their variables, so a body
// that changes a plain-variable final value, the step or the index is obeyed. Only the
// magnitude of the step counts, and it is applied also after the pass that broke.
void ExecFor(Command* c) {
  ValueRecord* const index = c->IndexVar;
  if (index->VarType != vtReal) return;  // never write a number over text storage
  EvalExpr(c->InitialValue);
  EvalExpr(c->FinalValue);
  EvalExpr(c->Step);
  const ValueRecord* const final_value = c->FinalValue->Value;
  const ValueRecord* const step = c->Step->Value;
  Routine* const body = c->Blocks->First;
  index->RealValue = c->InitialValue->Value->RealValue;
  const bool up = arith::CountsUp(final_value->RealValue, index->RealValue);
  while (!BreakFlag && TRACE_TEST(c, DESK_TEST(c, arith::GoesOn(up, final_value->RealValue, index->RealValue)))) {
    ExecBlock(body);
    index->RealValue = arith::Stepped(up, index->RealValue, step->RealValue, kStop);
  }
  BreakFlag = false;
}

void ExecWhile(Command* c) {
  Expression* const condition = c->Condition;
  Routine* const body = c->Blocks->First;
  Evaluate(condition);
  while (!BreakFlag && TRACE_TEST(c, DESK_TEST(c, condition->Value->BoolValue != 0))) {
    ExecBlock(body);
    Evaluate(condition);
  }
  BreakFlag = false;
}

void ExecRepeat(Command* c) {
  Expression* const condition = c->Condition;
  Routine* const body = c->Blocks->First;
  if (condition == nullptr) {
    do ExecBlock(body);
    while (!BreakFlag);
  } else {
    for (;;) {
      ExecBlock(body);
      Evaluate(condition);
      if (BreakFlag || TRACE_TEST(c, DESK_TEST(c, condition->Value->BoolValue != 0))) break;
    }
  }
  BreakFlag = false;
}

}  // namespace

void RunProgram(Routine* root) {
  BreakFlag = false;
  DESK_RUN_STARTED(root);
  ExecBlock(root);
}

void ExecBlock(Routine* block) {
#if defined(ALG_FUZZ)
  // Every pass of every loop runs a block, also an empty one: counting blocks bounds any run.
  if (StepBudget >= 0 && --StepBudget < 0) FatalRuntime(esStepBudget);
#endif
  for (Command* c = block->Commands->First; c != nullptr && !BreakFlag; c = c->Next) ExecCommand(c);
}

void ExecCommand(Command* command) {
  TRACE_COMMAND(command);
  DESK_BEGIN(command);
  switch (command->Kind) {
    case ckRead:
      ReadItems(command->Items);
      DESK_DONE(command);
      break;
    case ckWrite:
      WriteItems(command->Items);
      DESK_DONE(command);
      break;
    case ckAssign: {
      Expression* const source = command->Source;
      Evaluate(source);
      ValueRecord* const destination = command->Destination;
      if (destination->VarType == vtReal) destination->RealValue = source->Value->RealValue;
      else AssignValue(destination, source->Value);
      DESK_DONE(command);
      break;
    }
    case ckIf:
      Evaluate(command->Condition);
      ExecBlock(TRACE_TEST(command, DESK_TEST(command, command->Condition->Value->BoolValue != 0))
                    ? command->ThenBlock
                    : command->ElseBlock);
      break;
    case ckFor:
      ExecFor(command);
      break;
    case ckWhile:
      ExecWhile(command);
      break;
    case ckRepeat:
      ExecRepeat(command);
      break;
    case ckBreak:
      BreakFlag = true;
      DESK_DONE(command);
      break;
    default:
      break;
  }
  DESK_END();
}
