// Routines, commands and lists, and the block context through which the parser places each
// new command.
#include "model/tree.h"

#include <cstddef>
#include <cstring>

#include "model/append.h"
#include "model/arena.h"
#include "platform/cp850.h"
#include "platform/fatal.h"

Routine* ProgramRoot = nullptr;
Routine* CurrentRoutine = nullptr;
std::uint32_t MaxExprDepth = 1;
VarList* CurrentWriteList = nullptr;

RoutineList* InitRoutineList(Routine* owner) {
  RoutineList* l = ArenaNew<RoutineList>();
  l->Owner = owner;
  return l;
}

CommandList* InitCommandList(Routine* owner) {
  CommandList* l = ArenaNew<CommandList>();
  l->Owner = owner;
  return l;
}

VarList* InitVarList(Routine* owner) {
  VarList* l = ArenaNew<VarList>();
  l->Owner = owner;
  return l;
}


void RoutineName::assign(std::string_view s) {
  static constexpr std::string_view kBlockNames[] = {"Sys_For", "Sys_If", "Sys_Else", "Sys_Repeat", "Sys_While"};
  if (s.size() > Name32::capacity()) s = s.substr(0, Name32::capacity());
  Len = static_cast<std::uint8_t>(s.size());
  for (std::string_view b : kBlockNames) {
    if (s == b) {
      Data = b.data();
      return;
    }
  }
  char* text = static_cast<char*>(ArenaAllocate(s.size() + 1, 1));
  if (!s.empty()) std::memcpy(text, s.data(), s.size());
  Data = text;
}

static void InitRoutineLists(Routine* r) {
  r->Vars = InitVarList(r);
  r->Commands = InitCommandList(r);
  r->SubRoutines = InitRoutineList(r);
}

Routine* AddRoutine(RoutineList* list, std::string_view name) {
  Routine* r = ArenaNew<Routine>();
  r->Name.assign(name);
  r->ParentList = list;
  if (list->Owner != nullptr) {
    // A block declares nothing and holds no routines: it shares the variable list of the
    // routine it is in (a list whose Owner is not the block), so that a lookup from it
    // starts where the block's own empty list would have led, and it has no routine list.
    r->Vars = list->Owner->Vars;
    r->Commands = InitCommandList(r);
  } else {
    InitRoutineLists(r);
  }
  AppendElement(list, r, "Erro interno no procedimento AddRoutine"_cp850.view());
  return r;
}

Routine* CreateRootRoutine() {
  Routine* r = ArenaNew<Routine>();
  InitRoutineLists(r);
  return r;
}

Expression* NewValueNode(ValueRecord* value) {
  static_assert(offsetof(Expression, Value) < offsetof(Expression, Left) &&
                offsetof(Expression, Left) < offsetof(Expression, Right));
  auto* e = static_cast<Expression*>(ArenaAllocate(offsetof(Expression, Left), alignof(Expression)));
  e->Kind = ekValue;
  e->Depth = 1;
  e->Value = value;
  return e;
}

Expression* NewOperatorNode(ExprKind kind, ValueRecord* result, Expression* left, Expression* right) {
  Expression* e = ArenaNew<Expression>();
  e->Kind = kind;
  e->Value = result;
  e->Left = left;
  e->Right = right;
  const std::uint32_t l = left != nullptr ? left->Depth : 0;
  const std::uint32_t r = right != nullptr ? right->Depth : 0;
  e->Depth = 1 + (l > r ? l : r);
  if (e->Depth > MaxExprDepth) MaxExprDepth = e->Depth;
  return e;
}

Command* AddCommand(CommandList* list, CommandKind kind) {
  // The slots in the order of the kinds' sizes.
  static_assert(offsetof(Command, Line) < offsetof(Command, Items) &&
                offsetof(Command, Items) < offsetof(Command, Blocks) &&
                offsetof(Command, Blocks) < offsetof(Command, ThenBlock) &&
                offsetof(Command, ThenBlock) < offsetof(Command, ElseBlock) &&
                offsetof(Command, ElseBlock) < offsetof(Command, IndexVar));
  const std::size_t bytes = CommandBytes(kind);
  auto* c = static_cast<Command*>(ArenaAllocate(bytes, alignof(Command)));
  c->Next = nullptr;
  c->Kind = kind;
  c->Line = 0;
  switch (kind) {
    case ckRead:
    case ckWrite:
      c->Items = InitVarList(nullptr);
      break;
    case ckFor:
      c->InitialValue = nullptr;
      c->FinalValue = nullptr;
      c->Step = nullptr;
      c->IndexVar = nullptr;
      c->Blocks = InitRoutineList(list->Owner);
      AddRoutine(c->Blocks, "Sys_For");
      break;
    case ckIf:
      c->Condition = nullptr;
      c->Blocks = InitRoutineList(list->Owner);
      c->ThenBlock = AddRoutine(c->Blocks, "Sys_If");
      c->ElseBlock = AddRoutine(c->Blocks, "Sys_Else");
      break;
    case ckRepeat:
      c->Condition = nullptr;
      c->Blocks = InitRoutineList(list->Owner);
      AddRoutine(c->Blocks, "Sys_Repeat");
      break;
    case ckWhile:
      c->Condition = nullptr;
      c->Blocks = InitRoutineList(list->Owner);
      AddRoutine(c->Blocks, "Sys_While");
      break;
    case ckAssign:
      c->Destination = nullptr;
      c->Source = nullptr;
      break;
    case ckBreak:
      break;
  }
  AppendElement(list, c, "Erro interno no procedimento AddCommand"_cp850.view());
  return c;
}

void EnterBlock(Routine* routine) { CurrentRoutine = routine; }

void EnterElse() { CurrentRoutine = CurrentRoutine->Next; }

void LeaveBlock() { CurrentRoutine = CurrentRoutine->ParentList->Owner; }
