// The prepared form. Every expression node becomes a closure whose function was chosen once
// from the types the checker fixed and from the shape of its operands (a variable read in
// place, a constant as an immediate, or another closure), so a run tests no types and chases
// no references. Numbers, booleans and text buffers are handed back as return values; the
// result slots of operator nodes are not written (the dump never shows them), except the
// text of a concatenation, which is built in its own slot. Blocks become arrays of command
// records; a loop break returns up the chain of blocks to its loop instead of setting a flag
// that every command would have to test.
#include "interp/prepared.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interp/interp.h"
#include "model/arena.h"
#include "platform/console.h"
#include "platform/fatal.h"

namespace {

// ---- Closures -------------------------------------------------------------------------

enum ArgKind { akVar = 0, akImm = 1, akNode = 2 };

struct NumNode;
struct BoolNode;
struct TxtNode;
using NumFn = double (*)(const NumNode*);
using BoolFn = std::uint8_t (*)(const BoolNode*);
using TxtFn = const std::uint8_t* (*)(const TxtNode*);

union NumArg {
  const double* var;
  double imm;
  const NumNode* node;
};
union BoolArg {
  const std::uint8_t* var;
  std::uint8_t imm;
  const BoolNode* node;
};
// A text is its length-prefixed buffer.
union TxtArg {
  const std::uint8_t* var;
  const TxtNode* node;
};

struct NumNode {
  NumFn fn;
  NumArg l, r;
};
struct BoolNode {
  BoolFn fn;
  union {
    NumArg num;
    BoolArg b;
    TxtArg txt;
  } l, r;
};
struct TxtNode {
  TxtFn fn;
  TxtArg l, r;
  std::uint8_t* buf;  // the concatenation's result slot, capacity 255
};

template <int K>
[[gnu::always_inline]] inline double Num(const NumArg& a) {
  if constexpr (K == akVar) return *a.var;
  else if constexpr (K == akImm) return a.imm;
  else return a.node->fn(a.node);
}
template <int K>
[[gnu::always_inline]] inline std::uint8_t Bool(const BoolArg& a) {
  if constexpr (K == akVar) return *a.var;
  else if constexpr (K == akImm) return a.imm;
  else return a.node->fn(a.node);
}
template <int K>
[[gnu::always_inline]] inline const std::uint8_t* Txt(const TxtArg& a) {
  if constexpr (K == akVar) return a.var;
  else return a.node->fn(a.node);
}

// A result that left the double range although both operands were inside it stops the run.
[[gnu::cold, gnu::noinline]] void OverflowUnlessInfinite(double a, double b) {
  if (std::isfinite(a) && std::isfinite(b)) FatalRuntime(reFloatOverflow);
}
[[gnu::cold, gnu::noinline, noreturn]] void DivisionByZero() { FatalRuntime(reDivisionByZero); }

[[gnu::always_inline]] inline double Checked(double r, double a, double b) {
  if (std::isinf(r)) [[unlikely]] OverflowUnlessInfinite(a, b);
  return r;
}

struct OpAdd {
  static double Apply(double a, double b) { return Checked(a + b, a, b); }
};
struct OpSub {
  static double Apply(double a, double b) { return Checked(a - b, a, b); }
};
struct OpMul {
  static double Apply(double a, double b) { return Checked(a * b, a, b); }
};
struct OpDiv {
  static double Apply(double a, double b) {
    if (b == 0.0) [[unlikely]] DivisionByZero();
    return Checked(a / b, a, b);
  }
};

template <int L>
double NumLeaf(const NumNode* n) {
  return Num<L>(n->l);
}
template <class Op, int L, int R>
double NumBinary(const NumNode* n) {
  const double a = Num<L>(n->l);
  const double b = Num<R>(n->r);
  return Op::Apply(a, b);
}
template <int L>
double NumNegate(const NumNode* n) {
  return -Num<L>(n->l);
}

// Comparisons: of numbers exactly, of texts in unsigned byte order with the shorter text
// less when it is a prefix of the longer.
struct CmpEq {
  static bool Num(double a, double b) { return a == b; }
  static bool Holds(int c) { return c == 0; }
};
struct CmpNe {
  static bool Num(double a, double b) { return a != b; }
  static bool Holds(int c) { return c != 0; }
};
struct CmpLt {
  static bool Num(double a, double b) { return a < b; }
  static bool Holds(int c) { return c < 0; }
};
struct CmpGt {
  static bool Num(double a, double b) { return a > b; }
  static bool Holds(int c) { return c > 0; }
};
struct CmpLe {
  static bool Num(double a, double b) { return a <= b; }
  static bool Holds(int c) { return c <= 0; }
};
struct CmpGe {
  static bool Num(double a, double b) { return a >= b; }
  static bool Holds(int c) { return c >= 0; }
};

inline int CompareText(const std::uint8_t* a, const std::uint8_t* b) {
  const std::size_t na = a[0], nb = b[0];
  const int c = std::memcmp(a + 1, b + 1, na < nb ? na : nb);
  if (c != 0) return c;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

template <int L>
std::uint8_t BoolLeaf(const BoolNode* n) {
  return Bool<L>(n->l.b);
}
template <class Cmp, int L, int R>
std::uint8_t CompareNum(const BoolNode* n) {
  const double a = Num<L>(n->l.num);
  const double b = Num<R>(n->r.num);
  return Cmp::Num(a, b) ? 1 : 0;
}
template <class Cmp, int L, int R>
std::uint8_t CompareTxt(const BoolNode* n) {
  const std::uint8_t* a = Txt<L>(n->l.txt);
  const std::uint8_t* b = Txt<R>(n->r.txt);
  return Cmp::Holds(CompareText(a, b)) ? 1 : 0;
}
template <bool Equal, int L, int R>
std::uint8_t CompareBool(const BoolNode* n) {
  const std::uint8_t a = Bool<L>(n->l.b);
  const std::uint8_t b = Bool<R>(n->r.b);
  return (a == b) == Equal ? 1 : 0;
}
// Both operands of the logical kinds are always evaluated.
template <int L, int R>
std::uint8_t LogicAnd(const BoolNode* n) {
  const std::uint8_t a = Bool<L>(n->l.b);
  const std::uint8_t b = Bool<R>(n->r.b);
  return static_cast<std::uint8_t>((a != 0) & (b != 0));
}
template <int L, int R>
std::uint8_t LogicOr(const BoolNode* n) {
  const std::uint8_t a = Bool<L>(n->l.b);
  const std::uint8_t b = Bool<R>(n->r.b);
  return static_cast<std::uint8_t>((a != 0) | (b != 0));
}
template <int L, int R>
std::uint8_t LogicXor(const BoolNode* n) {
  const std::uint8_t a = Bool<L>(n->l.b);
  const std::uint8_t b = Bool<R>(n->r.b);
  return static_cast<std::uint8_t>(a ^ b);
}
template <int L>
std::uint8_t LogicNot(const BoolNode* n) {
  return Bool<L>(n->l.b) == 0 ? 1 : 0;
}

template <int L>
const std::uint8_t* TxtLeaf(const TxtNode* n) {
  return Txt<L>(n->l);
}
// The joined text cut to 255 characters. Neither operand is this node's own slot, so the
// join is built there directly.
template <int L, int R>
const std::uint8_t* Concat(const TxtNode* n) {
  const std::uint8_t* a = Txt<L>(n->l);
  const std::uint8_t* b = Txt<R>(n->r);
  const std::size_t na = a[0];
  std::size_t nb = b[0];
  if (nb > 255 - na) nb = 255 - na;
  std::uint8_t* out = n->buf;
  std::memcpy(out + 1, a + 1, na);
  std::memcpy(out + 1 + na, b + 1, nb);
  out[0] = static_cast<std::uint8_t>(na + nb);
  return out;
}

// Function tables indexed by operand kinds.
#define ALG_NUM_TABLE(Op)                                                                  \
  {{&NumBinary<Op, 0, 0>, &NumBinary<Op, 0, 1>, &NumBinary<Op, 0, 2>},                    \
   {&NumBinary<Op, 1, 0>, &NumBinary<Op, 1, 1>, &NumBinary<Op, 1, 2>},                    \
   {&NumBinary<Op, 2, 0>, &NumBinary<Op, 2, 1>, &NumBinary<Op, 2, 2>}}
constexpr NumFn kNumBinary[4][3][3] = {ALG_NUM_TABLE(OpAdd), ALG_NUM_TABLE(OpSub),
                                       ALG_NUM_TABLE(OpMul), ALG_NUM_TABLE(OpDiv)};
#undef ALG_NUM_TABLE

#define ALG_CMP_TABLE(F, Cmp)                                                              \
  {{&F<Cmp, 0, 0>, &F<Cmp, 0, 1>, &F<Cmp, 0, 2>},                                          \
   {&F<Cmp, 1, 0>, &F<Cmp, 1, 1>, &F<Cmp, 1, 2>},                                          \
   {&F<Cmp, 2, 0>, &F<Cmp, 2, 1>, &F<Cmp, 2, 2>}}
constexpr BoolFn kCompareNum[6][3][3] = {
    ALG_CMP_TABLE(CompareNum, CmpEq), ALG_CMP_TABLE(CompareNum, CmpNe),
    ALG_CMP_TABLE(CompareNum, CmpLt), ALG_CMP_TABLE(CompareNum, CmpGt),
    ALG_CMP_TABLE(CompareNum, CmpLe), ALG_CMP_TABLE(CompareNum, CmpGe)};
#undef ALG_CMP_TABLE

// Texts have no immediates: a constant text is read from its holder like a variable.
#define ALG_TXT_TABLE(Cmp)                                                                 \
  {{&CompareTxt<Cmp, 0, 0>, nullptr, &CompareTxt<Cmp, 0, 2>},                              \
   {nullptr, nullptr, nullptr},                                                            \
   {&CompareTxt<Cmp, 2, 0>, nullptr, &CompareTxt<Cmp, 2, 2>}}
constexpr BoolFn kCompareTxt[6][3][3] = {ALG_TXT_TABLE(CmpEq), ALG_TXT_TABLE(CmpNe),
                                         ALG_TXT_TABLE(CmpLt), ALG_TXT_TABLE(CmpGt),
                                         ALG_TXT_TABLE(CmpLe), ALG_TXT_TABLE(CmpGe)};
#undef ALG_TXT_TABLE

#define ALG_BOOL_TABLE(F)                                                                  \
  {{&F<0, 0>, &F<0, 1>, &F<0, 2>}, {&F<1, 0>, &F<1, 1>, &F<1, 2>}, {&F<2, 0>, &F<2, 1>, &F<2, 2>}}
template <int L, int R>
std::uint8_t BoolEq(const BoolNode* n) {
  return CompareBool<true, L, R>(n);
}
template <int L, int R>
std::uint8_t BoolNe(const BoolNode* n) {
  return CompareBool<false, L, R>(n);
}
// ekEq, ekNe, ekOr, ekAnd, ekXor.
constexpr BoolFn kBoolBinary[5][3][3] = {ALG_BOOL_TABLE(BoolEq), ALG_BOOL_TABLE(BoolNe),
                                         ALG_BOOL_TABLE(LogicOr), ALG_BOOL_TABLE(LogicAnd),
                                         ALG_BOOL_TABLE(LogicXor)};
#undef ALG_BOOL_TABLE

constexpr TxtFn kConcat[3][3] = {{&Concat<0, 0>, nullptr, &Concat<0, 2>},
                                 {nullptr, nullptr, nullptr},
                                 {&Concat<2, 0>, nullptr, &Concat<2, 2>}};

// A step of an accumulated assignment X <- ((X op1 E1) op2 E2) ...: the value of the left
// side comes in a register, the right side is evaluated here.
// The steps run inline, without calls, so that X stays in a register for the whole loop:
// a right operand that is a variable, a constant, or one operator over two of those is
// evaluated in place; any other right operand is a closure call.
enum AccOperand : std::uint8_t { aoVar, aoImm, aoNode, aoLeafOp };
struct AccStep {
  std::uint8_t op;       // 0..3: ekAdd..ekDiv
  AccOperand kind;
  std::uint8_t inner_op;  // aoLeafOp: the operator of the right operand
  std::uint8_t lk, rk;    // aoLeafOp: akVar or akImm for each of its operands
  NumArg r;               // aoVar, aoImm, aoNode
  NumArg l2, r2;          // aoLeafOp
};

[[gnu::always_inline]] inline double Leaf(std::uint8_t kind, const NumArg& a) {
  return kind == akVar ? *a.var : a.imm;
}

[[gnu::always_inline]] inline double ApplyOp(std::uint8_t op, double a, double b) {
  switch (op) {
    case 0: return OpAdd::Apply(a, b);
    case 1: return OpSub::Apply(a, b);
    case 2: return OpMul::Apply(a, b);
    default: return OpDiv::Apply(a, b);
  }
}

[[gnu::always_inline]] inline double AccumulateStep(const AccStep& s, double x) {
  double b;
  switch (s.kind) {
    case aoVar: b = *s.r.var; break;
    case aoImm: b = s.r.imm; break;
    case aoLeafOp: {
      const double l = Leaf(s.lk, s.l2);
      const double r = Leaf(s.rk, s.r2);
      b = ApplyOp(s.inner_op, l, r);
      break;
    }
    default: b = s.r.node->fn(s.r.node); break;
  }
  return ApplyOp(s.op, x, b);
}

// ---- Commands -------------------------------------------------------------------------

enum PKind : std::uint8_t {
  pkNop,
  pkNum,     // number assignment
  pkText,    // text assignment
  pkAppend,  // X <- X + text: the text appended in place
  pkBool,    // boolean assignment
  pkIf,
  pkWhile,
  pkRepeat,
  pkLoop,  // a repeat loop without exit condition
  pkFor,
  pkBreak,
  pkRead,
  pkWrite,
};

struct PCmd;
bool RunBlock(const struct PBlock& block);
// A block is prepared the first time it runs, so that the parts of a program that never run
// cost neither time nor memory. One whose tree holds a shape the type rules never let through
// is left to the walker.
enum BlockState : std::uint8_t { bsLater, bsPrepared, bsWalked };
struct PBlock {
  mutable const PCmd* cmds = nullptr;
  std::uint32_t count = 0;
  mutable BlockState state = bsLater;
  Routine* src = nullptr;
};
void Materialize(const PBlock& b);

enum ItemKind : std::uint8_t { ikNone, ikNum, ikText, ikBool };
struct PItem {
  ItemKind kind = ikNone;
  bool mayStop = false;  // its evaluation can stop the run
  const NumNode* num = nullptr;
  const TxtNode* txt = nullptr;
  const BoolNode* cond = nullptr;
};

struct PFor {
  double* index;
  const NumNode* initial;
  const NumNode* final_value;  // null when the final value is read from final_var
  const NumNode* step;         // null when the step is read from step_var
  const double* final_var;
  const double* step_var;
  PBlock body;
  // A body that is one assignment X <- X op E ... (X not the index) runs with X and the
  // index in registers; both are stored after every pass, before anything else reads them.
  double* acc = nullptr;
  const AccStep* steps = nullptr;
  std::uint32_t step_count = 0;
};

using CmdFn = bool (*)(const PCmd&);

struct PCmd {
  CmdFn run = nullptr;  // set from kind and the fused operation once the block is prepared
  PKind kind = pkNop;
  // A number assignment whose source is an arithmetic node, or a conditional or while loop
  // whose condition compares numbers, runs that node inside the command: fop is the node's
  // operation (0.. for ekAdd.. or ekEq..), fl and fr the kinds of its operands.
  std::int8_t fop = -1;
  std::uint8_t fl = 0, fr = 0;
  double* num_dest = nullptr;
  ValueRecord* dest = nullptr;
  const NumNode* num = nullptr;
  const TxtNode* txt = nullptr;
  const BoolNode* cond = nullptr;
  PBlock a, b;  // body; or then and else branches
  const PFor* loop = nullptr;
  VarList* items = nullptr;
  const PItem* out = nullptr;
  std::uint32_t out_count = 0;
  Command* src = nullptr;                 // pkWhile: its command, translated when it first runs
  const struct FlatCode* code = nullptr;  // pkWhile: the loop as flat code, once translated
};

}  // namespace

struct PreparedProgram {
  PBlock root;
};

namespace {

// ---- Translation ----------------------------------------------------------------------

bool Unprepared = false;

ValueRecord* Resolve(ValueRecord* v) {
  while (v->VarType == vtReference) v = v->Target;
  return v;
}

// Constant holders are the only nameless leaves, and nothing writes them.
bool IsConstant(const ValueRecord* v) { return v->NameView().empty(); }

// The type of a node's value as its parent reads it.
VarType TypeOf(const Expression* e) {
  return e->Kind == ekValue ? Resolve(e->Value)->VarType : e->Value->VarType;
}

const NumNode* PrepareNum(Expression* e, bool top);
const BoolNode* PrepareBool(Expression* e, bool top);
const TxtNode* PrepareTxt(Expression* e, bool top);

int NumOperand(Expression* e, NumArg& arg) {
  if (e->Kind == ekValue) {
    ValueRecord* v = Resolve(e->Value);
    if (v->VarType != vtReal) Unprepared = true;
    if (IsConstant(v)) {
      arg.imm = v->RealValue;
      return akImm;
    }
    arg.var = &v->RealValue;
    return akVar;
  }
  arg.node = PrepareNum(e, false);
  return akNode;
}

int BoolOperand(Expression* e, BoolArg& arg) {
  if (e->Kind == ekValue) {
    ValueRecord* v = Resolve(e->Value);
    if (v->VarType != vtBoolean) Unprepared = true;
    if (IsConstant(v)) {
      arg.imm = v->BoolValue;
      return akImm;
    }
    arg.var = &v->BoolValue;
    return akVar;
  }
  arg.node = PrepareBool(e, false);
  return akNode;
}

int TxtOperand(Expression* e, TxtArg& arg) {
  if (e->Kind == ekValue) {
    ValueRecord* v = Resolve(e->Value);
    if (v->VarType != vtString) Unprepared = true;
    arg.var = v->Text;
    return akVar;
  }
  arg.node = PrepareTxt(e, false);
  return akNode;
}

// The kind of operand that NumOperand makes of e.
int ArgKindOf(const Expression* e) {
  if (e->Kind != ekValue) return akNode;
  return IsConstant(Resolve(e->Value)) ? akImm : akVar;
}

// A condition that compares two numbers can run inside its command.
void FuseCondition(const Expression* e, PCmd& p) {
  if (e->Kind >= ekEq && e->Kind <= ekGe && TypeOf(e->Left) == vtReal && TypeOf(e->Right) == vtReal) {
    p.fop = static_cast<std::int8_t>(e->Kind - ekEq);
    p.fl = static_cast<std::uint8_t>(ArgKindOf(e->Left));
    p.fr = static_cast<std::uint8_t>(ArgKindOf(e->Right));
  }
}

// A leaf at the top of a command is read from its Value as it stands, an operand after
// following references: the walker does the same.
ValueRecord* Leaf(Expression* e, bool top) { return top ? e->Value : Resolve(e->Value); }

const NumNode* PrepareNum(Expression* e, bool top) {
  NumNode* n = ArenaNew<NumNode>();
  if (e->Kind == ekValue) {
    ValueRecord* v = Leaf(e, top);
    if (v->VarType != vtReal) Unprepared = true;
    if (IsConstant(v)) {
      n->l.imm = v->RealValue;
      n->fn = &NumLeaf<akImm>;
    } else {
      n->l.var = &v->RealValue;
      n->fn = &NumLeaf<akVar>;
    }
    return n;
  }
  if (e->Value->VarType != vtReal) Unprepared = true;
  switch (e->Kind) {
    case ekAdd:
    case ekSub:
    case ekMul:
    case ekDiv: {
      const int l = NumOperand(e->Left, n->l);
      const int r = NumOperand(e->Right, n->r);
      n->fn = kNumBinary[e->Kind - ekAdd][l][r];
      break;
    }
    case ekNeg: {
      const int l = NumOperand(e->Left, n->l);
      n->fn = l == akVar ? &NumNegate<akVar> : l == akImm ? &NumNegate<akImm> : &NumNegate<akNode>;
      break;
    }
    default:
      Unprepared = true;
      n->fn = &NumLeaf<akImm>;
      break;
  }
  return n;
}

const BoolNode* PrepareBool(Expression* e, bool top) {
  BoolNode* n = ArenaNew<BoolNode>();
  if (e->Kind == ekValue) {
    ValueRecord* v = Leaf(e, top);
    if (v->VarType != vtBoolean) Unprepared = true;
    if (IsConstant(v)) {
      n->l.b.imm = v->BoolValue;
      n->fn = &BoolLeaf<akImm>;
    } else {
      n->l.b.var = &v->BoolValue;
      n->fn = &BoolLeaf<akVar>;
    }
    return n;
  }
  if (e->Value->VarType != vtBoolean) Unprepared = true;
  switch (e->Kind) {
    case ekEq:
    case ekNe:
    case ekLt:
    case ekGt:
    case ekLe:
    case ekGe: {
      const VarType lt = TypeOf(e->Left);
      if (TypeOf(e->Right) != lt) Unprepared = true;
      const int k = e->Kind - ekEq;
      if (lt == vtReal) {
        const int l = NumOperand(e->Left, n->l.num);
        const int r = NumOperand(e->Right, n->r.num);
        n->fn = kCompareNum[k][l][r];
      } else if (lt == vtString) {
        const int l = TxtOperand(e->Left, n->l.txt);
        const int r = TxtOperand(e->Right, n->r.txt);
        n->fn = kCompareTxt[k][l][r];
      } else if (lt == vtBoolean && (e->Kind == ekEq || e->Kind == ekNe)) {
        const int l = BoolOperand(e->Left, n->l.b);
        const int r = BoolOperand(e->Right, n->r.b);
        n->fn = kBoolBinary[k][l][r];
      } else {
        Unprepared = true;
      }
      break;
    }
    case ekOr:
    case ekAnd:
    case ekXor: {
      const int l = BoolOperand(e->Left, n->l.b);
      const int r = BoolOperand(e->Right, n->r.b);
      n->fn = kBoolBinary[e->Kind == ekOr ? 2 : e->Kind == ekAnd ? 3 : 4][l][r];
      break;
    }
    case ekNot: {
      const int l = BoolOperand(e->Left, n->l.b);
      n->fn = l == akVar ? &LogicNot<akVar> : l == akImm ? &LogicNot<akImm> : &LogicNot<akNode>;
      break;
    }
    default:
      Unprepared = true;
      break;
  }
  if (n->fn == nullptr) {
    Unprepared = true;
    n->fn = &BoolLeaf<akImm>;
  }
  return n;
}

const TxtNode* PrepareTxt(Expression* e, bool top) {
  TxtNode* n = ArenaNew<TxtNode>();
  if (e->Kind == ekValue) {
    ValueRecord* v = Leaf(e, top);
    if (v->VarType != vtString) Unprepared = true;
    n->l.var = v->Text;
    n->fn = &TxtLeaf<akVar>;
    return n;
  }
  if (e->Kind != ekAdd || e->Value->VarType != vtString || e->Value->TextCapacity != 255) {
    Unprepared = true;
    n->l.var = e->Value->VarType == vtString ? OwnText(e->Value) : e->Value->Text;
    n->fn = &TxtLeaf<akVar>;
    return n;
  }
  n->buf = OwnText(e->Value);
  const int l = TxtOperand(e->Left, n->l);
  const int r = TxtOperand(e->Right, n->r);
  n->fn = kConcat[l][r];
  return n;
}

// Whether evaluating e can stop the run (division by zero, overflow).
bool MayStop(const Expression* e) {
  // Iterative over the left spine: deep trees lean left.
  for (; e != nullptr && e->Kind != ekValue; e = e->Left) {
    if (e->Kind >= ekAdd && e->Kind <= ekDiv && e->Value->VarType == vtReal) return true;
    if (e->Right != nullptr && MayStop(e->Right)) return true;
  }
  return false;
}

PBlock PrepareBlock(Routine* block);

void PrepareWrite(Command* c, PCmd& p) {
  std::uint32_t count = 0;
  for (Variable* item = c->Items->First; item != nullptr; item = item->Next) ++count;
  PItem* items = static_cast<PItem*>(ArenaAllocate(sizeof(PItem) * (count == 0 ? 1 : count), alignof(PItem)));
  std::uint32_t i = 0;
  for (Variable* item = c->Items->First; item != nullptr; item = item->Next, ++i) {
    PItem* it = new (&items[i]) PItem();
    Expression* e = nullptr;
    VarType type;
    if (item->VarType == vtExpression) {
      e = item->Expr;
      type = TypeOf(e);
      it->mayStop = MayStop(e);
    } else {
      type = Resolve(item)->VarType;
    }
    // A plain item is written like an operand: references followed.
    Expression leaf;
    if (e == nullptr) {
      leaf.Value = Resolve(item);
      e = &leaf;
    }
    switch (type) {
      case vtReal:
        it->kind = ikNum;
        it->num = PrepareNum(e, false);
        break;
      case vtString:
        it->kind = ikText;
        it->txt = PrepareTxt(e, false);
        break;
      case vtBoolean:
        it->kind = ikBool;
        it->cond = PrepareBool(e, false);
        break;
      default:  // a file is written as nothing; an operator of such a type never passes the checker
        if (e->Kind != ekValue) Unprepared = true;
        break;
    }
  }
  p.kind = pkWrite;
  p.out = items;
  p.out_count = count;
}

void PrepareAssign(Command* c, PCmd& p) {
  ValueRecord* d = c->Destination;
  Expression* s = c->Source;
  const VarType st = s->Value->VarType;  // the walker reads the source's Value as it stands
  switch (d->VarType) {
    case vtReal:
      if (st != vtReal) Unprepared = true;
      p.kind = pkNum;
      p.num_dest = &d->RealValue;
      p.num = PrepareNum(s, true);
      if (s->Kind >= ekAdd && s->Kind <= ekDiv) {
        p.fop = static_cast<std::int8_t>(s->Kind - ekAdd);
        p.fl = static_cast<std::uint8_t>(ArgKindOf(s->Left));
        p.fr = static_cast<std::uint8_t>(ArgKindOf(s->Right));
      }
      break;
    case vtString:
      if (st != vtString) Unprepared = true;
      p.dest = d;
      // X <- X + T with X as the left operand: T is appended in place.
      if (s->Kind == ekAdd && s->Value->VarType == vtString && s->Left->Kind == ekValue &&
          Resolve(s->Left->Value) == d && s->Value->TextCapacity == 255) {
        p.kind = pkAppend;
        p.txt = PrepareTxt(s->Right, false);
      } else {
        p.kind = pkText;
        p.txt = PrepareTxt(s, true);
      }
      break;
    case vtBoolean:
      if (st != vtBoolean) Unprepared = true;
      p.kind = pkBool;
      p.dest = d;
      p.cond = PrepareBool(s, true);
      break;
    default:
      p.kind = pkNop;  // nothing is copied; the source has no effects
      break;
  }
}

// Recognises a counted loop's body X <- X op1 E1 op2 E2 ... (operators on the left spine,
// X as its leftmost leaf, X not the index) and prepares its steps from the innermost out.
void PrepareAccumulation(Command* c, PFor& f) {
  if (f.body.count != 1) return;
  Materialize(f.body);
  if (f.body.state != bsPrepared || f.body.cmds[0].kind != pkNum) return;
  Routine* body = c->Blocks->First;
  Command* assign = body->Commands->First;
  ValueRecord* x = assign->Destination;
  if (&x->RealValue == f.index) return;
  std::uint32_t n = 0;
  Expression* e = assign->Source;
  for (; e->Kind >= ekAdd && e->Kind <= ekDiv && e->Value->VarType == vtReal; e = e->Left) ++n;
  if (n == 0 || e->Kind != ekValue || Resolve(e->Value) != x) return;
  AccStep* steps = static_cast<AccStep*>(ArenaAllocate(sizeof(AccStep) * n, alignof(AccStep)));
  std::uint32_t i = n;
  for (e = assign->Source; i > 0; e = e->Left) {
    AccStep* st = new (&steps[--i]) AccStep();
    st->op = static_cast<std::uint8_t>(e->Kind - ekAdd);
    Expression* r = e->Right;
    if (r->Kind >= ekAdd && r->Kind <= ekDiv && r->Value->VarType == vtReal && r->Left->Kind == ekValue &&
        r->Right->Kind == ekValue) {
      st->kind = aoLeafOp;
      st->inner_op = static_cast<std::uint8_t>(r->Kind - ekAdd);
      st->lk = static_cast<std::uint8_t>(NumOperand(r->Left, st->l2));
      st->rk = static_cast<std::uint8_t>(NumOperand(r->Right, st->r2));
    } else {
      const int k = NumOperand(r, st->r);
      st->kind = k == akVar ? aoVar : k == akImm ? aoImm : aoNode;
    }
  }
  f.acc = &x->RealValue;
  f.steps = steps;
  f.step_count = n;
}

void PrepareFor(Command* c, PCmd& p) {
  ValueRecord* index = c->IndexVar;
  if (index->VarType != vtReal) {
    p.kind = pkNop;  // never write a number over text storage
    return;
  }
  PFor* f = ArenaNew<PFor>();
  f->index = &index->RealValue;
  f->initial = PrepareNum(c->InitialValue, true);
  // A plain final value or step is read from its variable at every test and increment.
  if (c->FinalValue->Kind == ekValue) {
    f->final_value = nullptr;
    f->final_var = &c->FinalValue->Value->RealValue;
  } else {
    f->final_value = PrepareNum(c->FinalValue, true);
    f->final_var = nullptr;
  }
  if (c->Step->Kind == ekValue) {
    f->step = nullptr;
    f->step_var = &c->Step->Value->RealValue;
  } else {
    f->step = PrepareNum(c->Step, true);
    f->step_var = nullptr;
  }
  f->body = PrepareBlock(c->Blocks->First);
  PrepareAccumulation(c, *f);
  p.kind = pkFor;
  p.loop = f;
}

void PrepareCommand(Command* c, PCmd& p) {
  switch (c->Kind) {
    case ckRead:
      p.kind = pkRead;
      p.items = c->Items;
      break;
    case ckWrite:
      PrepareWrite(c, p);
      break;
    case ckAssign:
      PrepareAssign(c, p);
      break;
    case ckIf:
      p.kind = pkIf;
      p.cond = PrepareBool(c->Condition, true);
      FuseCondition(c->Condition, p);
      p.a = PrepareBlock(c->ThenBlock);
      p.b = PrepareBlock(c->ElseBlock);
      break;
    case ckFor:
      PrepareFor(c, p);
      break;
    case ckWhile:
      p.kind = pkWhile;
      p.src = c;
      p.cond = PrepareBool(c->Condition, true);
      FuseCondition(c->Condition, p);
      p.a = PrepareBlock(c->Blocks->First);
      break;
    case ckRepeat:
      p.kind = c->Condition != nullptr ? pkRepeat : pkLoop;
      if (c->Condition != nullptr) p.cond = PrepareBool(c->Condition, true);
      p.a = PrepareBlock(c->Blocks->First);
      break;
    case ckBreak:
      p.kind = pkBreak;
      break;
    default:
      p.kind = pkNop;
      break;
  }
}

CmdFn CommandFunction(const PCmd& p);

std::size_t WalkedBlocks = 0;

PBlock PrepareBlock(Routine* block) {
  PBlock b;
  b.src = block;
  if (block == nullptr) {  // the tree always has one; there is nothing to run
    b.state = bsPrepared;
    return b;
  }
  for (Command* c = block->Commands->First; c != nullptr; c = c->Next) ++b.count;
  return b;
}

// Prepares the commands of a block (their own blocks wait until they run).
void Materialize(const PBlock& b) {
  const bool outer = Unprepared;
  Unprepared = false;
  PCmd* cmds = static_cast<PCmd*>(ArenaAllocate(sizeof(PCmd) * (b.count == 0 ? 1 : b.count), alignof(PCmd)));
  std::uint32_t i = 0;
  for (Command* c = b.src->Commands->First; c != nullptr; c = c->Next, ++i) {
    PCmd* p = new (&cmds[i]) PCmd();
    PrepareCommand(c, *p);
    p->run = CommandFunction(*p);
  }
  b.cmds = cmds;
  b.state = Unprepared ? bsWalked : bsPrepared;
  if (Unprepared) ++WalkedBlocks;
  Unprepared = outer;
}

// ---- Running --------------------------------------------------------------------------

inline double Stepped(double index, double step) {
  const double next = index + step;
  if (std::isinf(next)) [[unlikely]] OverflowUnlessInfinite(index, step);
  return next;
}

// One written line is collected here and handed to the console in one piece, before any
// item whose evaluation may stop the run, so that what was written before a stop is the same.
struct LineBuffer {
  char text[1024];
  std::size_t len = 0;
  void Drain() {
    if (len != 0) ConsoleWrite(std::string_view(text, len));
    len = 0;
  }
  void Add(std::string_view s) {
    if (s.size() > sizeof text - len) {
      Drain();
      if (s.size() > sizeof text) {
        ConsoleWrite(s);
        return;
      }
    }
    std::memcpy(text + len, s.data(), s.size());
    len += s.size();
  }
};

void RunWrite(const PCmd& c) {
  LineBuffer line;
  for (const PItem* it = c.out, *end = c.out + c.out_count; it != end; ++it) {
    if (it->mayStop) line.Drain();
    switch (it->kind) {
      case ikNum: {
        const double x = it->num->fn(it->num);
        if (sizeof line.text - line.len < kNumberTextMax) line.Drain();
        line.len += FormatNumberTo(line.text + line.len, x);
        break;
      }
      case ikText: {
        const std::uint8_t* t = it->txt->fn(it->txt);
        line.Add(std::string_view(reinterpret_cast<const char*>(t + 1), t[0]));
        break;
      }
      case ikBool:
        line.Add(it->cond->fn(it->cond) != 0 ? std::string_view("TRUE") : std::string_view("FALSE"));
        break;
      case ikNone:
        break;
    }
  }
  line.Add("\n");
  line.Drain();
}

inline void StoreText(ValueRecord* d, const std::uint8_t* t) {
  std::size_t n = t[0];
  if (n > d->TextCapacity) n = d->TextCapacity;
  std::memmove(d->Text + 1, t + 1, n);
  d->Text[0] = static_cast<std::uint8_t>(n);
}

// X <- X + T: the first 255 characters of the join, cut to X's capacity, are X's text
// followed by as much of T as fits.
inline void AppendText(ValueRecord* d, const std::uint8_t* t) {
  std::uint8_t* x = d->Text;
  const std::size_t nx = x[0];
  std::size_t room = d->TextCapacity - nx;
  std::size_t n = t[0];
  if (n > room) n = room;
  std::memmove(x + 1 + nx, t + 1, n);
  x[0] = static_cast<std::uint8_t>(nx + n);
}

inline bool RunBranch(const PBlock& block);

inline double Accumulated(const PFor& f, double x) {
  for (const AccStep *s = f.steps, *end = f.steps + f.step_count; s != end; ++s) x = AccumulateStep(*s, x);
  return x;
}

// The counted loop over one accumulated assignment. The body reads X and the index from
// memory, which holds their register values: both are stored in every pass.
void RunAccumulatedFor(const PFor& f, const double* fv, const double* sv) {
  double* const index = f.index;
  double* const acc = f.acc;
  double i = *index;
  double x = *acc;
  if (*fv >= i) {
    while (!(*fv < i)) {
#if defined(ALG_FUZZ)
      if (StepBudget >= 0 && --StepBudget < 0) FatalRuntime(esStepBudget);
#endif
      x = Accumulated(f, x);
      *acc = x;
      i = Stepped(i, std::fabs(*sv));
      *index = i;
    }
  } else {
    while (!(*fv > i)) {
#if defined(ALG_FUZZ)
      if (StepBudget >= 0 && --StepBudget < 0) FatalRuntime(esStepBudget);
#endif
      x = Accumulated(f, x);
      *acc = x;
      i = Stepped(i, -std::fabs(*sv));
      *index = i;
    }
  }
}

void RunFor(const PFor& f) {
  const double initial = f.initial->fn(f.initial);
  const double final_value = f.final_value != nullptr ? f.final_value->fn(f.final_value) : 0.0;
  const double step = f.step != nullptr ? f.step->fn(f.step) : 0.0;
  const double* const fv = f.final_value != nullptr ? &final_value : f.final_var;
  const double* const sv = f.step != nullptr ? &step : f.step_var;
  double* const index = f.index;
  *index = initial;
  if (f.steps != nullptr) {
    RunAccumulatedFor(f, fv, sv);
    return;
  }
  if (*fv >= *index) {
    while (!(*fv < *index)) {
      const bool broke = RunBranch(f.body);
      *index = Stepped(*index, std::fabs(*sv));
      if (broke) [[unlikely]] {
        BreakFlag = false;
        break;
      }
    }
  } else {
    while (!(*fv > *index)) {
      const bool broke = RunBranch(f.body);
      *index = Stepped(*index, -std::fabs(*sv));
      if (broke) [[unlikely]] {
        BreakFlag = false;
        break;
      }
    }
  }
}

// Runs the commands of a block; true when a loop break left it. The break also sets
// BreakFlag, as the walker does, and the loop that it ends clears it: the flag is then the
// same as the walker's at every stop, though no command tests it.
bool RunBlock(const PBlock& block) {
  if (block.state != bsPrepared) [[unlikely]] {
    if (block.state == bsLater) Materialize(block);
    if (block.state == bsWalked) {
      ExecBlock(block.src);  // the walker keeps BreakFlag as this form does
      return BreakFlag;
    }
  }
#if defined(ALG_FUZZ)
  if (StepBudget >= 0 && --StepBudget < 0) FatalRuntime(esStepBudget);
#endif
  for (const PCmd* c = block.cmds, *end = block.cmds + block.count; c != end; ++c)
    if (c->run(*c)) [[unlikely]] return true;
  return false;
}

// A branch or a body; an empty one has nothing to run (fuzzing builds count it as a step).
inline bool RunBranch(const PBlock& block) {
#if !defined(ALG_FUZZ)
  if (block.count == 0) return false;
  if (block.count == 1 && block.state == bsPrepared) return block.cmds->run(*block.cmds);
#endif
  return RunBlock(block);
}

bool CmdNop(const PCmd&) { return false; }
bool CmdNum(const PCmd& c) {
  *c.num_dest = c.num->fn(c.num);
  return false;
}
template <class Op, int L, int R>
bool CmdNumFused(const PCmd& c) {
  *c.num_dest = NumBinary<Op, L, R>(c.num);
  return false;
}
bool CmdText(const PCmd& c) {
  StoreText(c.dest, c.txt->fn(c.txt));
  return false;
}
bool CmdAppend(const PCmd& c) {
  AppendText(c.dest, c.txt->fn(c.txt));
  return false;
}
bool CmdBool(const PCmd& c) {
  c.dest->BoolValue = c.cond->fn(c.cond);
  return false;
}

bool CmdIf(const PCmd& c) { return RunBranch(c.cond->fn(c.cond) != 0 ? c.a : c.b); }
template <class Cmp, int L, int R>
bool CmdIfFused(const PCmd& c) {
  return RunBranch(CompareNum<Cmp, L, R>(c.cond) != 0 ? c.a : c.b);
}

// After a break the condition is still evaluated once, as the loop's test follows every
// pass of the body.
template <class Cond>
[[gnu::always_inline]] inline bool While(const PCmd& c, Cond cond) {
  std::uint8_t go = cond();
  while (go != 0) {
    const bool broke = RunBranch(c.a);
    go = cond();
    if (broke) [[unlikely]] {
      BreakFlag = false;
      break;
    }
  }
  return false;
}
bool CmdWhile(const PCmd& c) {
  return While(c, [&c] { return c.cond->fn(c.cond); });
}
template <class Cmp, int L, int R>
bool CmdWhileFused(const PCmd& c) {
  return While(c, [&c] { return CompareNum<Cmp, L, R>(c.cond); });
}

bool CmdRepeat(const PCmd& c) {
  for (;;) {
    const bool broke = RunBranch(c.a);
    if ((c.cond->fn(c.cond) != 0) | broke) {
      BreakFlag = false;
      return false;
    }
  }
}
bool CmdLoop(const PCmd& c) {
  while (!RunBranch(c.a)) {
  }
  BreakFlag = false;
  return false;
}
bool CmdFor(const PCmd& c) {
  RunFor(*c.loop);
  return false;
}
bool CmdBreak(const PCmd&) {
  BreakFlag = true;
  return true;
}
bool CmdRead(const PCmd& c) {
  ReadItems(c.items);
  return false;
}
bool CmdWrite(const PCmd& c) {
  RunWrite(c);
  return false;
}

// ---- Flat code for while loops ----------------------------------------------------------
//
// A while loop, with every conditional, assignment and nested while loop in its body, is
// translated into one array of instructions over operand addresses: a variable is read in
// place, a constant from its holder, an intermediate result from a slot of the loop's own
// (the language has no recursion, so one set of slots per loop is enough). A condition that
// compares numbers is a compare-and-branch; other conditions are computed as bytes, both
// operands of E and OU always, and end in one branch. A loop break is a jump. Any other
// command (reading, writing, texts, counted and repeat loops) runs as its prepared command.
// Dispatch is by computed goto: each instruction ends in its own indirect jump, which the
// processor predicts far better than one shared jump or call.

enum FlatOp : std::uint8_t {
  foAdd, foSub, foMul, foDiv, foNeg, foMov,
  foLt, foGt, foLe, foGe, foEq, foNe,                // byte result of a number comparison
  foBoolEq, foBoolNe, foAnd, foOr, foXor, foNot, foBoolMov,
  foBoolCall,                                          // byte result of a prepared closure
  foJump, foJumpIfZero, foJumpIfNonZero,
  foJumpUnlessLt, foJumpUnlessGt, foJumpUnlessLe, foJumpUnlessGe, foJumpUnlessEq, foJumpUnlessNe,
  foJumpIfLt, foJumpIfGt, foJumpIfLe, foJumpIfGe, foJumpIfEq, foJumpIfNe,
  foJumpUnlessOr, foJumpIfOr, foJumpUnlessAnd, foJumpIfAnd,  // on two bytes
  foCommand,     // a prepared command; a loop break out of it jumps to target
  foBreak,       // sets BreakFlag and jumps to its loop's break path
  foClearBreak,
  foBudget,      // fuzzing builds only: a block entered
  foEnd,
};

// An instruction holds the address of its operation's code, so that dispatch is one
// indirect jump through the instruction itself.
struct FlatIns {
  const void* label = nullptr;
  union {
    std::uint32_t target;  // a jump's destination: its index while the code is built
    const FlatIns* to;
  };
  union {
    double* d;
    std::uint8_t* bd;
    const PCmd* cmd;
  };
  union {
    const double* a;
    const std::uint8_t* ba;
    const BoolNode* node;
  };
  union {
    const double* b;
    const std::uint8_t* bb;
  };
  FlatIns() : to(nullptr), d(nullptr), a(nullptr), b(nullptr) {}
};

constexpr std::uint32_t kFlatSlots = 64;  // an expression deeper than this is left as closures

struct FlatCode {
  FlatIns* ins = nullptr;
  double num[kFlatSlots + 2] = {};
  std::uint8_t flag[kFlatSlots + 2] = {};
};

struct FlatLoop {
  std::vector<std::uint32_t> breaks;  // instructions to point at the loop's break path
};

class FlatBuilder {
 public:
  explicit FlatBuilder(FlatCode* code) : code_(code) {}

