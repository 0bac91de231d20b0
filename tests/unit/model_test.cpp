// The program model: lists, blocks, variables, lookup and the internal error.
#include <fcntl.h>
#include <string>
#include <gtest/gtest.h>
#include <unistd.h>

#include "model/tree.h"
#include "test_util.h"

namespace {

std::string Names(const VarList* l) {
  std::string s;
  for (const Variable* v = l->First; v != nullptr; v = v->Next) s += std::string(v->Name.view()) + "|";
  return s;
}

TEST(Model, RootAndCommandsWithTheirBlocks) {
  Routine* root = CreateRootRoutine();
  EXPECT_TRUE(root->Name.empty());
  EXPECT_EQ(root->ParentList, nullptr);
  EXPECT_EQ(root->Vars->Owner, root);
  EXPECT_EQ(root->Commands->Owner, root);
  EXPECT_EQ(root->SubRoutines->Owner, root);

  auto* c = AddCommand<IfCommand>(root->Commands);
  EXPECT_EQ(c->Blocks->Owner, root);
  EXPECT_EQ(c->ThenBlock, c->Blocks->First);
  EXPECT_EQ(c->ElseBlock, c->ThenBlock->Next);
  EXPECT_EQ(c->ThenBlock->Name.view(), "Sys_If");
  EXPECT_EQ(c->ElseBlock->Name.view(), "Sys_Else");
  EXPECT_EQ(c->ElseBlock->ParentList, c->Blocks);

  // A loop inside the else branch: its blocks belong to the else routine.
  CurrentRoutine = root;
  EnterBlock(c->ThenBlock);
  EnterElse();
  EXPECT_EQ(CurrentRoutine, c->ElseBlock);
  auto* loop = AddCommand<WhileCommand>(CurrentRoutine->Commands);
  EXPECT_EQ(loop->Blocks->Owner, c->ElseBlock);
  EnterBlock(loop->Blocks->First);
  EXPECT_EQ(CurrentRoutine->Name.view(), "Sys_While");
  LeaveBlock();
  EXPECT_EQ(CurrentRoutine, c->ElseBlock);
  LeaveBlock();
  EXPECT_EQ(CurrentRoutine, root);

  auto* d = AddCommand<BreakCommand>(root->Commands);
  EXPECT_EQ(root->Commands->First, c);
  EXPECT_EQ(c->Next, d);
  EXPECT_EQ(root->Commands->Last, d);
}

// The sizes and blocks derived from the command list: each kind's record is the common part
// and its own fields (64-bit pointers), and a kind has blocks exactly when AddCommand gives it
// some, in the order of the kind's block names.
TEST(Model, CommandRecordsBySizeAndBlocks) {
  struct Row {
    CommandKind kind;
    std::size_t bytes;  // with 64-bit pointers
    const char* blocks;
  };
  const Row rows[] = {{ckBreak, 16, ""},          {ckRead, 24, ""},         {ckWrite, 24, ""},
                      {ckAssign, 32, ""},         {ckWhile, 32, "Sys_While"}, {ckRepeat, 32, "Sys_Repeat"},
                      {ckIf, 48, "Sys_If Sys_Else"}, {ckFor, 56, "Sys_For"}};
  Routine* root = CreateRootRoutine();
  // Every kind of the command list: a kind with fields has its row above; a kind without any
  // (a plain command as INTERROMPA) is the common part alone, without blocks.
  const CommandKind kinds[] = {
#define ALG_KIND_OF(kind, code, record, trace, event, word, closers, label, flags, fields) kind,
      ALG_COMMANDS(ALG_KIND_OF, ALG_COMMAND_NO_FIELDS)
#undef ALG_KIND_OF
  };
  for (CommandKind kind : kinds) {
    Row r{kind, sizeof(Command), ""};
    bool listed = false;
    for (const Row& row : rows)
      if (row.kind == kind) r = row, listed = true;
    if (!listed) {
      EXPECT_EQ(CommandBytes(kind), sizeof(Command)) << CommandTraceName(kind) << ": a kind with fields has its row";
    }
    if (sizeof(void*) == 8) {
      EXPECT_EQ(CommandBytes(r.kind), r.bytes) << CommandTraceName(r.kind);
    }
    EXPECT_EQ(HasBlocks(r.kind), *r.blocks != '\0') << CommandTraceName(r.kind);
    Command* c = AddCommand(root->Commands, r.kind);
    EXPECT_EQ(c->Kind, r.kind);
    EXPECT_EQ(c->Next, nullptr);
    std::string names;
    if (const RoutineList* blocks = BlocksOf(c); blocks != nullptr) {
      EXPECT_EQ(blocks->Owner, root) << CommandTraceName(r.kind);
      for (const Routine* b = blocks->First; b != nullptr; b = b->Next) {
        if (!names.empty()) names += ' ';
        names += b->Name.view();
      }
    }
    EXPECT_EQ(names, r.blocks) << CommandTraceName(r.kind);
  }
  // A conditional's branches are its two blocks.
  auto* branch = AddCommand<IfCommand>(root->Commands);
  EXPECT_EQ(branch->ThenBlock, branch->Blocks->First);
  EXPECT_EQ(branch->ElseBlock, branch->ThenBlock->Next);
  EXPECT_EQ(ConditionOf(branch), nullptr);
  EXPECT_EQ(ConditionOf(AddCommand<AssignCommand>(root->Commands)), nullptr);
}

#if defined(ALG_SANITIZED) || !defined(NDEBUG)
// The checked builds stop at a command read as the record of another kind: a short record
// read past its end is found at its first access, not as a corrupt value later.
TEST(ModelDeathTest, CommandReadAsAnotherKindStops) {
  Routine* root = CreateRootRoutine();
  Command* brk = AddCommand(root->Commands, ckBreak);
  EXPECT_DEATH(static_cast<void>(As<ForCommand>(brk)->Blocks), "a command of kind break read as kind for");
  Command* loop = AddCommand(root->Commands, ckWhile);
  EXPECT_DEATH(static_cast<void>(As<IfCommand>(loop)->ElseBlock), "a command of kind while read as kind if");
}
#endif

TEST(Model, NameListsAndLookup) {
  Routine* root = CreateRootRoutine();
  AddVarNames(root->Vars, "A;B;C", vtReal);
  EXPECT_EQ(Names(root->Vars), "A|B|C|");
  AddVarNames(root->Vars, ";D;;E;", vtBoolean);
  EXPECT_EQ(Names(root->Vars), "A|B|C|D|E|");
  // A second declaration adds a second variable; lookups find the first.
  Variable* first = FindVar(root->Vars, "A");
  AddVar(root->Vars, "A", vtBoolean);
  EXPECT_EQ(FindVar(root->Vars, "A"), first);
  EXPECT_EQ(FindVar(root->Vars, "AB"), nullptr);
  EXPECT_EQ(FindVar(root->Vars, "a"), nullptr);

  // Lookups from a nested block climb to the root.
  auto* c = AddCommand<RepeatCommand>(root->Commands);
  auto* inner = AddCommand<ForCommand>(c->Blocks->First->Commands);
  EXPECT_EQ(FindVar(inner->Blocks->First->Vars, "C"), FindVar(root->Vars, "C"));

  // Names are significant to 32 characters, also in lookups.
  std::string long_name(40, 'N');
  Variable* v = AddVar(root->Vars, long_name, vtReal);
  EXPECT_EQ(v->Name.size(), 32u);
  EXPECT_EQ(FindVar(root->Vars, long_name), v);
  EXPECT_EQ(FindVar(root->Vars, long_name.substr(0, 32) + "XYZ"), v);
}

TEST(Model, InitialValuesAndReadBinding) {
  Routine* root = CreateRootRoutine();
  TypeParam = 0;
  Variable* s0 = AddVar(root->Vars, "S0", vtString);
  EXPECT_EQ(s0->TextCapacity, 0);
  s0->SetText("abc");
  EXPECT_EQ(s0->TextView(), "");
  TypeParam = 255;
  Variable* s = AddVar(root->Vars, "S", vtString);
  EXPECT_EQ(s->TextCapacity, 255);
  TypeParam = vtBoolean;
  Variable* f = AddVar(root->Vars, "F", vtFile);
  EXPECT_EQ(f->File.ElementType, vtBoolean);
  Variable* b = AddVar(root->Vars, "B", vtBoolean);
  EXPECT_EQ(b->BoolValue, 0);

  auto* rd = AddCommand<ReadCommand>(root->Commands);
  AddVarNames(rd->Items, "S;Y;B;Z", vtReference);
  ResolveRefs(rd->Items, root->Vars);
  EXPECT_EQ(TypeParam, 2);
  EXPECT_EQ(rd->Items->First->Target, s);
  EXPECT_EQ(rd->Items->First->Next->Target, nullptr);
  EXPECT_EQ(rd->Items->First->Next->Next->Target, b);
  EXPECT_EQ(rd->Items->Owner, nullptr);
}

// The internal error waits for Enter before it ends the program. Each dying child reads its own
// standard input, a pipe holding that line end, never the terminal the test was started from.
template <class Append>
void DiesAfterEnter(Append append) {
  int fds[2];
  if (pipe(fds) != 0 || write(fds[1], "\n", 1) != 1) _exit(3);
  close(fds[1]);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  append();
}

TEST(ModelDeathTest, InconsistentListsAreInternalErrors) {
  Routine* root = CreateRootRoutine();
  AddVar(root->Vars, "A", vtReal);
  root->Vars->Last = nullptr;
  EXPECT_EXIT(DiesAfterEnter([&] { AddVar(root->Vars, "B", vtReal); }), ::testing::ExitedWithCode(255),
              "");
  AddCommand(root->Commands, ckBreak);
  root->Commands->Last = nullptr;
  EXPECT_EXIT(DiesAfterEnter([&] { AddCommand(root->Commands, ckBreak); }), ::testing::ExitedWithCode(255), "");
  auto* c = AddCommand<RepeatCommand>(CreateRootRoutine()->Commands);
  c->Blocks->Last = nullptr;
  EXPECT_EXIT(DiesAfterEnter([&] { AddRoutine(c->Blocks, "X"); }), ::testing::ExitedWithCode(255), "");
}

}  // namespace

#if defined(ALG_SANITIZED)
#include <sanitizer/asan_interface.h>

#include "model/arena.h"

// Records allocated shorter than their type are fenced, so that a read of another kind's field
// is reported by the sanitizer instead of reading the next record.
TEST(Arena, EachAllocationIsFollowedByAPoisonedGap) {
  auto* a = static_cast<char*>(ArenaAllocate(12, 8));
  auto* b = static_cast<char*>(ArenaAllocate(8, 8));
  EXPECT_FALSE(__asan_address_is_poisoned(a + 11));
  EXPECT_TRUE(__asan_address_is_poisoned(a + 16));
  EXPECT_FALSE(__asan_address_is_poisoned(b));
  EXPECT_GE(b - a, 32);
}
#endif
