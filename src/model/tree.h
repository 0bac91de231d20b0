// The syntax tree: routines, variables, expressions and commands, linked by pointers.
// The parser builds it once; the interpreter writes only value parts; the dump reads it.
// Nothing in it is ever freed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/shortstring.h"

struct Routine;
struct Variable;
struct Expression;
struct Command;

// Enumerations are stored in 32 bits and keep these numeric values.
enum VarType : std::int32_t {
  vtReal = 0,
  vtReserved1 = 1,  // 32-bit integer slot, never created
  vtString = 2,
  vtBoolean = 3,
  vtReserved4 = 4,  // 8-bit integer slots, never created
  vtReserved5 = 5,
  vtReserved6 = 6,  // 16-bit integer slots, never created
  vtReserved7 = 7,
  vtReference = 8,
  vtFile = 9,
  vtExpression = 10,
};

enum ExprKind : std::int32_t {
  ekValue = 0,
  ekAdd = 1,
  ekSub = 2,
  ekMul = 3,
  ekDiv = 4,
  ekNeg = 5,
  ekEq = 6,
  ekNe = 7,
  ekLt = 8,
  ekGt = 9,
  ekLe = 10,
  ekGe = 11,
  ekOr = 12,
  ekAnd = 13,
  ekNot = 14,
  ekXor = 15,
};

// Every command kind, written once: X(kind, code, trace name, step-event name, operand slots,
// blocks). The code is what the dump writes. A command is allocated up to its last operand
// slot (the slots of struct Command, in order), and a kind with blocks lists the blocks it
// runs in Blocks; both are derived from here (CommandBytes, HasBlocks), never known by a reader.
#define ALG_COMMANDS(X)                                     \
  X(ckRead, 1, "read", "leia", 1, false)                    \
  X(ckWrite, 2, "write", "escreva", 1, false)               \
  X(ckFor, 3, "for", "para", 5, true)                       \
  X(ckAssign, 4, "assign", "atribuicao", 2, false)          \
  X(ckIf, 5, "if", "se", 4, true)                           \
  X(ckRepeat, 6, "repeat", "repita", 2, true)               \
  X(ckWhile, 7, "while", "enquanto", 2, true)               \
  X(ckBreak, 8, "break", "interrompa", 0, false)

enum CommandKind : std::int32_t {
#define ALG_COMMAND_ENUM(kind, code, trace, event, slots, blocks) kind = code,
  ALG_COMMANDS(ALG_COMMAND_ENUM)
#undef ALG_COMMAND_ENUM
};

struct RoutineList {
  Routine* First = nullptr;
  Routine* Last = nullptr;
  Routine* Owner = nullptr;
};

struct VarList {
  Variable* First = nullptr;
  Variable* Last = nullptr;
  Routine* Owner = nullptr;
};

struct CommandList {
  Command* First = nullptr;
  Command* Last = nullptr;
  Routine* Owner = nullptr;
};

// A routine's name, cut to 32 characters as identifiers are. The text is in the arena, or is
// the shared constant of a block's fixed name ("Sys_If" and the like).
struct RoutineName {
  const char* Data = nullptr;
  std::uint8_t Len = 0;

  std::string_view view() const { return {Data, Len}; }
  bool empty() const { return Len == 0; }
  std::size_t size() const { return Len; }
  void assign(std::string_view s);
};

struct Routine {
  RoutineName Name;
  RoutineList* SubRoutines = nullptr;  // none in a block
  VarList* Vars = nullptr;             // a block's is the list of the routine it is in
  CommandList* Commands = nullptr;
  Routine* Next = nullptr;
  RoutineList* ParentList = nullptr;
};

struct FilePart {
  std::int32_t FileData;  // the platform's file state; nothing opens such files
  VarType ElementType;
};

// The value part of every record: constants and operator results are only this, as they
// have no name and are in no list.
struct ValueRecord {
  ::VarType VarType = vtReal;
  // Set on the records that are a whole Variable (declared variables, list items).
  std::uint8_t Named = 0;
  // A string's capacity: Text is a buffer of TextCapacity + 1 bytes, a length byte and at
  // most TextCapacity characters. It sits beside the union, so that a record is 16 bytes.
  std::uint8_t TextCapacity = 0;
  // Only the member of VarType is meaningful.
  union {
    double RealValue;
    std::uint8_t* Text;
    std::uint8_t BoolValue;
    ValueRecord* Target;
    FilePart File;
    Expression* Expr;
    std::int32_t Slot32;
    std::int16_t Slot16;
    std::uint8_t Slot8;
  };
  ValueRecord() : RealValue(0.0) {}

  // The name of a whole Variable, empty for a nameless record.
  inline std::string_view NameView() const;

  std::string_view TextView() const {
    return {reinterpret_cast<const char*>(Text + 1), Text[0]};
  }
  // Stores the first TextCapacity characters of s.
  void SetText(std::string_view s) {
    std::size_t n = s.size() < TextCapacity ? s.size() : TextCapacity;
    for (std::size_t i = 0; i < n; ++i) Text[1 + i] = static_cast<std::uint8_t>(s[i]);
    Text[0] = static_cast<std::uint8_t>(n);
  }
};

static_assert(sizeof(ValueRecord) == 16);

struct Variable : ValueRecord {
  Variable* Next = nullptr;
  Name32 Name;
  Variable() { Named = 1; }
};

std::string_view ValueRecord::NameView() const {
  return Named != 0 ? static_cast<const Variable*>(this)->Name.view() : std::string_view();
}