  // The test comes first and again after the body, which jumps back while it holds; the
  // break path is placed before the loop, out of the way.
  void While(Command* c) {
    Expression* cond = c->Condition;
    const std::uint32_t skip = Here();
    Emit(foJump);
    // After a break the condition is still evaluated once, as the test follows every pass.
    const std::uint32_t break_path = Here();
    Bool(cond, true, 0);
    Emit(foClearBreak);
    const std::uint32_t break_exit = Here();
    Emit(foJump);
    ins_[skip].target = Here();
    const std::uint32_t exit_jump = CondJump(cond, false);
    const std::uint32_t body = Here();
    FlatLoop loop;
    Block(c->Blocks->First, &loop);
    ins_[CondJump(cond, true)].target = body;
    for (std::uint32_t i : loop.breaks) ins_[i].target = break_path;
    ins_[exit_jump].target = Here();
    ins_[break_exit].target = Here();
  }

  void Block(Routine* block, FlatLoop* loop) {
#if defined(ALG_FUZZ)
    Emit(foBudget);
#endif
    if (block == nullptr) return;
    // Blocks nested deeper than this are left to the closures, which prepare one block at a
    // time: the translation is recursive.
    if (++depth_ > kFlatNesting) Unprepared = true;
    for (Command* c = block->Commands->First; c != nullptr && !Unprepared; c = c->Next) Command_(c, loop);
    --depth_;
  }

