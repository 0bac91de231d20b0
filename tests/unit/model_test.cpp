// The program model: lists, blocks, variables, lookup and the internal error.
#include <fcntl.h>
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

  Command* c = AddCommand(root->Commands, ckIf);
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
  Command* loop = AddCommand(CurrentRoutine->Commands, ckWhile);
  EXPECT_EQ(loop->Blocks->Owner, c->ElseBlock);
  EnterBlock(loop->Blocks->First);
  EXPECT_EQ(CurrentRoutine->Name.view(), "Sys_While");
  LeaveBlock();
  EXPECT_EQ(CurrentRoutine, c->ElseBlock);
  LeaveBlock();
  EXPECT_EQ(CurrentRoutine, root);

  Command* d = AddCommand(root->Commands, ckBreak);
  EXPECT_EQ(root->Commands->First, c);
  EXPECT_EQ(c->Next, d);
  EXPECT_EQ(root->Commands->Last, d);
}

// The sizes and blocks derived from the command list: each kind's record ends where its last
// field does (64-bit pointers), and a kind has blocks exactly when AddCommand gives it some.
TEST(Model, CommandRecordsBySizeAndBlocks) {
  struct Row {
    CommandKind kind;
    std::size_t bytes;  // with 64-bit pointers
    int blocks;
  };
  const Row rows[] = {{ckBreak, 16, 0}, {ckRead, 24, 0},   {ckWrite, 24, 0}, {ckAssign, 32, 0},
                      {ckWhile, 32, 1}, {ckRepeat, 32, 1}, {ckIf, 48, 2},    {ckFor, 56, 1}};
  Routine* root = CreateRootRoutine();
  for (const Row& r : rows) {
    if (sizeof(void*) == 8) {
      EXPECT_EQ(CommandBytes(r.kind), r.bytes) << CommandTraceName(r.kind);
    }
    EXPECT_EQ(HasBlocks(r.kind), r.blocks > 0) << CommandTraceName(r.kind);
    Command* c = AddCommand(root->Commands, r.kind);
    if (!HasBlocks(r.kind)) continue;
    int n = 0;
    for (const Routine* b = c->Blocks->First; b != nullptr; b = b->Next) ++n;
    EXPECT_EQ(n, r.blocks) << CommandTraceName(r.kind);
  }
  // The last field each kind uses lies inside its record.
  EXPECT_LE(offsetof(Command, IndexVar) + sizeof(void*), CommandBytes(ckFor));
  EXPECT_LE(offsetof(Command, ElseBlock) + sizeof(void*), CommandBytes(ckIf));
  EXPECT_LE(offsetof(Command, Source) + sizeof(void*), CommandBytes(ckAssign));
  EXPECT_LE(offsetof(Command, Blocks) + sizeof(void*), CommandBytes(ckWhile));
  EXPECT_LE(offsetof(Command, Items) + sizeof(void*), CommandBytes(ckRead));
  EXPECT_EQ(CommandBytes(ckBreak), offsetof(Command, Items));
}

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
  Command* c = AddCommand(root->Commands, ckRepeat);
  Command* inner = AddCommand(c->Blocks->First->Commands, ckFor);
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

  Command* rd = AddCommand(root->Commands, ckRead);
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
  Command* c = AddCommand(CreateRootRoutine()->Commands, ckRepeat);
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
