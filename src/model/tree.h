// The syntax tree: routines, variables, expressions and commands, linked by pointers.
// The parser builds it once; the interpreter writes only value parts; the dump reads it.
// Nothing in it is ever freed.
#pragma once
#include <cstddef>
#include <cstdint>

#include <string_view>

#include "platform/cp850.h"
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

// Every command kind, written once with the fields of its record in order:
// X(kind, code, record, trace name, step-event name, word, closers, dump label, flags, fields),
// each field F(type, name).
// - The code is what the dump writes; the dump label is its `->Tipo:` line (UTF-8 here, written
//   in code page 850 by CommandDumpLabel).
// - The word is the reserved word that begins the command (none for an assignment); the closers
//   are the words that end its block, separated by blanks, the plain form's first (a repeat loop
//   ends with FIM_REPITA or with ATE_QUE and its exit condition). Both are checked against the
//   keyword table where the lexer is built, and the front ends' lists are generated from them.
// - The flags: cfWrites for a command that writes to the console, cfReads for one that reads
//   lines from it, cfLineAlone for one whose word stands alone on its line (nothing follows it
//   there).
// - The fields are in the order the command's text names them (PARA i DE a ATE b PASSO c;
//   a <- b); a list of the blocks the command runs is named Blocks, its condition Condition.
// Each kind is its own record type (below), reached through As<Record>; its size, and whether
// it runs blocks (a field Blocks, the list of the blocks it runs), come from the record itself
// (CommandBytes, HasBlocks, BlocksOf), never known by a reader. A reader that goes over every
// field (the command's text, the channel's outline, the twin tests' fingerprint) walks them
// with ForEachField, by each field's type and name, and needs no case for a new kind.
#define ALG_COMMANDS(X, F)                                                                    \
  X(ckRead, 1, ReadCommand, "read", "leia", "LEIA", "", "Leitura", cfReads,                   \
    F(VarList*, Items))                                                                       \
  X(ckWrite, 2, WriteCommand, "write", "escreva", "ESCREVA", "", "Escrita", cfWrites,         \
    F(VarList*, Items))                                                                       \
  X(ckFor, 3, ForCommand, "for", "para", "PARA", "FIM_PARA", "Para", cfNone,                  \
    F(ValueRecord*, IndexVar) F(Expression*, InitialValue) F(Expression*, FinalValue)         \
        F(Expression*, Step) F(RoutineList*, Blocks))                                         \
  X(ckAssign, 4, AssignCommand, "assign", "atribuicao", "", "", "Atribuição", cfNone,         \
    F(ValueRecord*, Destination) F(Expression*, Source))                                      \
  X(ckIf, 5, IfCommand, "if", "se", "SE", "FIM_SE", "Se", cfNone,                             \
    F(Expression*, Condition) F(RoutineList*, Blocks) F(Routine*, ThenBlock)                  \
        F(Routine*, ElseBlock))                                                               \
  X(ckRepeat, 6, RepeatCommand, "repeat", "repita", "REPITA", "FIM_REPITA ATE_QUE",           \
    "Repetição", cfLineAlone, F(Expression*, Condition) F(RoutineList*, Blocks))              \
  X(ckWhile, 7, WhileCommand, "while", "enquanto", "ENQUANTO", "FIM_ENQUANTO", "Enquanto",    \
    cfNone, F(Expression*, Condition) F(RoutineList*, Blocks))                                \
  X(ckBreak, 8, BreakCommand, "break", "interrompa", "INTERROMPA", "", "Quebra de loop",      \
    cfLineAlone, )

// The flags of a command kind (the row's flags, joined with |).
enum CommandFlags : unsigned {
  cfNone = 0,
  cfWrites = 1,     // writes to the console
  cfLineAlone = 2,  // its word stands alone on its line
  cfReads = 4,      // reads lines from the console
};

// For the lists that need only the kinds.
#define ALG_COMMAND_NO_FIELDS(type, name)