  FlatIns* Finish(const void* const* labels) {
    Emit(foEnd);
    FlatIns* out = static_cast<FlatIns*>(ArenaAllocate(sizeof(FlatIns) * ins_.size(), alignof(FlatIns)));
    for (std::size_t i = 0; i < ins_.size(); ++i) {
      FlatIns* n = new (&out[i]) FlatIns(ins_[i]);
      n->label = labels[ops_[i]];
      n->to = out + ins_[i].target;
    }
    return out;
  }

 private:
  std::uint32_t Here() const { return static_cast<std::uint32_t>(ins_.size()); }
  FlatIns& Emit(FlatOp op) {
    ins_.emplace_back();
    ops_.push_back(op);
    return ins_.back();
  }

  void Command_(Command* c, FlatLoop* loop) {
    switch (c->Kind) {
      case ckAssign:
        if (Assign(c)) return;
        break;
      case ckIf: {
        const std::uint32_t to_else = CondJump(c->Condition, false);
        Block(c->ThenBlock, loop);
        const std::uint32_t to_end = Here();
        Emit(foJump);
        ins_[to_else].target = Here();
        Block(c->ElseBlock, loop);
        ins_[to_end].target = Here();
        return;
      }
      case ckWhile:
        While(c);
        return;
      case ckBreak:
        loop->breaks.push_back(Here());
        Emit(foBreak);
        return;
      default:
        break;
    }
    PCmd* p = ArenaNew<PCmd>();
    PrepareCommand(c, *p);
    p->run = CommandFunction(*p);
    loop->breaks.push_back(Here());
    Emit(foCommand).cmd = p;
  }

