// The compiled form of an accepted program: the checked tree translated into flat arrays of
// instructions over operand addresses (the program's, and one for each big block, compiled
// when it is first entered), run by one dispatch loop. It runs with the same evaluation
// order, the same stops and the same final values of every variable as the tree walk of
// exec.cpp and eval.cpp, the plain reference that the tests compare it with.
//
// Operands are addresses: a variable is read and written in place, a constant from its holder
// (nothing writes those), an operator's intermediate result in the node's own result slot (the
// language has no recursion, so one slot per node is enough). A jump holds the address of its
// destination.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/tree.h"

// X(name, operands, what it does). Every arithmetic operation stops the run on overflow and
// a division on a zero divisor. Operand letters: d a destination number or byte, a and b
// the operands, t a jump's destination, v a text variable (its buffer and capacity), L a
// counted loop's record, I a list of read items, B a block left to compile. The order of the comparison rows is the
// order of ekEq..ekGe.
#define ALG_INSTRUCTIONS(X)                                                              \
  X(NumAdd, "d a b", "d = a + b; overflow stops the run")                                \
  X(NumSub, "d a b", "d = a - b; overflow stops the run")                                \
  X(NumMul, "d a b", "d = a * b; overflow stops the run")                                \
  X(NumDiv, "d a b", "d = a / b; a zero divisor or overflow stops the run")              \
  X(AccAdd, "a b", "x = a + b: a chain of operations starts in the register x")           \
  X(AccSub, "a b", "x = a - b")                                                          \
  X(AccMul, "a b", "x = a * b")                                                          \
  X(AccDiv, "a b", "x = a / b")                                                          \
  X(AccAddTo, "b", "x = x + b")                                                          \
  X(AccSubTo, "b", "x = x - b")                                                          \
  X(AccMulTo, "b", "x = x * b")                                                          \
  X(AccDivTo, "b", "x = x / b")                                                          \
  X(AccAddOut, "d b", "x = x + b, d = x: the chain ends")                                \
  X(AccSubOut, "d b", "x = x - b, d = x")                                                \
  X(AccMulOut, "d b", "x = x * b, d = x")                                                \
  X(AccDivOut, "d b", "x = x / b, d = x")                                                \
  X(AccLoad, "a", "x = a: a counted loop's variable carried in the register")            \
  X(NumNeg, "d a", "d = -a")                                                             \
  X(NumMov, "d a", "d = a (numbers)")                                                    \
  X(NumEq, "d a b", "byte d = a = b (numbers)")                                          \
  X(NumNe, "d a b", "byte d = a <> b")                                                   \
  X(NumLt, "d a b", "byte d = a < b")                                                    \
  X(NumGt, "d a b", "byte d = a > b")                                                    \
  X(NumLe, "d a b", "byte d = a <= b")                                                   \
  X(NumGe, "d a b", "byte d = a >= b")                                                   \
  X(TextEq, "d a b", "byte d = text a = text b")                                         \
  X(TextNe, "d a b", "byte d = text a <> text b")                                        \
  X(TextLt, "d a b", "byte d = text a < text b")                                         \
  X(TextGt, "d a b", "byte d = text a > text b")                                         \
  X(TextLe, "d a b", "byte d = text a <= text b")                                        \
  X(TextGe, "d a b", "byte d = text a >= text b")                                        \
  X(BoolEq, "d a b", "byte d = a = b (logical values)")                                  \
  X(BoolNe, "d a b", "byte d = a <> b (logical values)")                                 \
  X(BoolOr, "d a b", "byte d = a OU b (both always evaluated)")                          \
  X(BoolAnd, "d a b", "byte d = a E b (both always evaluated)")                          \
  X(BoolXor, "d a b", "byte d = a XOU b")                                                \
  X(BoolNot, "d a", "byte d = NAO a")                                                    \
  X(BoolMov, "d a", "byte d = a")                                                        \
  X(TextJoin, "v a b", "text v = a + b, cut to 255 characters and to v's capacity")      \
  X(TextStore, "v a", "text v = a, cut to v's capacity")                                 \
  X(Jump, "t", "go to t")                                                                \
  X(JumpIfFalse, "t a", "go to t when byte a is 0")                                      \
  X(JumpIfTrue, "t a", "go to t when byte a is not 0")                                   \
  X(JumpUnlessEq, "t a b", "go to t unless a = b (numbers)")                             \
  X(JumpUnlessNe, "t a b", "go to t unless a <> b")                                      \
  X(JumpUnlessLt, "t a b", "go to t unless a < b")                                       \
  X(JumpUnlessGt, "t a b", "go to t unless a > b")                                       \
  X(JumpUnlessLe, "t a b", "go to t unless a <= b")                                      \
  X(JumpUnlessGe, "t a b", "go to t unless a >= b")                                      \
  X(JumpIfEq, "t a b", "go to t when a = b (numbers)")                                   \
  X(JumpIfNe, "t a b", "go to t when a <> b")                                            \
  X(JumpIfLt, "t a b", "go to t when a < b")                                             \
  X(JumpIfGt, "t a b", "go to t when a > b")                                             \
  X(JumpIfLe, "t a b", "go to t when a <= b")                                            \
  X(JumpIfGe, "t a b", "go to t when a >= b")                                            \
  X(JumpUnlessOr, "t a b", "go to t unless byte a OU byte b")                            \
  X(JumpUnlessAnd, "t a b", "go to t unless byte a E byte b")                            \
  X(JumpIfOr, "t a b", "go to t when byte a OU byte b")                                  \
  X(JumpIfAnd, "t a b", "go to t when byte a E byte b")                                  \
  X(ForStart, "t L", "index = initial, direction chosen (it sets the loop's ForNext); go to t when the first test fails") \
  X(ForNextUp, "t L", "upward: index stepped; go to t while the test holds")             \
  X(ForNextDown, "t L", "downward: index stepped; go to t while the test holds")         \
  X(ForInit, "L", "index = initial, direction chosen")                                   \
  X(ForTest, "d L", "byte d = the counted loop's test")                                  \
  X(ForStep, "L", "index stepped")                                                       \
  X(Read, "I", "reads the items from the console")                                       \
  X(WriteNum, "a", "writes number a")                                                    \
  X(WriteText, "a", "writes text a")                                                     \
  X(WriteBool, "a", "writes logical value a as TRUE or FALSE")                           \
  X(WriteLine, "", "ends the written line")                                              \
  X(SetBreak, "t", "a loop break: sets the break flag, goes to its loop's break path t")  \
  X(ClearBreak, "", "clears the break flag: the loop that a break ended is left")        \
  X(Budget, "", "fuzzing builds: a block entered, counted against the step budget")     \
  X(HookStart, "", "hooks on: the command starts")                                       \
  X(HookDone, "", "hooks on: the command's action is done")                              \
  X(HookTest, "a", "hooks on: the command's test gave byte a")                           \
  X(HookBreak, "", "hooks on: the break flag set, the loop break told")                  \
  X(HookLoopLeft, "", "hooks on: the loop is left")                                      \
  X(HookEnd, "", "hooks on: the command ends")                                           \
  X(LazyBlock, "B", "a block's first entry: compiles it, becomes a Jump to its code")      \
  X(End, "", "the program ends")

