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
  // The expressions of the line, each with what the command needs of it.
  struct Part {
    std::size_t from, to;
    char need;  // 'l' logical, 'n' numeric, '=' same type as `target`, 0 anything
    std::string where;  // SE, ENQUANTO, ATE_QUE, PARA
    std::size_t target = 0;
  };
  std::vector<Part> parts;
  auto until = [&](std::size_t from, auto stop) {
    std::size_t k = from;
    int depth = 0;
    while (k < b) {
      if (Sym(k, "(")) ++depth;
      if (Sym(k, ")")) --depth;
      if (depth == 0 && stop(k)) break;
      ++k;
    }
    return k;
  };
  for (std::size_t k = a; k < b;) {
    if (Kw(k, "SE")) {
      std::size_t e = until(k + 1, [&](std::size_t m) { return Kw(m, "ENTAO"); });
      parts.push_back({k + 1, e, 'l', "SE"});
      k = e + 1;
    } else if (Kw(k, "ENQUANTO") || Kw(k, "ATE_QUE")) {
      std::size_t e = until(k + 1, [&](std::size_t m) { return Sym(m + 1, "<-") && T(m).kind == Tk::Word; });
      parts.push_back({k + 1, e, 'l', T(k).up});
      k = e;
    } else if (Kw(k, "PARA")) {
      std::size_t de = until(k + 1, [&](std::size_t m) { return Kw(m, "DE"); });
      std::size_t ate = until(de + 1, [&](std::size_t m) { return Kw(m, "ATE"); });
      std::size_t passo = until(ate + 1, [&](std::size_t m) { return Kw(m, "PASSO"); });
      parts.push_back({de + 1, ate, 'n', "PARA"});
      std::size_t e = until(ate + 1, [&](std::size_t m) { return Kw(m, "PASSO") || (Sym(m + 1, "<-") && T(m).kind == Tk::Word); });
      parts.push_back({ate + 1, e, 'n', "PARA"});
      if (passo < b) {
        std::size_t e2 = until(passo + 1, [&](std::size_t m) { return Sym(m + 1, "<-") && T(m).kind == Tk::Word; });
        parts.push_back({passo + 1, e2, 'n', "PARA"});
        k = e2;
      } else {
        k = e;
      }
    } else if (Kw(k, "ESCREVA")) {
      std::size_t m = k + 1;
      while (m < b) {
        std::size_t e = until(m, [&](std::size_t q) { return Sym(q, ","); });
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
  const std::string& code = e_.codigo;
  for (const Part& p : parts) {
    if (p.from >= p.to) continue;
    Expr x(s_, decls_, err + 1, p.from, p.to, Prec::Language);
    int root = x.Parse();
    const Issue& is = x.FirstIssue();
    Expr usual(s_, decls_, err + 1, p.from, p.to, Prec::Usual);
    int uroot = usual.Parse();
    const bool usual_ok = usual.Ok() && uroot >= 0 && usual.FirstIssue().kind == Issue::None &&
                          usual.At(uroot).type != '?' && (p.need != 'l' || usual.At(uroot).type == 'l');
    auto fixed_with = [&](const std::string& expr) {
      return Replace(line, T(p.from).col, T(p.to - 1).end_col + 1, expr);
    };
    if (is.kind != Issue::None) {
      const Node& n = x.At(is.node);
      const std::size_t op = n.tok;
      if (usual_ok) {
        return At("prioridade", op, {{"sinal", T(op).text}}, fixed_with(usual.Render(uroot)));
      }
      if (is.kind == Issue::Chain) {
        const std::size_t op2 = x.ChainToken();
        std::string rest;
        for (std::size_t m = op2 + 1; m < p.to; ++m) rest += (rest.empty() ? "" : " ") + T(m).text;
        std::string both = "(";
        both += x.Render(is.node);
        both.append(") E (").append(x.Render(n.r)).append(" ").append(T(op2).text).append(" ").append(rest).append(")");
        return At("comparacao_encadeada", op2, {{"sinal", T(op2).text}}, fixed_with(both));
      }
      const Node& l = x.At(n.l);
      Params prm = {{"sinal", T(op).text}, {"esquerda", Describe(x, n.l, decls_, s_)}};
      if (n.r >= 0) prm.push_back({"direita", Describe(x, n.r, decls_, s_)});
      if (is.kind == Issue::Mismatch) {
        const Node& r = x.At(n.r);
        if (p.where == "ESCREVA" && n.op == "+" && (l.type == 't' || r.type == 't'))
          return At("escreva_mais", op, prm, Replace(line, T(op - 1).end_col + 1, T(op).end_col + 1, ","));
        // A number written between quotes, compared with a number.
        for (int side : {n.l, n.r}) {
          const Node& q = x.At(side);
          const Token& qt = T(q.tok);
          if (q.op.empty() && qt.kind == Tk::Str && IsNumberText(qt.text.substr(1, qt.text.size() - 2)))
            return At("numero_entre_aspas", op, prm,
                      Replace(line, qt.col, qt.end_col + 1, qt.text.substr(1, qt.text.size() - 2)));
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
    if (!x.Ok() || root < 0) continue;
    const Node& r = x.At(root);
    if (r.type == '?') continue;
    if (p.need == 'l' && r.type != 'l') {
      Params prm = {{"comando", p.where}, {"esquerda", Describe(x, root, decls_, s_)}};
      std::string fixed;
      if (r.type == 'n' && r.op.empty()) fixed = fixed_with(T(r.tok).text + " <> 0");
      return At("condicao_nao_logica", p.from, prm, fixed);
    }
    if (p.need == 'n' && r.type != 'n') {
      Params prm = {{"esquerda", Describe(x, root, decls_, s_)}};
      std::string fixed;
      const Token& rt = T(r.tok);
      if (r.op.empty() && rt.kind == Tk::Str && IsNumberText(rt.text.substr(1, rt.text.size() - 2)))
        fixed = Replace(line, rt.col, rt.end_col + 1, rt.text.substr(1, rt.text.size() - 2));
      return At("para_nao_numerico", p.from, prm, fixed);
    }
    if (p.need == '=') {
      const Decl* target = Declared(T(p.target).up, p.target + 1);
      if (target == nullptr || target->type == r.type || target->type == '?') continue;
      Params prm = {{"nome", T(p.target).up}, {"tipo", target->type_word}, {"esquerda", Describe(x, root, decls_, s_)},
                    {"valor", TypeName(r.type)}};
      std::string fixed;
      const Token& rt = T(r.tok);
      if (r.op.empty() && rt.kind == Tk::Str && target->type == 'n' && IsNumberText(rt.text.substr(1, rt.text.size() - 2)))
        fixed = Replace(line, rt.col, rt.end_col + 1, rt.text.substr(1, rt.text.size() - 2));
      if (r.op.empty() && (rt.kind == Tk::Int || rt.kind == Tk::Real) && target->type == 't')
        fixed = Replace(line, rt.col, rt.end_col + 1, "\"" + rt.text + "\"");
      return At("atribuicao_tipo", p.target, prm, fixed);
    }
  }
  // A comparison after a comparison (0 < X < 10), a syntax error.
  if (code == "erro_de_sintaxe") return std::nullopt;
  return std::nullopt;
}

}  // namespace diag