  // Number and boolean assignments run here; true when done.
  bool Assign(Command* c) {
    ValueRecord* d = c->Destination;
    Expression* s = c->Source;
    if (d->VarType == vtReal) {
      if (s->Value->VarType != vtReal) Unprepared = true;
      const std::uint32_t before = Here();
      const double* v = Num(s, true, 0);
      if (Here() > before && v == &code_->num[0] && ins_.back().d == &code_->num[0]) {
        ins_.back().d = &d->RealValue;  // the last operation writes the variable itself
      } else {
        FlatIns& m = Emit(foMov);
        m.d = &d->RealValue;
        m.a = v;
      }
      return true;
    }
    if (d->VarType == vtBoolean) {
      if (s->Value->VarType != vtBoolean) Unprepared = true;
      const std::uint32_t before = Here();
      const std::uint8_t* v = Bool(s, true, 0);
      if (Here() > before && v == &code_->flag[0] && ins_.back().bd == &code_->flag[0] &&
          ops_.back() != foBoolCall) {
        ins_.back().bd = &d->BoolValue;
      } else {
        FlatIns& m = Emit(foBoolMov);
        m.bd = &d->BoolValue;
        m.ba = v;
      }
      return true;
    }
    return false;
  }

  static bool NumberComparison(const Expression* e) {
    return e->Kind >= ekEq && e->Kind <= ekGe && TypeOf(e->Left) == vtReal && TypeOf(e->Right) == vtReal;
  }
  static FlatOp CompareOp(ExprKind k, FlatOp base) {
    switch (k) {
      case ekLt: return static_cast<FlatOp>(base + 0);
      case ekGt: return static_cast<FlatOp>(base + 1);
      case ekLe: return static_cast<FlatOp>(base + 2);
      case ekGe: return static_cast<FlatOp>(base + 3);
      case ekEq: return static_cast<FlatOp>(base + 4);
      default: return static_cast<FlatOp>(base + 5);
    }
  }

