// Commands and expressions rebuilt as source text, values as the console writes them.
#include "interp/source_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "interp/interp.h"

namespace {

// Turns the interpreter's commands, expressions and values back into text. CommandText writes a
// command's keywords itself and hands each expression to ExpressionText, which walks the tree
// under a budget that shrinks with depth and adds parentheses where the binding levels call for
// them. Values take one of two routes: ValueText gives the form the console shows, while
// ConstantText gives a form the source could hold, with quotes and escapes. VariablesRead walks
// the same trees to collect named records. Throughout, a record with an empty name counts as a
// constant. The functions share no mutable state.
const ValueRecord* Resolved(const ValueRecord* v) {
  while (v != nullptr && v->VarType == vtReference) v = v->Target;
  return v;
}

std::string_view TextOf(const ValueRecord* v) { return v->Text != nullptr ? v->TextView() : std::string_view(); }

// A text as a literal of the source: "" for a quote, and the backslash forms of the scanner
// for the backslash and the control characters (a line feed with its carriage return is \n).
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') out += "\"\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\b') out += "\\b";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') {
      out += "\\n";
      if (i + 1 < text.size() && text[i + 1] == '\r') ++i;
    } else if (static_cast<unsigned char>(c) < 32) {
      // The unsigned cast in the test keeps bytes from 128 up, which are negative where char is
      // signed, out of this branch. Both hex digits are always written, so a tab gives \x09.
      out += "\\x";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A constant as it could be written in the source, in plain decimals as the console writes
// numbers (10, 0.5, never 1e+01): the console's own text when it reads back as the same
// number, else the fewest decimals that do.
std::string ConstantText(const ValueRecord* v) {
  if (v->VarType == vtString) return Quoted(TextOf(v));
  if (v->VarType == vtReal) {
    const double x = v->RealValue;
    std::string text(FormatNumber(x).view());
    // Infinities and NaN leave here, since more decimals cannot help them and a NaN never equals
    // what it reads back as.
    if (!std::isfinite(x) || std::strtod(text.c_str(), nullptr) == x) return text;
    // Large enough at both extremes: the largest double has 309 digits before the point and reads
    // back at 8 decimals, and only numbers close to zero reach the high decimal counts.
    char buf[400];
    for (int decimals = 8; decimals <= 340; ++decimals) {
      std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
      if (std::strtod(buf, nullptr) == x) break;
    }
    text = buf;
    // The point stops the trimming of zeros, so 100.00000000 becomes 100 and 2.50000000 becomes
    // 2.5.
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return text;
  }
  return ValueText(v);
}

// Binding levels of the language, loosest first: + -, * /, prefix -, comparisons, OU, E,
// XOR, NAO; operands bind tightest.
int Level(const Expression* e) {
  switch (e->Kind) {
    case ekAdd: case ekSub: return 1;
    case ekMul: case ekDiv: return 2;
    case ekNeg: return 3;
    case ekEq: case ekNe: case ekLt: case ekGt: case ekLe: case ekGe: return 4;
    case ekOr: return 5;
    case ekAnd: return 6;
    case ekXor: return 7;
    case ekNot: return 8;
    default: return 9;
  }
}

const char* Operator(ExprKind k) {
  switch (k) {
    case ekAdd: return " + ";
    case ekSub: return " - ";
    case ekMul: return " * ";
    case ekDiv: return " / ";
    case ekEq: return " = ";
    case ekNe: return " <> ";
    case ekLt: return " < ";
    case ekGt: return " > ";
    case ekLe: return " <= ";
    case ekGe: return " >= ";
    case ekOr: return " OU ";
    case ekAnd: return " E ";
    case ekXor: return " XOR ";
    default: return " ? ";
  }
}

std::string ExprText(const Expression* e, std::size_t budget);

// The caller decides on parentheses, because the need depends on the parent's level and on which
// side the operand stands.
std::string Operand(const Expression* e, bool paren, std::size_t budget) {
  std::string s = ExprText(e, budget);
  return paren ? "(" + s + ")" : s;
}

// Each operand of a node gets half the node's budget; at none the rest is "...".
std::string ExprText(const Expression* e, std::size_t budget) {
  if (e == nullptr) return "?";
  // Halving takes 120 through 60, 30, 15, 7, 3 and 1 to 0, so a node seven levels below the root
  // is cut. A left-grouped sum of nine names a1 to a9 loses its innermost addition and prints as
  // "... + a3 + a4" and so on up to a9.
  if (budget == 0) return "...";
  const int level = Level(e);
  switch (e->Kind) {
    case ekValue:
      if (e->Value == nullptr) return "?";
      return !e->Value->NameView().empty() ? std::string(e->Value->NameView()) : ConstantText(e->Value);
    case ekNeg: {  // appended, not "-" + ...: the operator form trips a false -Wrestrict
      std::string s(1, '-');
      // Sums and products need parentheses under the minus, because -a + b would read as (-a) + b.
      return s.append(Operand(e->Left, Level(e->Left) <= 2, budget / 2));
    }
    case ekNot: {
      std::string s("NAO ");
      return s.append(Operand(e->Left, Level(e->Left) < 8, budget / 2));
    }
    default: {
      const int left = Level(e->Left), right = Level(e->Right);
      // Comparisons do not chain: a comparison under a comparison keeps its parentheses.
      std::string l = Operand(e->Left, left < level || (left == level && level == 4), budget / 2);
      // Equal levels group to the left, so a right operand of the same level keeps its
      // parentheses: a - (b - c) stays as it is, while (a - b) - c prints as a - b - c.
      // Comparisons bind tighter than arithmetic here, so the sum in a = (b + c) is wrapped too (1
      // <= 4).
      std::string r = Operand(e->Right, right <= level, budget / 2);
      return l + Operator(e->Kind) + r;
    }
  }
}

constexpr std::size_t kExprBudget = 120;

// Duplicates are found by record address, not by name, so two records that share a name are both
// kept.
void Add(const ValueRecord* v, std::vector<const ValueRecord*>& out) {
  if (v == nullptr || v->NameView().empty()) return;
  for (const ValueRecord* seen : out)
    if (seen == v) return;
  out.push_back(v);
}

}  // namespace

