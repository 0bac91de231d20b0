// Routines, commands and lists, and the block context through which the parser places each
// new command.
#include "model/tree.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/append.h"
#include "model/arena.h"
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
  AppendElement(list, r, msgErroInternoAddroutine);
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

namespace {

// A record of the kind with its fields absent, in the arena.
template <class Record>
Record* NewRecord() {
  auto* r = new (ArenaAllocate(sizeof(Record), alignof(Record))) Record();
  r->Kind = Record::kKind;
  return r;
}

}  // namespace

namespace {

// The blocks of a kind that runs blocks, with their fixed names; a kind without blocks has
// none to name, and a new kind with blocks stops the build here until it names them.
void NameBlocks(ForCommand* f) { AddRoutine(f->Blocks, "Sys_For"); }
void NameBlocks(IfCommand* i) {
  i->ThenBlock = AddRoutine(i->Blocks, "Sys_If");
  i->ElseBlock = AddRoutine(i->Blocks, "Sys_Else");
}
void NameBlocks(RepeatCommand* r) { AddRoutine(r->Blocks, "Sys_Repeat"); }
void NameBlocks(WhileCommand* w) { AddRoutine(w->Blocks, "Sys_While"); }
template <class Record>
void NameBlocks(Record*) {
  static_assert(!kRecordHasBlocks<Record>, "a command kind with blocks names them in NameBlocks");
}

// A command of the record's kind: a list of items starts empty, the blocks are created.
template <class Record>
Command* NewCommandRecord(Routine* owner) {
  auto* r = NewRecord<Record>();
  if constexpr (requires { r->Items; }) r->Items = InitVarList(nullptr);
  if constexpr (kRecordHasBlocks<Record>) r->Blocks = InitRoutineList(owner);
  NameBlocks(r);
  return r;
}

}  // namespace

Command* AddCommand(CommandList* list, CommandKind kind) {
  Command* c = nullptr;
  switch (kind) {
#define ALG_COMMAND_NEW(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: c = NewCommandRecord<record>(list->Owner); break;
    ALG_COMMANDS(ALG_COMMAND_NEW, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_NEW
  }
  if (c == nullptr) FatalInternal(msgErroInternoAddcommand);
  AppendElement(list, c, msgErroInternoAddcommand);
  return c;
}

void CommandKindFault(const Command* c, CommandKind expected) {
  std::fprintf(stderr, "internal fault: a command of kind %s read as kind %s\n", CommandTraceName(c->Kind),
               CommandTraceName(expected));
  std::abort();
}

void EnterBlock(Routine* routine) { CurrentRoutine = routine; }

void EnterElse() { CurrentRoutine = CurrentRoutine->Next; }

void LeaveBlock() { CurrentRoutine = CurrentRoutine->ParentList->Owner; }