  // Emits a jump taken when the condition is as given; returns its index.
  std::uint32_t CondJump(Expression* e, bool when) {
    if (NumberComparison(e)) {
      if (e->Value->VarType != vtBoolean) Unprepared = true;
      const double* a = Num(e->Left, false, 0);
      const double* b = Num(e->Right, false, 1);
      const std::uint32_t at = Here();
      FlatIns& j = Emit(CompareOp(e->Kind, when ? foJumpIfLt : foJumpUnlessLt));
      j.a = a;
      j.b = b;
      return at;
    }
    if ((e->Kind == ekOr || e->Kind == ekAnd) && e->Value->VarType == vtBoolean && e->Depth <= kFlatSlots) {
      const std::uint8_t* a = Bool(e->Left, false, 0);
      const std::uint8_t* b = Bool(e->Right, false, 1);
      const std::uint32_t at = Here();
      FlatIns& j = Emit(e->Kind == ekOr ? (when ? foJumpIfOr : foJumpUnlessOr) : (when ? foJumpIfAnd : foJumpUnlessAnd));
      j.ba = a;
      j.bb = b;
      return at;
    }
    const std::uint8_t* v = Bool(e, true, 0);
    const std::uint32_t at = Here();
    Emit(when ? foJumpIfNonZero : foJumpIfZero).ba = v;
    return at;
  }

