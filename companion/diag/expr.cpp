// The expressions of a line, parsed and typed under the language's levels (those of the
// grammar, OperatorPrecedence) or the levels a learner expects, and written back.
#include "diag/analysis.h"
#include "parser/grammar.h"

namespace diag {
namespace {

constexpr int kComparisonLevel = 4;  // the comparisons, alike in both readings: two in a row are an error

// The language's level of an operator token; 0 for a token that is none.
int LanguageLevel(::Token code) {
  for (const PrecedenceLevel& level : OperatorPrecedence())
    for (::Token t : level.Operators)
      if (t == code) return level.Level;
  return 0;
}

// The usual reading's level of an operator.
int UsualLevel(std::string_view op) {
  if (op == "+" || op == "-") return 5;
  if (op == "*" || op == "/") return 6;
  if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") return kComparisonLevel;
  if (op == "OU" || op == "XOR") return 1;
  if (op == "E") return 2;
  return 0;
}

}  // namespace

int Expr::LevelAt(std::size_t k) const {
  const std::string op = OpAt(k);
  if (op.empty()) return 0;
  return prec_ == Prec::Language ? LanguageLevel(T(k).code) : UsualLevel(op);
}

// An operator node over `l` and `r` (-1 for a prefix operator), of the tokens [from, to), typed.
int Expr::AddOperator(const std::string& op, std::size_t tok, int l, int r, std::size_t from, std::size_t to) {
  Node n;
  n.op = op;
  n.tok = tok;
  n.l = l;
  n.r = r;
  n.from = from;
  n.to = to;
  const int i = Add(n);
  Type(i);
  return i;
}

int Expr::PrefixLevel(std::string_view op) const {
  if (op == "NEG") return prec_ == Prec::Language ? kPrefixMinusLevel : 7;
  return prec_ == Prec::Language ? kNaoLevel : 3;  // NAO
}

void Expr::Type(int i) {
  Node& n = nodes_[static_cast<std::size_t>(i)];
  if (n.op.empty()) return;
  char a = nodes_[static_cast<std::size_t>(n.l)].type;
  char b = n.r >= 0 ? nodes_[static_cast<std::size_t>(n.r)].type : a;
  if (a == '?' || b == '?') {
    n.type = '?';
    return;
  }
  auto fail = [&](Issue::Kind k) {
    if (issue_.kind == Issue::None) issue_ = {k, i};
    n.type = '?';
  };
  if (n.r >= 0 && a != b) return fail(Issue::Mismatch);
  const std::string& o = n.op;
  if (o == "+") {
    if (a == 'n' || a == 't') n.type = a;
    else fail(Issue::Invalid);
  } else if (o == "-" || o == "*" || o == "/" || o == "NEG") {
    if (a == 'n') n.type = 'n';
    else fail(Issue::Invalid);
  } else if (o == "=" || o == "<>") {
    if (a != 'f') n.type = 'l';
    else fail(Issue::Invalid);
  } else if (o == "<" || o == ">" || o == "<=" || o == ">=") {
    if (a == 'n' || a == 't') n.type = 'l';
    else fail(Issue::Invalid);
  } else {
    if (a == 'l') n.type = 'l';
    else fail(Issue::Invalid);
  }
}
int Expr::ParsePrefix() {
  if (pos_ >= end_) {
    ok_ = false;
    return -1;
  }
  const Token& t = T(pos_);
  const std::size_t start = pos_;
  if (t.kind == Tk::Sym && t.text == "(") {
    ++pos_;
    int inner = ParseLevel(0);
    if (inner < 0 || pos_ >= end_ || T(pos_).text != ")") {
      ok_ = false;
      return -1;
    }
    ++pos_;
    nodes_[static_cast<std::size_t>(inner)].paren = true;
    nodes_[static_cast<std::size_t>(inner)].from = start;
    nodes_[static_cast<std::size_t>(inner)].to = pos_;
    return inner;
  }
  if ((t.kind == Tk::Sym && t.text == "-") || (t.kind == Tk::Word && t.keyword && t.up == "NAO")) {
    std::string op = t.kind == Tk::Sym ? "NEG" : "NAO";
    ++pos_;
    int operand = ParseLevel(PrefixLevel(op));
    if (operand < 0) return -1;
    return AddOperator(op, start, operand, -1, start, pos_);
  }
  if (t.kind == Tk::Int || t.kind == Tk::Real || t.kind == Tk::Str || (t.kind == Tk::Word && !t.keyword)) {
    Node n;
    n.tok = pos_;
    n.from = pos_;
    n.to = pos_ + 1;
    n.type = LeafType(t);
    ++pos_;
    return Add(n);
  }
  ok_ = false;
  return -1;
}
int Expr::ParseLevel(int min) {
  int left = ParsePrefix();
  if (left < 0) return -1;
  for (;;) {
    std::string op = OpAt(pos_);
    int lvl = LevelAt(pos_);
    if (lvl == 0 || lvl <= min) break;
    const std::size_t op_tok = pos_;
    ++pos_;
    int right = ParseLevel(lvl);
    if (right < 0) return -1;
    left = AddOperator(op, op_tok, left, right, nodes_[static_cast<std::size_t>(left)].from,
                       nodes_[static_cast<std::size_t>(right)].to);
    if (lvl == kComparisonLevel && LevelAt(pos_) == kComparisonLevel) {
      if (issue_.kind == Issue::None) issue_ = {Issue::Chain, left};
      chain_tok_ = pos_;
      ok_ = false;
      return left;
    }
  }
  return left;
}

// Writes the tree back with the parentheses this language needs for the grouping it has.
std::string Expr::Render(int i, int parent_level, bool right) const {
  const Node& n = At(i);
  std::string out;
  int own = 0;
  if (n.op.empty()) {
    out = T(n.tok).text;
  } else if (n.r < 0) {
    // Under the language's levels: what a prefix operator takes as its operand.
    const int lvl = n.op == "NEG" ? kPrefixMinusLevel : kNaoLevel;
    std::string operand = Render(n.l, lvl, true);
    out = (n.op == "NEG" ? "-" : "NAO ") + operand;
    own = lvl;
  } else {
    const int lvl = LanguageLevel(T(n.tok).code);
    out = Render(n.l, lvl, false) + " " + T(n.tok).text + " " + Render(n.r, lvl, true);
    own = lvl;
  }
  bool wrap = n.paren;
  if (!n.op.empty() && parent_level > 0) {
    if (own < parent_level) wrap = true;
    if (own == parent_level && (right || own == kComparisonLevel)) wrap = true;
    if (n.r < 0 && parent_level > own) wrap = true;
  }
  return wrap ? "(" + out + ")" : out;
}

// Describes one operand for a sentence: X (NUMERICO), o texto "18", o número 5, A + 1 (número).
std::string Describe(const Expr& x, int i, const std::vector<Decl>& decls, const Source& s) {
  const Node& n = x.At(i);
  if (n.op.empty()) {
    const Token& t = s.tokens[n.tok];
    if (t.kind == Tk::Str) return "o texto " + t.text;
    if (t.kind == Tk::Int || t.kind == Tk::Real) return "o número " + t.text;
    for (const Decl& d : decls)
      if (d.name == t.up) return t.up + " (" + d.type_word + ")";
    return t.up;
  }
  return x.Render(i) + " (" + TypeName(n.type) + ")";
}

}  // namespace diag
