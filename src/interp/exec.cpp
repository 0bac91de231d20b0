// Command execution: a recursive walk over the blocks of the tree. A loop break sets
// Exec.Break; blocks stop at the next command, the innermost running loop clears it.
#include <cmath>

#include "interp/arith.h"
#include "interp/hooks.h"
#include "interp/interp.h"
#include "interp/walk.h"
#include "platform/console.h"
#include "platform/fatal.h"

namespace {

// The hooks (interp/hooks.h), one test of the flag at each boundary.
#define HOOK(call)                 \
  do {                             \
    if (Hooks.On) [[unlikely]] call; \
  } while (0)
inline bool Tested(const Command* c, bool outcome) {
  return Hooks.On ? HookTest(c, outcome) : outcome;
}

// Evaluates an expression unless it is a plain operand, which holds its value already.
inline void Evaluate(Expression* e) {
  if (e->Kind != ekValue) EvalExpr(e);
}

constexpr auto kStop = [](int status) { FatalRuntime(status); };

// The counted loop. Bounds and step are evaluated once, in this order; the direction is
// chosen once; the tests and increments then read I, F and S from their variables, so a body
// that changes a plain-variable final value, the step or the index is obeyed. Only the
// magnitude of the step counts, and it is applied also after the pass that broke.
void ExecFor(ForCommand* c) {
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
  while (!Exec.Break && Tested(c, arith::GoesOn(up, final_value->RealValue, index->RealValue))) {
    ExecBlock(body);
    index->RealValue = arith::Stepped(up, index->RealValue, step->RealValue, kStop);
  }
  HOOK(HookLoopLeft(c));
  Exec.Break = false;
}

void ExecWhile(WhileCommand* c) {
  Expression* const condition = c->Condition;
  Routine* const body = c->Blocks->First;
  Evaluate(condition);
  while (!Exec.Break && Tested(c, condition->Value->BoolValue != 0)) {
    ExecBlock(body);
    Evaluate(condition);
  }
  HOOK(HookLoopLeft(c));
  Exec.Break = false;
}

void ExecRepeat(RepeatCommand* c) {
  Expression* const condition = c->Condition;
  Routine* const body = c->Blocks->First;
  if (condition == nullptr) {
    do ExecBlock(body);
    while (!Exec.Break);
  } else {
    for (;;) {
      ExecBlock(body);
      Evaluate(condition);
      if (Exec.Break || Tested(c, condition->Value->BoolValue != 0)) break;
    }
  }
  HOOK(HookLoopLeft(c));
  Exec.Break = false;
}

}  // namespace

void RunProgram(Routine* root) {
  Exec.Break = false;
  HookRunStarted(root);
  ExecBlock(root);
  HOOK(HookRunEnded());
}

void ExecBlock(Routine* block) {
#if defined(ALG_FUZZ)
  // Every pass of every loop runs a block, also an empty one: counting blocks bounds any run.
  if (Exec.StepBudget >= 0 && --Exec.StepBudget < 0) FatalRuntime(esStepBudget);
#endif
  for (Command* c = block->Commands->First; c != nullptr && !Exec.Break; c = c->Next) ExecCommand(c);
}

void ExecCommand(Command* command) {
  HOOK(HookStart(command));
  switch (command->Kind) {
    case ckRead:
      ReadItems(As<ReadCommand>(command)->Items);
      HOOK(HookDone(command));
      break;
    case ckWrite:
      WriteItems(As<WriteCommand>(command)->Items);
      HOOK(HookDone(command));
      break;
    case ckAssign: {
      auto* const assign = As<AssignCommand>(command);
      Expression* const source = assign->Source;
      Evaluate(source);
      ValueRecord* const destination = assign->Destination;
      if (destination->VarType == vtReal) destination->RealValue = source->Value->RealValue;
      else AssignValue(destination, source->Value);
      HOOK(HookDone(command));
      break;
    }
    case ckIf: {
      auto* const branch = As<IfCommand>(command);
      Evaluate(branch->Condition);
      ExecBlock(Tested(command, branch->Condition->Value->BoolValue != 0) ? branch->ThenBlock
                                                                           : branch->ElseBlock);
      break;
    }
    case ckFor:
      ExecFor(As<ForCommand>(command));
      break;
    case ckWhile:
      ExecWhile(As<WhileCommand>(command));
      break;
    case ckRepeat:
      ExecRepeat(As<RepeatCommand>(command));
      break;
    case ckBreak:
      Exec.Break = true;
      HOOK(HookBreak(command));
      break;
    default:
      break;
  }
  HOOK(HookEnd(command));
}

void WriteItems(VarList* items) {
  for (Variable* item = items->First; item != nullptr; item = item->Next) {
    ValueRecord* v = item;
    if (v->VarType == vtExpression) {
      EvalExpr(v->Expr);
      v = v->Expr->Value;
    }
    v = ResolveVar(v);
    switch (v->VarType) {
      case vtReal: {
        char text[kNumberTextMax];
        ConsoleWrite(std::string_view(text, FormatNumberTo(text, v->RealValue)));
        break;
      }
      case vtString: ConsoleWrite(v->TextView()); break;
      case vtBoolean: ConsoleWrite(v->BoolValue != 0 ? "TRUE" : "FALSE"); break;
      default: break;
    }
  }
  ConsoleWriteChar('\n');
}