// A leaf (ekValue) is allocated without its operand fields, which come last: every walk
// tests the kind before it reads Left or Right, and a leaf is most of a program's nodes.
struct Expression {
  ExprKind Kind = ekValue;
  // Height of the tree below this node (1 for a leaf); sizes the stack of deep walks.
  std::uint32_t Depth = 1;
  ValueRecord* Value = nullptr;
  // Operator nodes only.
  Expression* Left = nullptr;
  Expression* Right = nullptr;
};

struct Command {
  Command* Next = nullptr;
  CommandKind Kind = ckBreak;
  // The source line of the command's first word (of ATE_QUE for a repeat loop with an exit
  // condition, whose rows are its tests). Only the desk-check table shows it; the dump does not.
  std::int32_t Line = 0;
  // Operand fields. Each kind uses its own, the fields of different kinds share their
  // slots, and a command is allocated only up to its kind's last slot (AddCommand): code
  // reads only the fields of the command's kind. With 64-bit pointers: break 16 bytes, read
  // and write 24, assignment and the loops with a condition 32, conditional 48, counted loop 56.
  union {
    VarList* Items;             // ckRead, ckWrite
    Expression* InitialValue;   // ckFor
    Expression* Condition;      // ckIf, ckRepeat, ckWhile
    ValueRecord* Destination;   // ckAssign
  };
  union {
    Expression* Source;    // ckAssign
    RoutineList* Blocks;   // ckFor, ckIf, ckRepeat, ckWhile
  };
  union {
    Expression* FinalValue;  // ckFor
    Routine* ThenBlock;      // ckIf
  };
  union {
    Expression* Step;     // ckFor
    Routine* ElseBlock;   // ckIf
  };
  ValueRecord* IndexVar;  // ckFor
};

// The bytes of a command of each kind: up to the end of its last operand slot.
inline constexpr std::size_t kCommandSlotEnd[] = {
    offsetof(Command, Items),     offsetof(Command, Source),   offsetof(Command, FinalValue),
    offsetof(Command, Step),      offsetof(Command, IndexVar), sizeof(Command)};
constexpr std::size_t CommandBytes(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_BYTES(kind, code, trace, event, slots, blocks) \
  case kind: return kCommandSlotEnd[slots];
    ALG_COMMANDS(ALG_COMMAND_BYTES)
#undef ALG_COMMAND_BYTES
  }
  return sizeof(Command);
}
// Whether the command runs blocks, listed in its Blocks.
constexpr bool HasBlocks(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_BLOCKS(kind, code, trace, event, slots, blocks) \
  case kind: return blocks;
    ALG_COMMANDS(ALG_COMMAND_BLOCKS)
#undef ALG_COMMAND_BLOCKS
  }
  return false;
}
// The kind's name in the execution trace and in the step events.
constexpr const char* CommandTraceName(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_TRACE(kind, code, trace, event, slots, blocks) \
  case kind: return trace;
    ALG_COMMANDS(ALG_COMMAND_TRACE)
#undef ALG_COMMAND_TRACE
  }
  return "?";
}
constexpr const char* CommandEventName(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_EVENT(kind, code, trace, event, slots, blocks) \
  case kind: return event;
    ALG_COMMANDS(ALG_COMMAND_EVENT)
#undef ALG_COMMAND_EVENT
  }
  return "?";
}

// ---- Construction ----------------------------------------------------------------------

extern Routine* ProgramRoot;     // the root of the program read, set by the run driver
extern Routine* CurrentRoutine;
extern std::uint32_t MaxExprDepth;  // height of the tallest expression built so far
extern VarList* CurrentWriteList;
// The one parameter a type can have (string capacity, file element type), handed to
// InitValue; ResolveRefs leaves in it the number of names that found no variable.
extern std::int32_t TypeParam;

RoutineList* InitRoutineList(Routine* owner);
CommandList* InitCommandList(Routine* owner);
VarList* InitVarList(Routine* owner);

Routine* CreateRootRoutine();
Routine* AddRoutine(RoutineList* list, std::string_view name);
Command* AddCommand(CommandList* list, CommandKind kind);

// The expression nodes. A leaf holds value (a variable, or a constant in no list); an operator
// node holds its operands (right absent for the prefix forms) and its result slot, and both
// keep Depth and MaxExprDepth up to date.
Expression* NewValueNode(ValueRecord* value);
Expression* NewOperatorNode(ExprKind kind, ValueRecord* result, Expression* left, Expression* right);

void EnterBlock(Routine* routine);
void EnterElse();
void LeaveBlock();

// ---- Variables and lookup --------------------------------------------------------------

ValueRecord* NewVariable(VarType type);  // nameless, in no list, initialised
Variable* AddVar(VarList* list, std::string_view name, VarType type);
void AddVarNames(VarList* list, std::string_view names, VarType type);
void InitValue(ValueRecord* v);
// The text buffer of a string record, taken on first use for the results of joins, which
// the parser leaves without one.
std::uint8_t* AllocateText(ValueRecord* v);
inline std::uint8_t* OwnText(ValueRecord* v) { return v->Text != nullptr ? v->Text : AllocateText(v); }
// Identifiers are significant to their first 32 characters: the name is cut before the
// comparison, as stored names are.
Variable* FindVar(VarList* list, std::string_view name);
void ResolveRefs(VarList* items, VarList* scope);
// Forgets every variable (fuzz targets, after ArenaReleaseAll).
void ClearVariableIndex();
