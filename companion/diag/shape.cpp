// The shape of the tokens: accented letters, signs and operators of other languages, quotes of
// word processors, decimal commas, and a line that ends too soon.
#include <algorithm>

#include "diag/analysis.h"
#include "diag/vocabulary.h"

namespace diag {

// A letter with an accent or a cedilla: in a keyword (ENTÃO), in a name (MÉDIA, PREÇO).
std::optional<Diagnosis> Analysis::Accents(std::size_t err) const {
  // The word around the error: the tokens glued to it on its line.
  std::size_t a = err, b = err;
  auto part = [&](std::size_t k) {
    const Token& t = T(k);
    return t.kind == Tk::Word || t.kind == Tk::Int || (t.kind == Tk::Bad && !PlainLetter(t.text).empty());
  };
  if (!part(err)) {
    // An error just after such a word (ENTÃO quoted as ENT, then the rest).
    if (err > 0 && part(err - 1)) a = b = err - 1;
    else return std::nullopt;
  }
  while (a > 0 && T(a).glued && part(a - 1)) --a;
  while (b + 1 < s_.tokens.size() && T(b + 1).glued && part(b + 1)) ++b;
  bool accented = false;
  std::string plain;
  for (std::size_t k = a; k <= b; ++k) {
    if (T(k).kind == Tk::Bad) {
      accented = true;
      plain += PlainLetter(T(k).text);
    } else {
      plain += Upper(T(k).text);
    }
  }
  if (!accented) return std::nullopt;
  std::size_t bad = a;
  while (T(bad).kind != Tk::Bad) ++bad;
  const long line = T(a).line;
  std::string written;
  for (std::size_t k = a; k <= b; ++k) written += T(k).text;
  std::string fixed = Replace(line, T(a).col, T(b).end_col + 1, AsWritten(written, plain));
  Params p = {{"palavra", Upper(written)}, {"certa", plain}};
  if (const Foreign* f = FindForeign(plain); f != nullptr) {
    // FAÇA and the like: the word itself is the mistake.
    std::string instead = f->code == std::string_view("palavra_faca") ? std::string() : std::string(f->ours);
    return Make(f->code, line, T(a).col, {{"palavra", p[0].second}, {"certa", std::string(f->ours)}},
                f->code == std::string_view("palavra_inicio") ? std::string()
                                                               : Replace(line, T(a).col, T(b).end_col + 1, instead));
  }
  if (plain == "ATE" && T(b + 1).kind == Tk::Word && T(b + 1).up == "QUE")
    return Make("palavra_fecho", line, T(a).col, {{"palavra", p[0].second + " " + Upper(T(b + 1).text)}, {"certa", "ATE_QUE"}},
                Replace(line, T(a).col, T(b + 1).end_col + 1, AsWritten(written, "ATE_QUE")));
  if (IsKeyword(plain, d_)) return Make("acento_palavra", line, T(bad).col, p, fixed);
  return Make("acento_nome", line, T(bad).col, p, fixed);
}

// The token at `err` with its neighbours, as the checks of signs read them.
Neighbours Analysis::Around(std::size_t err) const { return {T(err), T(err + 1), T(err > 0 ? err - 1 : 0), err > 0}; }

// The characters of line `line` after column `col`, the blanks before them left out.
std::string Analysis::RestOfLine(long line, long col) const {
  const std::vector<std::string> cps = CodePoints(Line(line));
  std::string rest;
  for (std::size_t i = static_cast<std::size_t>(col); i < cps.size(); ++i) rest += cps[i];
  while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  return rest;
}

// The end of line `line`, as a column past its last character.
long Analysis::LineEndColumn(long line) const { return static_cast<long>(CodePoints(Line(line)).size()) + 1; }

// Operators and signs of other languages, decimal commas, quotes of word processors.
std::optional<Diagnosis> Analysis::TokenShape(std::size_t err) const {
  if (T(err).kind == Tk::Bad) return BadCharacter(err);
  if (T(err).kind != Tk::Sym) return std::nullopt;
  if (auto d = AssignmentOrComparison(err)) return d;
  return OtherLanguageSign(err);
}

// A character that is no sign of the language: quotes of a word processor, #, !=, %, && ...
std::optional<Diagnosis> Analysis::BadCharacter(std::size_t err) const {
  const Token& t = T(err);
  const Token& next = T(err + 1);
  const long line = t.line;
  const std::string& c = t.text;
  auto curly = [](std::string_view q) {
    return q == "\xE2\x80\x9C" || q == "\xE2\x80\x9D" || q == "\xE2\x80\x9E" || q == "\xC2\xAB" || q == "\xC2\xBB" ||
           q == "\xE2\x80\x98" || q == "\xE2\x80\x99";
  };
  if (curly(c)) {
    std::string fixed;
    for (const std::string& cp : CodePoints(Line(line))) fixed += curly(cp) ? std::string("\"") : cp;
    return At("aspas_curvas", err, {{"aspa", c}}, fixed);
  }
  if (c == "'") {
    std::string fixed = Line(line);
    std::replace(fixed.begin(), fixed.end(), '\'', '"');
    return At("aspas_simples", err, {}, fixed);
  }
  if (c == "#")
    return At("comentario_cerquilha", err, {}, Replace(line, t.col, LineEndColumn(line), "{ " + RestOfLine(line, t.col) + " }"));
  if (c == "!" && Sym(err + 1, "=") && next.glued) return At("diferente", err, {}, Replace(line, t.col, next.end_col + 1, "<>"));
  if (c == "%") return At("operador_resto", err, {});
  if (c == "&" || c == "|") return At("operador_logico", err, {{"sinal", c}, {"certo", c == "&" ? "E" : "OU"}});
  if (c == "}") return At("chave_sobrando", err, {});
  if (c == "\"") return std::nullopt;
  if (!PlainLetter(c).empty()) return std::nullopt;
  return At("caractere_estranho", err, {{"sinal", c}}, std::string());
}

// := and = for an assignment, = after PARA I, =>, =<, == and the like.
std::optional<Diagnosis> Analysis::AssignmentOrComparison(std::size_t err) const {
  const auto [t, next, prev, has_prev] = Around(err);
  const long line = t.line;
  const std::string& s = t.text;
  if (s == ":" && Sym(err + 1, "=") && next.glued)
    return At("atribuicao_igual", err, {{"sinal", ":="}}, Replace(line, t.col, next.end_col + 1, "<-"));
  if (s == ":" && has_prev) return At("dois_pontos", err, {}, Replace(line, prev.end_col + 1, t.end_col + 1, ""));
  if (s == "=" && has_prev && prev.kind == Tk::Sym && prev.text == "=" && t.glued)
    return At("igual_duplo", err - 1, {}, Replace(line, prev.col, t.end_col + 1, "="));
  if (s == "=" && has_prev && prev.kind == Tk::Word && !prev.keyword && (LineStart(err - 1) || Kw(err - 2, "PARA"))) {
    if (Kw(err - 2, "PARA")) return At("para_igual", err, {}, ReplaceToken(err, "DE"));
    return At("atribuicao_igual", err, {{"sinal", "="}}, ReplaceToken(err, "<-"));
  }
  if (s == "<-" && Kw(err - 2, "PARA")) return At("para_igual", err, {}, ReplaceToken(err, "DE"));
  if ((s == ">" || s == "<") && has_prev && prev.kind == Tk::Sym && prev.text == "=" && t.glued)
    return At("comparacao_invertida", err - 1, {{"certo", s + "="}}, Replace(line, prev.col, t.end_col + 1, s + "="));
  if (s == "=" && has_prev && prev.kind == Tk::Sym && (prev.text == "<=" || prev.text == ">=" || prev.text == "<>") &&
      t.glued)
    return At("igual_duplo", err - 1, {}, Replace(line, prev.col, t.end_col + 1, prev.text));
  return std::nullopt;
}

// ** and ^, ++ and +=, // comments, a decimal comma, ;, -> and the like.
std::optional<Diagnosis> Analysis::OtherLanguageSign(std::size_t err) const {
  const auto [t, next, prev, has_prev] = Around(err);
  const long line = t.line;
  const std::string& s = t.text;
  if (s == "**" || s == "^") return At("potencia", err, {{"sinal", s}});
  if (auto d = Increment(err)) return d;
  if (s == "/" && Sym(err + 1, "/") && next.glued)
    return At("comentario_barras", err, {},
              Replace(line, t.col, LineEndColumn(line), "{ " + RestOfLine(line, next.end_col) + " }"));
  if (s == "/" && has_prev && prev.kind == Tk::Sym && prev.text == "/" && t.glued)
    return At("comentario_barras", err - 1, {},
              Replace(line, prev.col, LineEndColumn(line), "{ " + RestOfLine(line, t.end_col) + " }"));
  if (s == "," && has_prev && (prev.kind == Tk::Int || prev.kind == Tk::Real) && next.kind == Tk::Int && t.glued &&
      next.glued) {
    std::string number = prev.text + "." + next.text;
    return At("virgula_decimal", err, {{"escrito", prev.text + "," + next.text}, {"numero", number}},
              Replace(line, prev.col, next.end_col + 1, number));
  }
  if (s == ";") {
    if (next.kind == Tk::Newline || next.kind == Tk::End) return At("ponto_virgula", err, {}, ReplaceToken(err, ""));
    return At("ponto_virgula_meio", err, {});
  }
  if (s == "->" && has_prev && prev.kind == Tk::Word && LineStart(err - 1))
    return At("seta", err, {}, ReplaceToken(err, "<-"));
  // <- inside a condition: the comparison with a negative number needs a blank.
  if (s == "<-" && !(has_prev && prev.kind == Tk::Word && LineStart(err - 1))) {
    std::size_t m = err;
    while (m > 0 && T(m - 1).kind != Tk::Newline) --m;
    if (Kw(m, "SE") || Kw(m, "ENQUANTO") || Kw(m, "ATE_QUE"))
      return At("seta_na_condicao", err, {}, Replace(line, has_prev ? prev.end_col + 1 : t.col, t.end_col + 1, " < -"));
  }
  if (s == "[" || s == "]") {
    if (has_prev && Kw(err - 1, "LITERAL")) return std::nullopt;
    return At("colchete", err, {});
  }
  return std::nullopt;
}

// X++ and X += 2: what other languages write for an assignment.
std::optional<Diagnosis> Analysis::Increment(std::size_t err) const {
  const auto [t, next, prev, has_prev] = Around(err);
  const long line = t.line;
  const std::string& s = t.text;
  if (s == "+" && Sym(err + 1, "+") && next.glued) {
    std::string name = has_prev && prev.kind == Tk::Word ? prev.text : "X";
    return At("mais_mais", err, {{"nome", Upper(name)}},
              has_prev && prev.kind == Tk::Word ? Replace(line, prev.col, next.end_col + 1, name + " <- " + name + " + 1")
                                                 : std::string());
  }
  if (s == "+" && has_prev && prev.kind == Tk::Sym && prev.text == "+" && t.glued && err > 1 &&
      T(err - 2).kind == Tk::Word) {
    const Token& name = T(err - 2);
    return At("mais_mais", err - 1, {{"nome", Upper(name.text)}},
              Replace(line, name.col, t.end_col + 1, name.text + " <- " + name.text + " + 1"));
  }
  if ((s == "+" || s == "-" || s == "*" || s == "/") && Sym(err + 1, "=") && next.glued && has_prev &&
      prev.kind == Tk::Word) {
    // X += 2: the right side is the rest of the line.
    const std::string& name = prev.text;
    return At("atribuicao_composta", err, {{"sinal", s + "="}, {"nome", Upper(name)}},
              Replace(line, prev.col, LineEndColumn(line), name + " <- " + name + " " + s + " " + RestOfLine(line, next.end_col)));
  }
  return std::nullopt;
}

// The line ended too soon: a list that ends in a comma, a command without its items.
std::optional<Diagnosis> Analysis::LineEnd(std::size_t err) const {
  const Token& t = T(err);
  if ((t.kind != Tk::Newline && t.kind != Tk::End) || err == 0) return std::nullopt;
  const Token& prev = T(err - 1);
  if (prev.kind == Tk::Sym && prev.text == ",")
    return At("virgula_sobrando", err - 1, {}, ReplaceToken(err - 1, ""));
  if (prev.kind == Tk::Word && prev.keyword && (prev.up == "ESCREVA" || prev.up == "LEIA"))
    return At("comando_sem_itens", err - 1, {{"palavra", prev.up}});
  if (prev.kind == Tk::Sym && (prev.text == "+" || prev.text == "-" || prev.text == "*" || prev.text == "/" ||
                               prev.text == "<-" || prev.text == "=" || prev.text == "<" || prev.text == ">"))
    return At("falta_operando", err - 1, {{"sinal", prev.text}});
  return std::nullopt;
}

}  // namespace diag