  const double* Num(Expression* e, bool top, std::uint32_t slot) {
    if (e->Kind == ekValue) {
      ValueRecord* v = Leaf(e, top);
      if (v->VarType != vtReal) Unprepared = true;
      return &v->RealValue;  // a constant's holder is never written
    }
    if (e->Value->VarType != vtReal || e->Depth + slot > kFlatSlots) {
      Unprepared = true;
      return &code_->num[slot];
    }
    double* out = &code_->num[slot];
    switch (e->Kind) {
      case ekAdd:
      case ekSub:
      case ekMul:
      case ekDiv: {
        const double* a = Num(e->Left, false, slot);
        const double* b = Num(e->Right, false, slot + 1);
        FlatIns& i = Emit(static_cast<FlatOp>(foAdd + (e->Kind - ekAdd)));
        i.d = out;
        i.a = a;
        i.b = b;
        break;
      }
      case ekNeg: {
        const double* a = Num(e->Left, false, slot);
        FlatIns& i = Emit(foNeg);
        i.d = out;
        i.a = a;
        break;
      }
      default:
        Unprepared = true;
        break;
    }
    return out;
  }

  const std::uint8_t* Bool(Expression* e, bool top, std::uint32_t slot) {
    if (e->Kind == ekValue) {
      ValueRecord* v = Leaf(e, top);
      if (v->VarType != vtBoolean) Unprepared = true;
      return &v->BoolValue;
    }
    std::uint8_t* out = &code_->flag[slot];
    if (e->Value->VarType != vtBoolean || e->Depth + slot > kFlatSlots) {
      Unprepared = true;
      return out;
    }
    switch (e->Kind) {
      case ekEq:
      case ekNe:
      case ekLt:
      case ekGt:
      case ekLe:
      case ekGe: {
        const VarType lt = TypeOf(e->Left);
        if (TypeOf(e->Right) != lt) Unprepared = true;
        if (lt == vtReal) {
          const double* a = Num(e->Left, false, slot);
          const double* b = Num(e->Right, false, slot + 1);
          FlatIns& i = Emit(CompareOp(e->Kind, foLt));
          i.bd = out;
          i.a = a;
          i.b = b;
        } else if (lt == vtBoolean && (e->Kind == ekEq || e->Kind == ekNe)) {
          const std::uint8_t* a = Bool(e->Left, false, slot);
          const std::uint8_t* b = Bool(e->Right, false, slot + 1);
          FlatIns& i = Emit(e->Kind == ekEq ? foBoolEq : foBoolNe);
          i.bd = out;
          i.ba = a;
          i.bb = b;
        } else {  // texts: the prepared closure (PrepareBool tells the shapes it cannot run)
          FlatIns& i = Emit(foBoolCall);
          i.bd = out;
          i.node = PrepareBool(e, false);
        }
        break;
      }
      case ekOr:
      case ekAnd:
      case ekXor: {
        const std::uint8_t* a = Bool(e->Left, false, slot);
        const std::uint8_t* b = Bool(e->Right, false, slot + 1);
        FlatIns& i = Emit(e->Kind == ekOr ? foOr : e->Kind == ekAnd ? foAnd : foXor);
        i.bd = out;
        i.ba = a;
        i.bb = b;
        break;
      }
      case ekNot: {
        Expression* x = e->Left;
        if ((x->Kind == ekEq || x->Kind == ekNe) && NumberComparison(x)) {
          // NAO (A = B) is A <> B, and NAO (A <> B) is A = B, also for values that compare unordered.
          if (x->Value->VarType != vtBoolean) Unprepared = true;
          const double* a = Num(x->Left, false, slot);
          const double* b = Num(x->Right, false, slot + 1);
          FlatIns& i = Emit(x->Kind == ekEq ? foNe : foEq);
          i.bd = out;
          i.a = a;
          i.b = b;
          break;
        }
        const std::uint8_t* a = Bool(e->Left, false, slot);
        FlatIns& i = Emit(foNot);
        i.bd = out;
        i.ba = a;
        break;
      }
      default:
        Unprepared = true;
        break;
    }
    return out;
  }