enum Op : std::uint8_t {
#define ALG_OP_ENUM(name, operands, meaning) op##name,
  ALG_INSTRUCTIONS(ALG_OP_ENUM)
#undef ALG_OP_ENUM
};

inline constexpr std::size_t kOpCount = 0
#define ALG_OP_COUNT(name, operands, meaning) +1
    ALG_INSTRUCTIONS(ALG_OP_COUNT)
#undef ALG_OP_COUNT
    ;

struct OpInfo {
  const char* Name;
  const char* Operands;
  const char* Meaning;
};
inline constexpr OpInfo kOps[kOpCount] = {
#define ALG_OP_INFO(name, operands, meaning) {#name, operands, meaning},
    ALG_INSTRUCTIONS(ALG_OP_INFO)
#undef ALG_OP_INFO
};

// A counted loop's record: where its index, initial value, final value and step live, and
// the direction chosen when it starts.
struct CountedLoop {
  double* Index = nullptr;
  const double* Initial = nullptr;
  const double* Final = nullptr;
  const double* Step = nullptr;
  bool Up = true;
  struct Ins* Next = nullptr;  // the loop's ForNextUp or ForNextDown, as the direction is chosen
};

// One instruction: the address of its operation's code (dispatch is one indirect jump through
// the instruction itself), then its operands.
struct Ins {
  const void* Label = nullptr;
  union {
    double* D;
    std::uint8_t* BD;
    ValueRecord* V;
    const Ins* To;
    VarList* Items;
  };
  union {
    const double* A;
    const std::uint8_t* BA;
    CountedLoop* Loop;
    struct LazyBlock* Lazy;
  };
  union {
    const double* B;
    const std::uint8_t* BB;
  };
  Ins() : D(nullptr), A(nullptr), B(nullptr) {}
};

struct CompiledProgram;
struct CompiledProgramDelete {
  void operator()(CompiledProgram* program) const;
};

// The compiled form's part of the run state (driver/run_state.h).
struct CompiledState {
  // The program compiled last: the one that runs, whose instructions the hooks map back to
  // their commands.
  std::unique_ptr<CompiledProgram, CompiledProgramDelete> Last;
  std::size_t Unexpected = 0;  // see UnexpectedShapes
  // The operands of a shape that never passes the checker.
  double ScratchNumber = 0.0;
  std::uint8_t ScratchByte = 0;
  std::uint8_t ScratchText[256] = {};
};
extern CompiledState& Compiled;

// A block of more commands than this, those of the blocks nested in it counted, is compiled
// when it is first entered, into code of its own: code that never runs costs no
// instructions. The tests set it to 0 (every block waits) to run that path too.
extern std::size_t LazyBlockCommands;

// Compiles the tree below root. The hooks (interp/hooks.h) are compiled in when they are on,
// so that a run without them pays nothing for them.
CompiledProgram* CompileProgram(Routine* root);
// Runs a compiled program; like RunProgram, a loop break outside every loop leaves
// Exec.Break set.
void RunCompiled(const CompiledProgram* program);
// Compiles and runs.
void RunProgramFast(Routine* root);

// How many nodes of the last compiled program (of its blocks compiled so far) had a shape
// that the type rules never let through (an operand type its operator does not take); they
// were compiled as nothing.
std::size_t UnexpectedShapes();
// The instructions of a compiled program, one a line: index, operation, destination of a
// jump, source line of the command it belongs to. The blocks still waiting are compiled
// first; their code follows the program's, numbered on.
std::string ListProgram(CompiledProgram* program);