enum CommandKind : std::int32_t {
#define ALG_COMMAND_ENUM(kind, code, record, trace, event, word, closers, label, flags, fields) kind = code,
  ALG_COMMANDS(ALG_COMMAND_ENUM, ALG_COMMAND_NO_FIELDS)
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

// What every command has: the next command of its list, its kind, and the source line of its
// first word (of ATE_QUE for a repeat loop with an exit condition, whose rows are its tests).
// Only the desk-check table and the step events show the line; the dump does not.
struct Command {
  Command* Next = nullptr;
  CommandKind Kind = ckBreak;
  std::int32_t Line = 0;
};

// The record of each kind: the common part, then the kind's own fields. A command is only ever
// the record of its kind (AddCommand), so a reader reaches the fields through As, which checks
// the kind in the checked builds. With 64-bit pointers: break 16 bytes, read and write 24,
// assignment and the loops with a condition 32, conditional 48, counted loop 56.
#define ALG_COMMAND_FIELD(type, name) type name = nullptr;
#define ALG_COMMAND_RECORD(kind, code, record, trace, event, word, closers, label, flags, fields) \
  struct record : Command {                                          \
    static constexpr CommandKind kKind = kind;                       \
    fields                                                           \
  };
ALG_COMMANDS(ALG_COMMAND_RECORD, ALG_COMMAND_FIELD)
#undef ALG_COMMAND_RECORD
#undef ALG_COMMAND_FIELD

// Reached with the wrong kind: a fault of the program that reads the tree, never of the source.
[[noreturn]] void CommandKindFault(const Command* c, CommandKind expected);

// The command as the record of its kind. The checked builds (sanitizers, debug) stop at once
// when the command is of another kind; elsewhere the access costs nothing.
template <class Record>
inline Record* As(Command* c) {
#if defined(ALG_SANITIZED) || !defined(NDEBUG)
  if (c->Kind != Record::kKind) CommandKindFault(c, Record::kKind);
#endif
  return static_cast<Record*>(c);
}
template <class Record>
inline const Record* As(const Command* c) {
#if defined(ALG_SANITIZED) || !defined(NDEBUG)
  if (c->Kind != Record::kKind) CommandKindFault(c, Record::kKind);
#endif
  return static_cast<const Record*>(c);
}

template <class Record>
inline constexpr bool kRecordHasBlocks = requires(Record r) { r.Blocks; };

// The bytes of a command of each kind: its record's size.
constexpr std::size_t CommandBytes(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_BYTES(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return sizeof(record);
    ALG_COMMANDS(ALG_COMMAND_BYTES, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_BYTES
  }
  return sizeof(Command);
}
// Whether the command runs blocks, listed in its Blocks.
constexpr bool HasBlocks(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_BLOCKS(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return kRecordHasBlocks<record>;
    ALG_COMMANDS(ALG_COMMAND_BLOCKS, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_BLOCKS
  }
  return false;
}
// Calls visit with the command as the record of its kind; every kind's call must return the
// same type.
template <class Visit>
inline decltype(auto) VisitCommand(const Command* c, Visit&& visit) {
  switch (c->Kind) {
#define ALG_COMMAND_VISIT(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return visit(As<record>(c));
    ALG_COMMANDS(ALG_COMMAND_VISIT, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_VISIT
  }
  CommandKindFault(c, c->Kind);  // a kind no command has
}

// Calls visit(name, value) for each field of the command's own record, in the order of its
// row: name is the field's name as the row writes it ("Condition"), value the field itself
// (a VarList*, an Expression*, a ValueRecord*, a RoutineList* or a Routine*, absent ones
// included). A kind without fields calls nothing.
#define ALG_COMMAND_FIELD_VISIT(type, name) visit(std::string_view(#name), r->name);
#define ALG_COMMAND_FIELDS_OF(kind, code, record, trace, event, word, closers, label, flags, fields) \
  template <class Visit>                                                                          \
  inline void ForEachFieldOf([[maybe_unused]] const record* r, [[maybe_unused]] Visit& visit) { \
    fields                                                                                        \
  }
ALG_COMMANDS(ALG_COMMAND_FIELDS_OF, ALG_COMMAND_FIELD_VISIT)
#undef ALG_COMMAND_FIELDS_OF
#undef ALG_COMMAND_FIELD_VISIT
template <class Visit>
inline void ForEachField(const Command* c, Visit&& visit) {
  VisitCommand(c, [&](const auto* r) { ForEachFieldOf(r, visit); });
}
// Whether some kind's record has a field of that name (for the readers' tables of fields).
constexpr bool IsCommandField(std::string_view name) {
#define ALG_COMMAND_FIELD_IS(type, field) || name == #field
#define ALG_COMMAND_HAS_FIELD(kind, code, record, trace, event, word, closers, label, flags, fields) \
  if (false fields) return true;
  ALG_COMMANDS(ALG_COMMAND_HAS_FIELD, ALG_COMMAND_FIELD_IS)
#undef ALG_COMMAND_HAS_FIELD
#undef ALG_COMMAND_FIELD_IS
  return false;
}
// A reader's table of what it does with some fields, a row a field, the field's name in the
// row's member `field`: the row of a field (none when the table has no row for it), and
// whether every row names a field of some kind (for a static_assert beside the table).
template <class Row, std::size_t N>
constexpr const Row* FieldRow(const Row (&rows)[N], std::string_view field) {
  for (const Row& row : rows)
    if (row.field == field) return &row;
  return nullptr;
}
template <class Row, std::size_t N>
constexpr bool RowsNameFields(const Row (&rows)[N]) {
  for (const Row& row : rows)
    if (!IsCommandField(row.field)) return false;
  return true;
}

// The blocks the command runs; none for a kind without blocks.
inline RoutineList* BlocksOf(const Command* c) {
  return VisitCommand(c, [](const auto* r) -> RoutineList* {
    if constexpr (requires { r->Blocks; }) return r->Blocks;
    else return nullptr;
  });
}
// The condition of a kind that tests one (absent in a repeat loop without ATE_QUE); none for
// the other kinds.
inline Expression* ConditionOf(const Command* c) {
  return VisitCommand(c, [](const auto* r) -> Expression* {
    if constexpr (requires { r->Condition; }) return r->Condition;
    else return nullptr;
  });
}
// The kind's name in the execution trace and in the step events.
constexpr const char* CommandTraceName(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_TRACE(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return trace;
    ALG_COMMANDS(ALG_COMMAND_TRACE, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_TRACE
  }
  return "?";
}
constexpr const char* CommandEventName(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_EVENT(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return event;
    ALG_COMMANDS(ALG_COMMAND_EVENT, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_EVENT
  }
  return "?";
}

// The word that begins the command ("" for an assignment), the words that close its block
// (blank-separated, "" for none), and its flags.
constexpr std::string_view CommandWord(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_WORD(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return word;
    ALG_COMMANDS(ALG_COMMAND_WORD, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_WORD
  }
  return {};
}
constexpr std::string_view CommandClosers(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_CLOSERS(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return closers;
    ALG_COMMANDS(ALG_COMMAND_CLOSERS, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_CLOSERS
  }
  return {};
}
constexpr unsigned CommandFlagsOf(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_FLAGS(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return flags;
    ALG_COMMANDS(ALG_COMMAND_FLAGS, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_FLAGS
  }
  return cfNone;
}
// The dump's `->Tipo:` label, in code page 850 (UTF-8 in the row) and in UTF-8 as the row has it.
namespace command_label {
#define ALG_COMMAND_LABEL(kind, code, record, trace, event, word, closers, label, flags, fields) \
  inline constexpr auto kind = cp850::Convert(label);
ALG_COMMANDS(ALG_COMMAND_LABEL, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_LABEL
}  // namespace command_label
constexpr std::string_view CommandDumpLabel(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_LABEL(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return command_label::kind.view();
    ALG_COMMANDS(ALG_COMMAND_LABEL, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_LABEL
  }
  return {};
}
constexpr std::string_view CommandDumpLabelUtf8(CommandKind kind) {
  switch (kind) {
#define ALG_COMMAND_LABEL(kind, code, record, trace, event, word, closers, label, flags, fields) \
  case kind: return label;
    ALG_COMMANDS(ALG_COMMAND_LABEL, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_LABEL
  }
  return {};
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
// A new command of the kind, its fields absent and its blocks created, at the end of list.
Command* AddCommand(CommandList* list, CommandKind kind);
template <class Record>
Record* AddCommand(CommandList* list) {
  return As<Record>(AddCommand(list, Record::kKind));
}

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