  static constexpr int kFlatNesting = 64;
  FlatCode* code_;
  int depth_ = 0;
  std::vector<FlatIns> ins_;
  std::vector<FlatOp> ops_;
};

const void* const* RunFlat(const FlatCode* code);

// The loop as flat code, or null when some part of it is a shape left to the closures.
const FlatCode* TranslateWhile(Command* c) {
  const bool outer = Unprepared;
  Unprepared = false;
  FlatCode* code = ArenaNew<FlatCode>();
  FlatBuilder builder(code);
  builder.While(c);
  const bool ok = !Unprepared;
  if (ok) code->ins = builder.Finish(RunFlat(nullptr));
  Unprepared = outer;
  return ok ? code : nullptr;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"  // labels as values
// Runs the code; given none, returns the address of each operation's code.
const void* const* RunFlat(const FlatCode* code) {
  static const void* const kLabel[] = {
      &&add, &&sub, &&mul, &&div, &&neg, &&mov,
      &&lt, &&gt, &&le, &&ge, &&eq, &&ne,
      &&bool_eq, &&bool_ne, &&and_, &&or_, &&xor_, &&not_, &&bool_mov, &&bool_call,
      &&jump, &&jump_if_zero, &&jump_if_nonzero,
      &&jump_unless_lt, &&jump_unless_gt, &&jump_unless_le, &&jump_unless_ge, &&jump_unless_eq,
      &&jump_unless_ne,
      &&jump_if_lt, &&jump_if_gt, &&jump_if_le, &&jump_if_ge, &&jump_if_eq, &&jump_if_ne,
      &&jump_unless_or, &&jump_if_or, &&jump_unless_and, &&jump_if_and,
      &&command, &&break_, &&clear_break, &&budget, &&end};
  static_assert(sizeof kLabel / sizeof kLabel[0] == foEnd + 1);
  if (code == nullptr) return kLabel;
  const FlatIns* ip = code->ins;
#define ALG_NEXT goto* (++ip)->label
#define ALG_JUMP          \
  do {                    \
    ip = ip->to;          \
    goto* ip->label;      \
  } while (0)
  goto* ip->label;
add : { const double a = *ip->a, b = *ip->b; *ip->d = OpAdd::Apply(a, b); ALG_NEXT; }
sub : { const double a = *ip->a, b = *ip->b; *ip->d = OpSub::Apply(a, b); ALG_NEXT; }
mul : { const double a = *ip->a, b = *ip->b; *ip->d = OpMul::Apply(a, b); ALG_NEXT; }
div : { const double a = *ip->a, b = *ip->b; *ip->d = OpDiv::Apply(a, b); ALG_NEXT; }
neg : *ip->d = -*ip->a; ALG_NEXT;
mov : *ip->d = *ip->a; ALG_NEXT;
lt : *ip->bd = *ip->a < *ip->b ? 1 : 0; ALG_NEXT;
gt : *ip->bd = *ip->a > *ip->b ? 1 : 0; ALG_NEXT;
le : *ip->bd = *ip->a <= *ip->b ? 1 : 0; ALG_NEXT;
ge : *ip->bd = *ip->a >= *ip->b ? 1 : 0; ALG_NEXT;
eq : *ip->bd = *ip->a == *ip->b ? 1 : 0; ALG_NEXT;
ne : *ip->bd = *ip->a != *ip->b ? 1 : 0; ALG_NEXT;
bool_eq : *ip->bd = *ip->ba == *ip->bb ? 1 : 0; ALG_NEXT;
bool_ne : *ip->bd = *ip->ba != *ip->bb ? 1 : 0; ALG_NEXT;
and_ : *ip->bd = static_cast<std::uint8_t>((*ip->ba != 0) & (*ip->bb != 0)); ALG_NEXT;
or_ : *ip->bd = static_cast<std::uint8_t>((*ip->ba != 0) | (*ip->bb != 0)); ALG_NEXT;
xor_ : *ip->bd = static_cast<std::uint8_t>(*ip->ba ^ *ip->bb); ALG_NEXT;
not_ : *ip->bd = *ip->ba == 0 ? 1 : 0; ALG_NEXT;
bool_mov : *ip->bd = *ip->ba; ALG_NEXT;
bool_call : *ip->bd = ip->node->fn(ip->node); ALG_NEXT;
jump : ALG_JUMP;
jump_if_zero : if (*ip->ba == 0) ALG_JUMP; ALG_NEXT;
jump_unless_lt : if (!(*ip->a < *ip->b)) ALG_JUMP; ALG_NEXT;
jump_unless_gt : if (!(*ip->a > *ip->b)) ALG_JUMP; ALG_NEXT;
jump_unless_le : if (!(*ip->a <= *ip->b)) ALG_JUMP; ALG_NEXT;
jump_unless_ge : if (!(*ip->a >= *ip->b)) ALG_JUMP; ALG_NEXT;
jump_unless_eq : if (!(*ip->a == *ip->b)) ALG_JUMP; ALG_NEXT;
jump_unless_ne : if (!(*ip->a != *ip->b)) ALG_JUMP; ALG_NEXT;
jump_if_nonzero : if (*ip->ba != 0) ALG_JUMP; ALG_NEXT;
jump_if_lt : if (*ip->a < *ip->b) ALG_JUMP; ALG_NEXT;
jump_if_gt : if (*ip->a > *ip->b) ALG_JUMP; ALG_NEXT;
jump_if_le : if (*ip->a <= *ip->b) ALG_JUMP; ALG_NEXT;
jump_if_ge : if (*ip->a >= *ip->b) ALG_JUMP; ALG_NEXT;
jump_if_eq : if (*ip->a == *ip->b) ALG_JUMP; ALG_NEXT;
jump_if_ne : if (*ip->a != *ip->b) ALG_JUMP; ALG_NEXT;
jump_unless_or : if (((*ip->ba != 0) | (*ip->bb != 0)) == 0) ALG_JUMP; ALG_NEXT;
jump_if_or : if (((*ip->ba != 0) | (*ip->bb != 0)) != 0) ALG_JUMP; ALG_NEXT;
jump_unless_and : if (((*ip->ba != 0) & (*ip->bb != 0)) == 0) ALG_JUMP; ALG_NEXT;
jump_if_and : if (((*ip->ba != 0) & (*ip->bb != 0)) != 0) ALG_JUMP; ALG_NEXT;
command : if (ip->cmd->run(*ip->cmd)) [[unlikely]] ALG_JUMP; ALG_NEXT;
break_ : BreakFlag = true; ALG_JUMP;
clear_break : BreakFlag = false; ALG_NEXT;
budget :
#if defined(ALG_FUZZ)
  if (StepBudget >= 0 && --StepBudget < 0) FatalRuntime(esStepBudget);
#endif
  ALG_NEXT;
end : return nullptr;
#undef ALG_NEXT
#undef ALG_JUMP
}
#pragma GCC diagnostic pop

bool CmdFlat(const PCmd& c) {
  RunFlat(c.code);
  return false;
}
bool CmdWhileFirst(const PCmd& c);

#define ALG_3X3(F, X)                                                                      \
  {{&F<X, 0, 0>, &F<X, 0, 1>, &F<X, 0, 2>},                                                \
   {&F<X, 1, 0>, &F<X, 1, 1>, &F<X, 1, 2>},                                                \
   {&F<X, 2, 0>, &F<X, 2, 1>, &F<X, 2, 2>}}
constexpr CmdFn kCmdNumFused[4][3][3] = {ALG_3X3(CmdNumFused, OpAdd), ALG_3X3(CmdNumFused, OpSub),
                                         ALG_3X3(CmdNumFused, OpMul), ALG_3X3(CmdNumFused, OpDiv)};
constexpr CmdFn kCmdIfFused[6][3][3] = {ALG_3X3(CmdIfFused, CmpEq), ALG_3X3(CmdIfFused, CmpNe),
                                        ALG_3X3(CmdIfFused, CmpLt), ALG_3X3(CmdIfFused, CmpGt),
                                        ALG_3X3(CmdIfFused, CmpLe), ALG_3X3(CmdIfFused, CmpGe)};
constexpr CmdFn kCmdWhileFused[6][3][3] = {
    ALG_3X3(CmdWhileFused, CmpEq), ALG_3X3(CmdWhileFused, CmpNe), ALG_3X3(CmdWhileFused, CmpLt),
    ALG_3X3(CmdWhileFused, CmpGt), ALG_3X3(CmdWhileFused, CmpLe), ALG_3X3(CmdWhileFused, CmpGe)};
#undef ALG_3X3

// A while loop is translated to flat code the first time it runs; one whose body holds a
// shape that only the closures run keeps them.
bool CmdWhileFirst(const PCmd& c) {
  PCmd& m = const_cast<PCmd&>(c);  // the command records live in the arena, writable
  m.code = TranslateWhile(m.src);
  if (m.code != nullptr) m.run = &CmdFlat;
  else m.run = m.fop >= 0 ? kCmdWhileFused[m.fop][m.fl][m.fr] : &CmdWhile;
  return m.run(m);
}

CmdFn CommandFunction(const PCmd& p) {
  switch (p.kind) {
    case pkNum: return p.fop >= 0 ? kCmdNumFused[p.fop][p.fl][p.fr] : &CmdNum;
    case pkText: return &CmdText;
    case pkAppend: return &CmdAppend;
    case pkBool: return &CmdBool;
    case pkIf: return p.fop >= 0 ? kCmdIfFused[p.fop][p.fl][p.fr] : &CmdIf;
    case pkWhile: return &CmdWhileFirst;
    case pkRepeat: return &CmdRepeat;
    case pkLoop: return &CmdLoop;
    case pkFor: return &CmdFor;
    case pkBreak: return &CmdBreak;
    case pkRead: return &CmdRead;
    case pkWrite: return &CmdWrite;
    case pkNop: return &CmdNop;
  }
  return &CmdNop;
}

}  // namespace

PreparedProgram* PrepareProgram(Routine* root) {
  Unprepared = false;
  WalkedBlocks = 0;
  PreparedProgram* p = ArenaNew<PreparedProgram>();
  p->root = PrepareBlock(root);
  return p;
}

std::size_t BlocksLeftToWalker() { return WalkedBlocks; }

void RunPrepared(const PreparedProgram* program) {
  BreakFlag = false;
  RunBlock(program->root);
}

void RunProgramFast(Routine* root) { RunPrepared(PrepareProgram(root)); }