std::string ExpressionText(const Expression* e) { return ExprText(e, kExprBudget); }

static_assert(IsCommandField("Step") && IsCommandField("IndexVar"));

bool FieldWritten(std::string_view name, const Expression* e) {
  if (e == nullptr) return false;
  // The loop's step: the parser gives a loop written without PASSO the constant 1.
  if (name == "Step") {
    const ValueRecord* v = e->Value;
    return !(e->Kind == ekValue && v != nullptr && v->NameView().empty() && v->VarType == vtReal &&
             v->RealValue == 1.0);
  }
  return true;
}

namespace {

// The words the source writes before a field, where that is more than the blank after the
// command's word or the field before (PARA i DE a ATE b PASSO c; a <- b).
struct WordBefore {
  std::string_view field, before;
};
constexpr WordBefore kWordsBefore[] = {
    {"Source", " <- "}, {"InitialValue", " DE "}, {"FinalValue", " ATE "}, {"Step", " PASSO "},
};
static_assert(RowsNameFields(kWordsBefore), "a field of the table is no command's");

std::string_view Before(std::string_view field, const std::string& text) {
  if (const WordBefore* w = FieldRow(kWordsBefore, field); w != nullptr) return w->before;
  return text.empty() ? "" : " ";
}

std::string ItemText(const Variable* v) {
  return v->VarType == vtExpression ? ExpressionText(v->Expr) : std::string(v->Name.view());
}

}  // namespace

// The command's word, then its fields as the source writes them: a list item by item, a
// variable by its name, an expression as text; the blocks are not part of it.
std::string CommandText(const Command* c) {
  std::string s(CommandWord(c->Kind));
  // A repeat loop with an exit condition stands at its ATE_QUE, the closer that takes the
  // condition (the loop's line and its steps are its tests).
  if (c->Kind == ckRepeat && ConditionOf(c) != nullptr) s = "ATE_QUE";
  ForEachField(c, [&](std::string_view name, auto value) {
    using Field = decltype(value);
    if constexpr (std::is_same_v<Field, VarList*>) {
      if (value == nullptr) return;
      s += Before(name, s);
      for (const Variable* v = value->First; v != nullptr; v = v->Next) {
        s += ItemText(v);
        if (v->Next != nullptr) s += ", ";
      }
    } else if constexpr (std::is_same_v<Field, ValueRecord*>) {
      if (value == nullptr) return;
      s += Before(name, s);
      s += value->NameView();
    } else if constexpr (std::is_same_v<Field, Expression*>) {
      if (!FieldWritten(name, value)) return;
      s += Before(name, s);
      s += ExpressionText(value);
    }
  });
  // The header of SE ends in the word after its condition.
  if (c->Kind == ckIf) s += " ENTAO";
  return s;
}

std::string ValueText(const ValueRecord* v) {
  // References are followed first, so the switch sees the type of the final target; a chain that
  // ends in null gives an empty text.
  v = Resolved(v);
  if (v == nullptr) return {};
  switch (v->VarType) {
    case vtReal: {
      char text[kNumberTextMax];
      // The result of FormatNumberTo serves as the text's length, so no terminator is relied on.
      return std::string(text, FormatNumberTo(text, v->RealValue));
    }
    case vtBoolean: return v->BoolValue != 0 ? "TRUE" : "FALSE";
    case vtString: return std::string(TextOf(v));
    default: return {};
  }
}

const char* TypeName(const ValueRecord* v) {
  v = Resolved(v);
  if (v == nullptr) return "";
  switch (v->VarType) {
    case vtReal: return "numerico";
    case vtString: return "literal";
    case vtBoolean: return "logico";
    default: return "";
  }
}

// Appends to out without clearing it, so successive calls on one list also drop repeats between
// expressions.
void VariablesRead(const Expression* e, std::vector<const ValueRecord*>& out) {
  if (e == nullptr) return;
  if (e->Kind == ekValue) {
    Add(e->Value, out);
    return;
  }
  VariablesRead(e->Left, out);
  // The left side goes first to keep reading order, and the right side of the one-operand kinds is
  // never touched.
  if (e->Kind != ekNeg && e->Kind != ekNot) VariablesRead(e->Right, out);
}

std::vector<const ValueRecord*> VariablesRead(const Command* c) {
  std::vector<const ValueRecord*> out;
  ForEachField(c, [&](std::string_view name, auto value) {
    using Field = decltype(value);
    if constexpr (std::is_same_v<Field, VarList*>) {
      // A list of expressions (ESCREVA's) reads them; a list of references (LEIA's) stores.
      if (value == nullptr) return;
      for (const Variable* v = value->First; v != nullptr; v = v->Next)
        if (v->VarType == vtExpression) VariablesRead(v->Expr, out);
    } else if constexpr (std::is_same_v<Field, Expression*>) {
      VariablesRead(value, out);
    } else if constexpr (std::is_same_v<Field, ValueRecord*>) {
      // A variable the command stores (an assignment's destination) is not read, but for the
      // loop's index, which each pass steps.
      if (name == "IndexVar") Add(value, out);
    }
  });
  return out;
}
