// Expression evaluation in place: every node writes its value into its own result slot,
// operands are read where they live. Also reference resolution and assignment.
#include <cmath>
#include <cstring>

#include "interp/interp.h"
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

// A result that left the double range although both operands were inside it stops the run.
inline double Checked(double result, double a, double b) {
  if (std::isinf(result)) [[unlikely]] {
    if (std::isfinite(a) && std::isfinite(b)) FatalRuntime(reFloatOverflow);
  }
  return result;
}

// Joined text cut to 255 characters, then to the slot's capacity. The join goes through a
// local buffer, so a slot that is also an operand still reads its old text. Kept out of line:
// its buffer would otherwise enlarge every frame of the recursive EvalExpr.
[[gnu::noinline]] void Concatenate(ValueRecord* result, const ValueRecord* l, const ValueRecord* r) {
  std::uint8_t buf[255];
  std::size_t nl = l->Text[0];
  std::size_t nr = r->Text[0];
  if (nr > 255 - nl) nr = 255 - nl;
  std::memcpy(buf, l->Text + 1, nl);
  std::memcpy(buf + nl, r->Text + 1, nr);
  std::size_t n = nl + nr;
  if (n > result->TextCapacity) n = result->TextCapacity;
  std::uint8_t* out = OwnText(result);
  std::memcpy(out + 1, buf, n);
  out[0] = static_cast<std::uint8_t>(n);
}

// Text order: unsigned bytes over the shorter length, then the shorter text is less.
int CompareText(const ValueRecord* l, const ValueRecord* r) {
  std::size_t nl = l->Text[0];
  std::size_t nr = r->Text[0];
  int c = std::memcmp(l->Text + 1, r->Text + 1, nl < nr ? nl : nr);
  if (c != 0) return c;
  return nl < nr ? -1 : (nl > nr ? 1 : 0);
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
    b = Holds(kind, CompareText(l, r));
  } else if (l->VarType == vtBoolean && (kind == ekEq || kind == ekNe)) {
    b = (l->BoolValue == r->BoolValue) == (kind == ekEq);
  } else {
    return;
  }
  result->BoolValue = b ? 1 : 0;
}

}  // namespace

ValueRecord* ResolveVar(ValueRecord* v) { return Resolve(v); }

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
        result->RealValue = Checked(l->RealValue + r->RealValue, l->RealValue, r->RealValue);
      } else if (result->VarType == vtString) {
        Concatenate(result, l, r);
      }
      return;
    }
    case ekSub: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (result->VarType == vtReal)
        result->RealValue = Checked(l->RealValue - r->RealValue, l->RealValue, r->RealValue);
      return;
    }
    case ekMul: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (result->VarType == vtReal)
        result->RealValue = Checked(l->RealValue * r->RealValue, l->RealValue, r->RealValue);
      return;
    }
    case ekDiv: {
      ValueRecord* const l = Operand(e->Left);
      ValueRecord* const r = Operand(e->Right);
      if (result->VarType == vtReal) {
        if (r->RealValue == 0.0) [[unlikely]] FatalRuntime(reDivisionByZero);
        result->RealValue = Checked(l->RealValue / r->RealValue, l->RealValue, r->RealValue);
      }
      return;
    }
    case ekNeg: {
      ValueRecord* const l = Operand(e->Left);
      if (result->VarType == vtReal) result->RealValue = -l->RealValue;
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
    case vtString: {
      std::size_t n = source->Text[0];
      if (n > destination->TextCapacity) n = destination->TextCapacity;
      std::memmove(destination->Text + 1, source->Text + 1, n);
      destination->Text[0] = static_cast<std::uint8_t>(n);
      break;
    }
    case vtBoolean:
      destination->BoolValue = source->BoolValue;
      break;
    default:
      break;
  }
}
