// The types: an operation on values of types it does not take, a condition that is not logical,
// an assignment of another type, and the grouping the learner meant against the language's.
#include "diag/analysis.h"
#include "diag/vocabulary.h"

namespace diag {

// The type a declaration's type word gives: n numeric, t text, l logical, f file, ? none.
char TypeOfWord(::Token code) {
  switch (code) {
    case NUMERICO: return 'n';
    case LITERAL: return 't';
    case LOGICO: return 'l';
    case ARQUIVO: return 'f';
    default: return '?';
  }
}

std::string TypeName(char t) {
  switch (t) {
    case 'n': return "número";
    case 't': return "texto";
    case 'l': return "valor lógico";
    case 'f': return "arquivo";
    default: return "valor";
  }
}

bool IsNumberText(std::string_view s) {
  if (s.empty()) return false;
  bool digit = false, point = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else if ((c == '-' || c == '+') && i == 0) continue;
    else return false;
  }
  return digit;
}

namespace {

// The text between a literal's quotes.
std::string Unquoted(const Token& t) { return t.text.substr(1, t.text.size() - 2); }

}  // namespace

// The first token, from `from` on and before `end`, that `stop` takes outside parentheses.
template <class Stop>
std::size_t Analysis::Until(std::size_t from, std::size_t end, Stop stop) const {
  std::size_t k = from;
  int depth = 0;
  while (k < end) {
    if (Sym(k, "(")) ++depth;
    if (Sym(k, ")")) --depth;
    if (depth == 0 && stop(k)) break;
    ++k;
  }
  return k;
}

// The three expressions of PARA I DE a ATE b PASSO c; returns where the command ends.
std::size_t Analysis::ForParts(std::size_t k, std::size_t b, std::vector<ExprPart>& parts) const {
  auto assignment_next = [&](std::size_t m) { return Sym(m + 1, "<-") && T(m).kind == Tk::Word; };
  const std::size_t de = Until(k + 1, b, [&](std::size_t m) { return Kw(m, "DE"); });
  const std::size_t ate = Until(de + 1, b, [&](std::size_t m) { return Kw(m, "ATE"); });
  const std::size_t passo = Until(ate + 1, b, [&](std::size_t m) { return Kw(m, "PASSO"); });
  parts.push_back({de + 1, ate, 'n', "PARA"});
  const std::size_t e = Until(ate + 1, b, [&](std::size_t m) { return Kw(m, "PASSO") || assignment_next(m); });
  parts.push_back({ate + 1, e, 'n', "PARA"});
  if (passo >= b) return e;
  const std::size_t e2 = Until(passo + 1, b, assignment_next);
  parts.push_back({passo + 1, e2, 'n', "PARA"});
  return e2;
}

// The expressions of the tokens [a, b) (a line), each with what its command needs of it.
std::vector<ExprPart> Analysis::ExpressionsOf(std::size_t a, std::size_t b) const {
  std::vector<ExprPart> parts;
  auto assignment_next = [&](std::size_t m) { return Sym(m + 1, "<-") && T(m).kind == Tk::Word; };
  for (std::size_t k = a; k < b;) {
    if (Kw(k, "SE")) {
      const std::size_t e = Until(k + 1, b, [&](std::size_t m) { return Kw(m, "ENTAO"); });
      parts.push_back({k + 1, e, 'l', "SE"});
      k = e + 1;
    } else if (Kw(k, "ENQUANTO") || Kw(k, "ATE_QUE")) {
      const std::size_t e = Until(k + 1, b, assignment_next);
      parts.push_back({k + 1, e, 'l', T(k).up});
      k = e;
    } else if (Kw(k, "PARA")) {
      k = ForParts(k, b, parts);
    } else if (Kw(k, "ESCREVA")) {
      for (std::size_t m = k + 1; m < b;) {
        const std::size_t e = Until(m, b, [&](std::size_t q) { return Sym(q, ","); });
        parts.push_back({m, e, 0, "ESCREVA"});
        m = e + 1;
      }
      k = b;
    } else if (T(k).kind == Tk::Word && Sym(k + 1, "<-")) {
      parts.push_back({k + 2, b, '=', "<-", k});
      k = b;
    } else {
      ++k;
    }
  }
  return parts;
}

// The part's text replaced by `expr`, on its line.
std::string Analysis::PartWith(long line, const ExprPart& p, const std::string& expr) const {
  return Replace(line, T(p.from).col, T(p.to - 1).end_col + 1, expr);
}

