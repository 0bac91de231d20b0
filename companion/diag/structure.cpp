// The structure of the program: the declarations, the blocks open at the error, the token the
// interpreter stopped at, and the causes in the program's frame (a block left open, a closing
// word without its block, ALGORITMO and FIM_ALGORITMO, a literal or comment that ran on).
#include "diag/analysis.h"
#include "diag/vocabulary.h"

namespace diag {

void Analysis::CollectDeclarations() {
  bool in = false;
  const auto& tk = s_.tokens;
  for (std::size_t k = 0; k < tk.size(); ++k) {
    if (Kw(k, "DECLARE")) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (Kw(k, "FIM_DECLARE") || tk[k].kind == Tk::End) {
      in = false;
      continue;
    }
    if (!LineStart(k) || tk[k].kind == Tk::Newline) continue;
    std::vector<std::size_t> names;
    std::size_t j = k;
    for (; j < tk.size() && tk[j].kind != Tk::Newline && tk[j].kind != Tk::End; ++j) {
      if (tk[j].kind == Tk::Word && !tk[j].keyword) names.push_back(j);
      else if (tk[j].kind == Tk::Word && tk[j].keyword) break;
    }
    char type = '?';
    std::string word;
    if (j < tk.size() && tk[j].kind == Tk::Word && tk[j].keyword) {
      type = TypeOfWord(tk[j].code);
      word = type == 'n' ? "NUMERICO" : tk[j].up;  // REAL is another spelling of NUMERICO
    }
    for (std::size_t n : names) decls_.push_back({tk[n].up, type, word, tk[n].line, tk[n].col, n});
  }
}

std::optional<std::size_t> Analysis::FindErrorToken() const {
  const auto& tk = s_.tokens;
  const bool at_break = !e_.tem_token || e_.token == "\n";
  if (at_break) {
    // The break after the next-to-last line and the one after the last are reported on the same
    // line: a FIM_ALGORITMO without its dot is the second.
    // The second is taken when its line is plainly unfinished and the first's is not.
    auto unfinished = [&](std::size_t k) {
      if (k == 0) return false;
      const Token& p = tk[k - 1];
      if (p.kind == Tk::Sym && p.text != ")" && p.text != ".") return true;
      if (p.kind == Tk::Word && p.keyword && !EndsLine(p.up)) return true;
      return p.kind == Tk::Word && (k < 2 || tk[k - 2].kind == Tk::Newline) && !p.keyword;
    };
    std::optional<std::size_t> first;
    for (std::size_t k = 0; k < tk.size(); ++k)
      if (tk[k].kind == Tk::Newline && tk[k].reported == e_.linha) {
        if (!first) first = k;
        else if (unfinished(k) && !unfinished(*first)) return k;
      }
    return first;
  }
  if (e_.token.empty()) return tk.size() - 1;
  std::optional<std::size_t> by_text;
  for (std::size_t k = 0; k < tk.size(); ++k) {
    const Token& t = tk[k];
    if (t.kind == Tk::Newline || t.kind == Tk::End) continue;
    const bool on_line = t.reported == e_.linha || t.line == e_.linha;
    if (!on_line) continue;
    if (e_.coluna > 0 && t.col == e_.coluna) return k;
    // Without a column: the first such word (a name is reported where it first stands), the
    // last such sign (the first of two signs is usually the one that was accepted).
    if ((!by_text || t.kind != Tk::Word) && (t.text == e_.token || t.up == Upper(e_.token))) by_text = k;
    // A character the code page lacks reaches the interpreter as "?".
    if (!by_text && e_.token == "?" && t.kind == Tk::Bad && t.text.size() > 1) by_text = k;
  }
  return by_text;
}

std::vector<Open> Analysis::OpenBlocks(std::size_t upto) const {
  std::vector<Open> st;
  for (std::size_t k = 0; k < upto && k < s_.tokens.size(); ++k) {
    const Token& t = T(k);
    if (t.kind != Tk::Word || !t.keyword) continue;
    const std::string& w = t.up;
    if (OpensBlock(w)) {
      st.push_back({w, k, w == "SE" && k > 0 && Kw(k - 1, "SENAO")});
    } else if (!OpenerOf(w).empty() && w != "SENAO") {  // SENAO leaves its SE open
      if (!st.empty()) st.pop_back();
    }
  }
  return st;
}

// A string literal or a comment that ran past the line where it began took the text after it.
std::optional<Diagnosis> Analysis::Swallowed(std::size_t err) const {
  const long err_line = T(err).reported;
  if (s_.nul_line > 0 && s_.nul_line <= err_line)
    return Make("caractere_nulo", s_.nul_line, s_.nul_col, {});
  for (std::size_t k = 0; k <= err && k < s_.tokens.size(); ++k) {
    const Token& t = T(k);
    // "" is no empty text: the first quote is a stray sign, the second opens a text.
    if (t.kind == Tk::Bad && t.text == "\"" && k + 1 < s_.tokens.size() && T(k + 1).glued &&
        (T(k + 1).kind == Tk::Str || (T(k + 1).kind == Tk::Bad && T(k + 1).text == "\"")))
      return At("texto_vazio", k, {});
    if (t.kind == Tk::Str && t.end_line > t.line && t.line <= err_line)
      return At("aspa_aberta", k, {{"linha", std::to_string(t.line)}}, Line(t.line) + "\"");
    if (t.kind == Tk::Bad && t.unclosed_quote && k == err)
      return At("aspa_aberta", k, {{"linha", std::to_string(t.line)}}, Line(t.line) + "\"");
  }
  if (s_.comment_open && s_.comment_line <= err_line)
    return Make("comentario_aberto", s_.comment_line, s_.comment_col, {{"linha", std::to_string(s_.comment_line)}});
  return std::nullopt;
}

// What the texts of a block left open say of it.
Params Analysis::OpenParams(const Open& o) const {
  return {{"bloco", o.word},
          {"linha", std::to_string(T(o.tok).line)},
          {"fim", o.word == "REPITA" ? std::string("ATE_QUE (ou FIM_REPITA)") : std::string(CloserOf(o.word))}};
}

// The block `o` was never closed (an SE written after a SENAO is SENAO SE, a form of other
// languages).
Diagnosis Analysis::LeftOpen(const Open& o, std::size_t err) const {
  if (o.after_senao) {
    std::size_t senao = o.tok - 1;
    return At("senao_se", senao, {{"linha", std::to_string(T(senao).line)}});
  }
  if (o.word == "DECLARE") return At("declare_aberto", o.tok, OpenParams(o));
  if (o.word == "SE")
    for (std::size_t k = o.tok + 1; k + 1 < err; ++k)
      if (Kw(k, "SENAO") && Kw(k + 1, "SE")) return At("senao_se", k, {{"linha", std::to_string(T(k).line)}});
  return At("bloco_aberto", o.tok, OpenParams(o));
}

std::optional<Diagnosis> Analysis::Structure(std::size_t err) const {
  const Token& t = T(err);
  std::vector<Open> open = OpenBlocks(err);
  const std::string w = t.kind == Tk::Word && t.keyword ? t.up : std::string();
  // The end of the program while a block is still open.
  if (w == "FIM_ALGORITMO" && LineStart(err) && !open.empty()) return LeftOpen(open.back(), err);
  if (t.kind == Tk::End) return EndOfText(open, err);
  if (t.kind == Tk::Newline && err > 0 && Kw(err - 1, "FIM_ALGORITMO"))
    return At("falta_ponto", err - 1, {}, ReplaceToken(err - 1, T(err - 1).text + "."));
  if (Sym(err, "..") && err > 0 && Kw(err - 1, "FIM_ALGORITMO")) return At("ponto_duplo", err, {}, ReplaceToken(err, "."));
  if (Sym(err, ".") && !(err > 0 && Kw(err - 1, "FIM_ALGORITMO"))) return Dot(err);
  // A first line that is not ALGORITMO.
  if (err == 0) {
    if (t.kind == Tk::Newline) return Make("antes_algoritmo", 1, 1, {});
    if (!Kw(0, "ALGORITMO")) return At("falta_algoritmo", 0, {});
  }
  if (w == "ALGORITMO" && err > 0) return At("algoritmo_repetido", err, {});
  if (auto d = Declarations(err, open)) return d;
  return Closer(err, open);
}

// The text ended: a block still open, FIM_ALGORITMO without its dot, or no FIM_ALGORITMO.
std::optional<Diagnosis> Analysis::EndOfText(const std::vector<Open>& open, std::size_t err) const {
  if (!open.empty()) return LeftOpen(open.back(), err);
  for (std::size_t k = s_.tokens.size(); k-- > 0;)
    if (Kw(k, "FIM_ALGORITMO")) {
      if (!Sym(k + 1, ".")) return At("falta_ponto", k, {}, ReplaceToken(k, T(k).text + "."));
      break;
    }
  return Make("falta_fim_algoritmo", static_cast<long>(s_.lines.size()), 0, {});
}

// A dot that ends no FIM_ALGORITMO: a number written .5 or 5., or a dot at the end of a command.
std::optional<Diagnosis> Analysis::Dot(std::size_t err) const {
  const Token& t = T(err);
  const bool int_after = err + 1 < s_.tokens.size() && T(err + 1).kind == Tk::Int;
  if (err > 0 && T(err - 1).kind == Tk::Int && int_after) return std::nullopt;
  if (int_after && T(err + 1).glued)
    return At("numero_ponto", err, {{"numero", "0." + T(err + 1).text}},
              Replace(t.line, t.col, T(err + 1).end_col + 1, "0." + T(err + 1).text));
  if (err > 0 && T(err - 1).kind == Tk::Int && t.glued)
    return At("numero_ponto", err, {{"numero", T(err - 1).text}}, Replace(t.line, T(err - 1).col, t.end_col + 1, T(err - 1).text));
  return At("ponto_fora", err, {}, ReplaceToken(err, ""));
}

// The declarations: DECLARE inside a block or not alone on its line, an empty DECLARE, and a
// command inside the DECLARE block (the block was not closed).
std::optional<Diagnosis> Analysis::Declarations(std::size_t err, const std::vector<Open>& open) const {
  const Token& t = T(err);
  const std::string w = t.kind == Tk::Word && t.keyword ? t.up : std::string();
  const bool in_declare = !open.empty() && open.back().word == "DECLARE";
  if (w == "DECLARE" && !open.empty() && !in_declare)
    return At("declare_no_bloco", err, {{"bloco", open.back().word}, {"linha", std::to_string(T(open.back().tok).line)}});
  if (w == "DECLARE" && !LineStart(err)) return At("declare_linha", err, {});
  if (w == "FIM_DECLARE" && err > 0 && T(err - 1).kind == Tk::Newline && in_declare && T(err - 2).kind != Tk::Newline &&
      Kw(err - 2, "DECLARE"))
    return At("declare_vazio", err, {});
  if (!in_declare) return std::nullopt;
  std::size_t k = err;
  while (k > 0 && T(k - 1).kind != Tk::Newline) --k;
  bool typed = false;  // a type on the line: it is a declaration, wrong in some other way
  for (std::size_t m = k; m < s_.tokens.size() && T(m).kind != Tk::Newline && T(m).kind != Tk::End; ++m)
    if (T(m).keyword && TypeOfWord(T(m).code) != '?') typed = true;
  const bool command = !typed && !Sym(k + 1, ",") &&
                       ((T(k).kind == Tk::Word && !T(k).keyword && Sym(k + 1, "<-")) ||
                        (T(k).keyword && IsCommandWord(T(k).up)) || Kw(k, "FIM_ALGORITMO"));
  if (command) return LeftOpen(open.back(), err);
  return std::nullopt;
}

// A word that closes a block: not at the start of its line, without its block, closing another
// block than the one open, or a second SENAO.
std::optional<Diagnosis> Analysis::Closer(std::size_t err, const std::vector<Open>& open) const {
  const Token& t = T(err);
  const std::string w = t.kind == Tk::Word && t.keyword ? t.up : std::string();
  const std::string opener(OpenerOf(w));
  if (opener.empty()) return std::nullopt;
  // Closing words begin a line; FIM_SE may follow ENTAO at once.
  if (!LineStart(err) && !(w == "FIM_SE" && Kw(err - 1, "ENTAO"))) {
    std::string head = Replace(t.line, t.col, LineEndColumn(t.line), "");
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    return At("fecho_mesma_linha", err, {{"palavra", w}}, head + "\n" + Indent(t.line) + t.text);
  }
  std::size_t match = open.size();
  for (std::size_t i = open.size(); i-- > 0;)
    if (open[i].word == opener) {
      match = i;
      break;
    }
  if (match == open.size()) {
    if (w == "ATE_QUE" && !open.empty() && open.back().word == "ENQUANTO")
      return At("ate_que_enquanto", err, OpenParams(open.back()));
    if (w == "ATE_QUE") return At("ate_que_sem_repita", err, {});
    if (w == "SENAO") return At("senao_sem_se", err, {});
    if (open.empty()) return At("fecho_sobrando", err, {{"palavra", w}, {"bloco", opener}});
    const std::string closer(CloserOf(open.back().word));
    return At("fecho_trocado", err,
              {{"palavra", w}, {"bloco", open.back().word}, {"linha", std::to_string(T(open.back().tok).line)}, {"fim", closer}},
              ReplaceToken(err, closer));
  }
  if (match + 1 < open.size()) return LeftOpen(open.back(), err);
  if (w == "SENAO") {
    // The SE on top already had its SENAO.
    for (std::size_t k = open.back().tok; k < err; ++k)
      if (Kw(k, "SENAO")) return At("senao_duplo", err, {{"linha", std::to_string(T(k).line)}});
  }
  return std::nullopt;
}

}  // namespace diag
