// Expression evaluation in place: every node writes its value into its own result slot,
// operands are read where they live. Also reference resolution and assignment.
#include <cmath>
#include <cstring>

#include "interp/interp.h"
#include "platform/fatal.h"

namespace {

inline Variable* Resolve(Variable* v) {
  while (v->VarType == vtReference) v = v->Target;
  return v;
}

// Evaluates an operand (a leaf needs nothing) and returns the variable that holds its value.
inline Variable* Operand(Expression* x) {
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
[[gnu::noinline]] void Concatenate(Variable* result, const Variable* l, const Variable* r) {
  std::uint8_t buf[255];
  std::size_t nl = l->Str.Text[0];
  std::size_t nr = r->Str.Text[0];
  if (nr > 255 - nl) nr = 255 - nl;
  std::memcpy(buf, l->Str.Text + 1, nl);
  std::memcpy(buf + nl, r->Str.Text + 1, nr);
  std::size_t n = nl + nr;
  if (n > result->Str.Capacity) n = result->Str.Capacity;
  std::memcpy(result->Str.Text + 1, buf, n);
  result->Str.Text[0] = static_cast<std::uint8_t>(n);
}

// Text order: unsigned bytes over the shorter length, then the shorter text is less.
int CompareText(const Variable* l, const Variable* r) {
  std::size_t nl = l->Str.Text[0];
  std::size_t nr = r->Str.Text[0];
  int c = std::memcmp(l->Str.Text + 1, r->Str.Text + 1, nl < nr ? nl : nr);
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

void Compare(ExprKind kind, Variable* result, const Variable* l, const Variable* r) {
  bool b;
  switch (l->VarType) {
    case vtReal: {
      const double a = l->RealValue, c = r->RealValue;
      switch (kind) {
        case ekEq: b = a == c; break;
        case ekNe: b = a != c; break;
        case ekLt: b = a < c; break;
        case ekGt: b = a > c; break;
        case ekLe: b = a <= c; break;
        default: b = a >= c; break;  // ekGe
      }
      break;
    }
    case vtString:
      b = Holds(kind, CompareText(l, r));
      break;
    case vtBoolean:
      if (kind == ekEq) b = l->BoolValue == r->BoolValue;
      else if (kind == ekNe) b = l->BoolValue != r->BoolValue;
      else return;
      break;
    default:
      return;
  }
  result->BoolValue = b ? 1 : 0;
}

}  // namespace

Variable* ResolveVar(Variable* v) { return Resolve(v); }

void EvalExpr(Expression* e) {
  const ExprKind kind = e->Kind;
  if (kind == ekValue) return;
  Variable* const result = e->Value;
  Variable* const l = Operand(e->Left);
  if (kind == ekNeg) {
    if (result->VarType == vtReal) result->RealValue = -l->RealValue;
    return;
  }
  if (kind == ekNot) {
    if (l->VarType == vtBoolean) result->BoolValue = l->BoolValue == 0 ? 1 : 0;
    return;
  }
  Variable* const r = Operand(e->Right);
  switch (kind) {
    case ekAdd:
      if (result->VarType == vtReal) {
        result->RealValue = Checked(l->RealValue + r->RealValue, l->RealValue, r->RealValue);
      } else if (result->VarType == vtString) {
        Concatenate(result, l, r);
      }
      break;
    case ekSub:
      if (result->VarType == vtReal)
        result->RealValue = Checked(l->RealValue - r->RealValue, l->RealValue, r->RealValue);
      break;
    case ekMul:
      if (result->VarType == vtReal)
        result->RealValue = Checked(l->RealValue * r->RealValue, l->RealValue, r->RealValue);
      break;
    case ekDiv:
      if (result->VarType == vtReal) {
        if (r->RealValue == 0.0) [[unlikely]] FatalRuntime(reDivisionByZero);
        result->RealValue = Checked(l->RealValue / r->RealValue, l->RealValue, r->RealValue);
      }
      break;
    case ekEq:
    case ekNe:
    case ekLt:
    case ekGt:
    case ekLe:
    case ekGe:
      Compare(kind, result, l, r);
      break;
    case ekOr:
      if (l->VarType == vtBoolean) result->BoolValue = (l->BoolValue != 0 || r->BoolValue != 0) ? 1 : 0;
      break;
    case ekAnd:
      if (l->VarType == vtBoolean) result->BoolValue = (l->BoolValue != 0 && r->BoolValue != 0) ? 1 : 0;
      break;
    case ekXor:
      if (l->VarType == vtBoolean) result->BoolValue = static_cast<std::uint8_t>(l->BoolValue ^ r->BoolValue);
      break;
    default:
      break;
  }
}

void AssignValue(Variable* destination, Variable* source) {
  switch (destination->VarType) {
    case vtReal:
      destination->RealValue = source->RealValue;
      break;
    case vtString: {
      std::size_t n = source->Str.Text[0];
      if (n > destination->Str.Capacity) n = destination->Str.Capacity;
      std::memmove(destination->Str.Text + 1, source->Str.Text + 1, n);
      destination->Str.Text[0] = static_cast<std::uint8_t>(n);
      break;
    }
    case vtBoolean:
      destination->BoolValue = source->BoolValue;
      break;
    default:
      break;
  }
}