// An operation of the part that the language refuses: the grouping the learner meant (the usual
// levels accept it), two comparisons in a row, operands of types the operation does not take.
std::optional<Diagnosis> Analysis::OperationIssue(long line, const ExprPart& p, const Expr& x, const Expr& usual,
                                                  int uroot) const {
  const Issue& is = x.FirstIssue();
  const Node& n = x.At(is.node);
  const std::size_t op = n.tok;
  const bool usual_ok = usual.Ok() && uroot >= 0 && usual.FirstIssue().kind == Issue::None &&
                        usual.At(uroot).type != '?' && (p.need != 'l' || usual.At(uroot).type == 'l');
  if (usual_ok) return At("prioridade", op, {{"sinal", T(op).text}}, PartWith(line, p, usual.Render(uroot)));
  if (is.kind == Issue::Chain) {
    const std::size_t op2 = x.ChainToken();
    std::string rest;
    for (std::size_t m = op2 + 1; m < p.to; ++m) rest += (rest.empty() ? "" : " ") + T(m).text;
    std::string both = "(";
    both += x.Render(is.node);
    both.append(") E (").append(x.Render(n.r)).append(" ").append(T(op2).text).append(" ").append(rest).append(")");
    return At("comparacao_encadeada", op2, {{"sinal", T(op2).text}}, PartWith(line, p, both));
  }
  Params prm = {{"sinal", T(op).text}, {"esquerda", Describe(x, n.l, decls_, s_)}};
  if (n.r >= 0) prm.push_back({"direita", Describe(x, n.r, decls_, s_)});
  if (is.kind == Issue::Mismatch) {
    if (p.where == "ESCREVA" && n.op == "+" && (x.At(n.l).type == 't' || x.At(n.r).type == 't'))
      return At("escreva_mais", op, prm, Replace(line, T(op - 1).end_col + 1, T(op).end_col + 1, ","));
    // A number written between quotes, compared with a number.
    for (int side : {n.l, n.r}) {
      const Node& q = x.At(side);
      const Token& qt = T(q.tok);
      if (q.op.empty() && qt.kind == Tk::Str && IsNumberText(Unquoted(qt)))
        return At("numero_entre_aspas", op, prm, Replace(line, qt.col, qt.end_col + 1, Unquoted(qt)));
    }
    return At("tipos_operacao", op, prm);
  }
  if (n.r < 0) {
    prm = {{"sinal", n.op == "NEG" ? "-" : "NAO"}, {"esquerda", Describe(x, n.l, decls_, s_)}};
    return At(n.op == "NAO" ? "nao_invalido" : "menos_invalido", op, prm);
  }
  if (n.op == "E" || n.op == "OU" || n.op == "XOR") return At("logico_invalido", op, prm);
  return At("operacao_invalida", op, prm);
}

// A part whose type is not the one its command needs: a condition, a bound of PARA, the value
// of an assignment.
std::optional<Diagnosis> Analysis::WrongType(long line, const ExprPart& p, const Expr& x, int root) const {
  const Node& r = x.At(root);
  const Token& rt = T(r.tok);
  const bool quoted_number = r.op.empty() && rt.kind == Tk::Str && IsNumberText(Unquoted(rt));
  if (p.need == 'l' && r.type != 'l') {
    Params prm = {{"comando", p.where}, {"esquerda", Describe(x, root, decls_, s_)}};
    std::string fixed;
    if (r.type == 'n' && r.op.empty()) fixed = PartWith(line, p, rt.text + " <> 0");
    return At("condicao_nao_logica", p.from, prm, fixed);
  }
  if (p.need == 'n' && r.type != 'n') {
    Params prm = {{"esquerda", Describe(x, root, decls_, s_)}};
    return At("para_nao_numerico", p.from, prm,
              quoted_number ? Replace(line, rt.col, rt.end_col + 1, Unquoted(rt)) : std::string());
  }
  if (p.need != '=') return std::nullopt;
  const Decl* target = Declared(T(p.target).up, p.target + 1);
  if (target == nullptr || target->type == r.type || target->type == '?') return std::nullopt;
  Params prm = {{"nome", T(p.target).up}, {"tipo", target->type_word}, {"esquerda", Describe(x, root, decls_, s_)},
                {"valor", TypeName(r.type)}};
  std::string fixed;
  if (quoted_number && target->type == 'n') fixed = Replace(line, rt.col, rt.end_col + 1, Unquoted(rt));
  if (r.op.empty() && (rt.kind == Tk::Int || rt.kind == Tk::Real) && target->type == 't')
    fixed = Replace(line, rt.col, rt.end_col + 1, "\"" + rt.text + "\"");
  return At("atribuicao_tipo", p.target, prm, fixed);
}

std::optional<Diagnosis> Analysis::Types(std::size_t err) const {
  // The command of the error: from the start of its line up to the error (the token after it).
  long line = T(err).line;
  std::size_t a = err;
  if (T(err).kind == Tk::Newline || T(err).kind == Tk::End) {
    if (a > 0) --a;
    line = T(a).line;
  }
  while (a > 0 && T(a - 1).kind != Tk::Newline) --a;
  std::size_t b = a;
  while (b < s_.tokens.size() && T(b).kind != Tk::Newline && T(b).kind != Tk::End) ++b;
  for (const ExprPart& p : ExpressionsOf(a, b)) {
    if (p.from >= p.to) continue;
    Expr x(s_, decls_, err + 1, p.from, p.to, Prec::Language);
    const int root = x.Parse();
    Expr usual(s_, decls_, err + 1, p.from, p.to, Prec::Usual);
    const int uroot = usual.Parse();
    if (x.FirstIssue().kind != Issue::None) return OperationIssue(line, p, x, usual, uroot);
    if (!x.Ok() || root < 0 || x.At(root).type == '?') continue;
    if (auto d = WrongType(line, p, x, root)) return d;
  }
  return std::nullopt;
}

}  // namespace diag
