// Expression evaluation in place: every node writes its value into its own result slot,
// operands are read where they live. Also reference resolution and assignment.
#include <cmath>
#include <cstring>

#include "interp/arith.h"
#include "interp/interp.h"
#include "interp/walk.h"
#include "platform/fatal.h"

namespace {

inline ValueRecord* Resolve(ValueRecord* v) {
  while (v->VarType == vtReference) v = v->Target;
  return v;
}

// Evaluates an operand (a leaf needs nothing) and returns the variable that holds its value.
inline ValueRecord* Operand(Expression* x) {
  if (x->Kind != ekValue) EvalExpr(x);
  return Resolve(x->Value);
}

constexpr auto kStop = [](int status) { FatalRuntime(status); };

// The join is built in the result slot; the slot is never one of its own operands. Kept out
// of line: its buffer would otherwise enlarge every frame of the recursive EvalExpr.
[[gnu::noinline]] void Concatenate(ValueRecord* result, const ValueRecord* l, const ValueRecord* r) {
  arith::Join(OwnText(result), result->TextCapacity, l->Text, r->Text);
}

// The truth of an ordering kind for a three-way comparison result.
inline bool Holds(ExprKind kind, int c) {
  switch (kind) {
    case ekEq: return c == 0;
    case ekNe: return c != 0;
    case ekLt: return c < 0;
    case ekGt: return c > 0;
    case ekLe: return c <= 0;
    default: return c >= 0;  // ekGe
  }
}

// Comparisons of texts and booleans; numbers are compared inline by EvalExpr.
[[gnu::noinline]] void CompareOther(ExprKind kind, ValueRecord* result, const ValueRecord* l, const ValueRecord* r) {
  bool b;
  if (l->VarType == vtString) {
    b = Holds(kind, arith::CompareText(l->Text, r->Text));
  } else if (l->VarType == vtBoolean && (kind == ekEq || kind == ekNe)) {
    b = (l->BoolValue == r->BoolValue) == (kind == ekEq);
  } else {
    return;
  }
  result->BoolValue = b ? 1 : 0;
}

}  // namespace

// One case per kind, each fetching its operands once. Arithmetic is decided by the result
// slot's type, comparisons and logic by the left operand's type.
void EvalExpr(Expression* e) {
  ValueRecord* const result = e->Value;
  switch (e->Kind) {
    case ekValue:
      return;
    case ekAdd: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (result->VarType == vtReal) {
        result->RealValue = arith::Add(l->RealValue, r->RealValue, kStop);
      } else if (result->VarType == vtString) {
        Concatenate(result, l, r);
      }
      return;
    }
    case ekSub: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (result->VarType == vtReal)
        result->RealValue = arith::Sub(l->RealValue, r->RealValue, kStop);
      return;
    }
    case ekMul: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (result->VarType == vtReal)
        result->RealValue = arith::Mul(l->RealValue, r->RealValue, kStop);
      return;
    }
    case ekDiv: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (result->VarType == vtReal) result->RealValue = arith::Div(l->RealValue, r->RealValue, kStop);
      return;
    }
    case ekNeg: {
      ValueRecord* const l = Operand(e->Left);
      if (result->VarType == vtReal) result->RealValue = arith::Neg(l->RealValue);
      return;
    }
    case ekNot: {
      ValueRecord* const l = Operand(e->Left);
      if (l->VarType == vtBoolean) result->BoolValue = l->BoolValue == 0 ? 1 : 0;
      return;
    }
#define ALG_COMPARISON(kind, op)                                          \
  case kind: {                                                            \
    ValueRecord* const l = Operand(e->Left);                                 \
    ValueRecord* const r = Operand(e->Right);                                \
    if (l->VarType == vtReal)                                             \
      result->BoolValue = l->RealValue op r->RealValue ? 1 : 0;           \
    else                                                                  \
      CompareOther(kind, result, l, r);                                   \
    return;                                                               \
  }
    ALG_COMPARISON(ekEq, ==)
    ALG_COMPARISON(ekNe, !=)
    ALG_COMPARISON(ekLt, <)
    ALG_COMPARISON(ekGt, >)
    ALG_COMPARISON(ekLe, <=)
    ALG_COMPARISON(ekGe, >=)
#undef ALG_COMPARISON
    case ekOr: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (l->VarType == vtBoolean) result->BoolValue = (l->BoolValue != 0 || r->BoolValue != 0) ? 1 : 0;
      return;
    }
    case ekAnd: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (l->VarType == vtBoolean) result->BoolValue = (l->BoolValue != 0 && r->BoolValue != 0) ? 1 : 0;
      return;
    }
    case ekXor: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (l->VarType == vtBoolean) result->BoolValue = static_cast<std::uint8_t>(l->BoolValue ^ r->BoolValue);
      return;
    }
  }
}

void AssignValue(ValueRecord* destination, ValueRecord* source) {
  switch (destination->VarType) {
    case vtReal:
      destination->RealValue = source->RealValue;
      break;
    case vtString:
      arith::Store(destination->Text, destination->TextCapacity, source->Text);
      break;
    case vtBoolean:
      destination->BoolValue = source->BoolValue;
      break;
    default:
      break;
  }
}
