// The words: a word of another language, a misspelt command, a reserved word where a name
// stands, a name not declared or declared later, the commands that a line lacks or misplaces.
#include <algorithm>
#include <array>

#include "diag/analysis.h"
#include "diag/vocabulary.h"

namespace diag {

constexpr std::array<Foreign, 40> kForeign = {{
    {"INICIO", "palavra_inicio", ""},       {"COMECO", "palavra_inicio", ""},
    {"FIM", "palavra_fim", "FIM_ALGORITMO."}, {"FIMALGORITMO", "palavra_fecho", "FIM_ALGORITMO"},
    {"FIMSE", "palavra_fecho", "FIM_SE"},   {"FIMPARA", "palavra_fecho", "FIM_PARA"},
    {"FIMENQUANTO", "palavra_fecho", "FIM_ENQUANTO"}, {"FIMREPITA", "palavra_fecho", "FIM_REPITA"},
    {"FIMDECLARE", "palavra_fecho", "FIM_DECLARE"}, {"ATEQUE", "palavra_fecho", "ATE_QUE"},
    {"ESCREVAL", "palavra_comando", "ESCREVA"}, {"ESCREVER", "palavra_comando", "ESCREVA"},
    {"ESCREVE", "palavra_comando", "ESCREVA"}, {"IMPRIMA", "palavra_comando", "ESCREVA"},
    {"IMPRIMIR", "palavra_comando", "ESCREVA"}, {"PRINT", "palavra_comando", "ESCREVA"},
    {"MOSTRE", "palavra_comando", "ESCREVA"}, {"LER", "palavra_comando", "LEIA"},
    {"LEIAL", "palavra_comando", "LEIA"},   {"READ", "palavra_comando", "LEIA"},
    {"FACA", "palavra_faca", ""},           {"DO", "palavra_faca", ""},
    {"VERDADEIRO", "palavra_logico", ""},   {"FALSO", "palavra_logico", ""},
    {"TRUE", "palavra_logico", ""},         {"FALSE", "palavra_logico", ""},
    {"VAR", "palavra_var", ""},             {"VARIAVEIS", "palavra_var", ""},
    {"CARACTERE", "palavra_tipo", "LITERAL"}, {"CARACTER", "palavra_tipo", "LITERAL"},
    {"STRING", "palavra_tipo", "LITERAL"},  {"TEXTO", "palavra_tipo", "LITERAL"},
    {"CADEIA", "palavra_tipo", "LITERAL"},  {"INT", "palavra_tipo", "NUMERICO"},
    {"FLOAT", "palavra_tipo", "NUMERICO"},  {"BOOLEANO", "palavra_tipo", "LOGICO"},
    {"MOD", "operador_resto", ""},          {"DIV", "operador_divisao", ""},
    {"SENAOSE", "palavra_senao_se", ""},    {"ENTAOSE", "palavra_senao_se", ""},
}};

const Foreign* FindForeign(std::string_view up) {
  for (const Foreign& f : kForeign)
    if (f.word == up) return &f;
  return nullptr;
}
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag_prev = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t keep = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag_prev + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag_prev = keep;
    }
  }
  return row[b.size()];
}

std::string Analysis::Nearest(std::string_view up, std::size_t before) const {
  std::string best;
  std::size_t best_d = 99;
  std::vector<std::string> tied;
  for (const Decl& d : decls_) {
    if (d.tok >= before) continue;
    std::size_t dist = Distance(up, d.name);
    if (up.size() <= 2 || d.name.size() <= 2) continue;
    std::size_t limit = up.size() <= 4 ? 1 : up.size() <= 7 ? 2 : 3;
    if (dist <= limit && dist < best_d) {
      best_d = dist;
      best = d.name;
      tied = {d.name};
    } else if (dist <= limit && dist == best_d && std::find(tied.begin(), tied.end(), d.name) == tied.end()) {
      tied.push_back(d.name);
    }
  }
  // Names equally near: no guess, all of them.
  if (tied.size() > 1) {
    std::string all;
    for (std::size_t i = 0; i < tied.size(); ++i) all += (i == 0 ? "" : i + 1 == tied.size() ? " ou " : ", ") + tied[i];
    return "|" + all;
  }
  return best;
}

// One word at the error (or the command word of the error's line).
std::optional<Diagnosis> Analysis::WordDiagnosis(std::size_t k, bool at_command) const {
  const Token& t = T(k);
  if (t.kind != Tk::Word) return std::nullopt;
  if (const Foreign* f = FindForeign(t.up); f != nullptr && !t.keyword) return ForeignWord(k, at_command, *f);
  if (t.keyword) {
    if (auto d = ReservedWordMeant(k, at_command)) return d;
    return ReservedAsName(k);
  }
  // An ordinary word where a command begins: a command of another language, a misspelled keyword.
  if (at_command) return MisspeltCommand(k);
  return std::nullopt;
}

// A word of another language or dialect, where it stands for what the learner meant by it.
std::optional<Diagnosis> Analysis::ForeignWord(std::size_t k, bool at_command, const Foreign& f) const {
  const Token& t = T(k);
  const std::string& up = t.up;
  if (Declared(up, k) != nullptr) return std::nullopt;
  const std::string_view code = f.code;
  const bool line_start = LineStart(k);
  const bool after_operand = k > 0 && !LineStart(k) &&
                             (T(k - 1).kind == Tk::Word || T(k - 1).kind == Tk::Int || T(k - 1).kind == Tk::Real ||
                              Sym(k - 1, ")"));
  const bool after_names = k > 0 && T(k - 1).kind == Tk::Word && !T(k - 1).keyword && !line_start;
  if ((code == "palavra_inicio" || code == "palavra_fim" || code == "palavra_var") && !line_start) return std::nullopt;
  if ((code == "palavra_comando" || code == "palavra_fecho" || code == "palavra_senao_se") && !at_command)
    return std::nullopt;
  if (code == "palavra_tipo" && !after_names) return std::nullopt;
  if ((code == "operador_resto" || code == "operador_divisao") && !after_operand) return std::nullopt;
  if (code == "palavra_faca") {
    std::size_t m = k;
    while (m > 0 && T(m - 1).kind != Tk::Newline) --m;
    if (!Kw(m, "ENQUANTO") && !Kw(m, "PARA") && !(T(m).kind == Tk::Word && T(m).up == "PARA")) return std::nullopt;
  }
  std::string fixed;
  if (!f.ours.empty()) fixed = ReplaceToken(k, f.ours);
  if (code == "palavra_inicio") fixed.clear();
  if (code == "palavra_faca") fixed = ReplaceToken(k, "");
  if (code == "palavra_fim") fixed = Replace(t.line, t.col, Sym(k + 1, ".") ? T(k + 1).end_col + 1 : t.end_col + 1, "FIM_ALGORITMO.");
  if (code == "palavra_logico") {
    const bool truth = up == "VERDADEIRO" || up == "TRUE";
    fixed = ReplaceToken(k, truth ? "1 = 1" : "1 = 0");
    return At("palavra_logico", k, {{"palavra", up}, {"expr", truth ? "1 = 1" : "1 = 0"}}, fixed);
  }
  return At(code, k, {{"palavra", up}, {"certa", std::string(f.ours)}}, fixed);
}

// A reserved word that means something to the learner: a type, a function or a command of
// other dialects (INTEIRO, ABS, ESCRITA), ATE or PASSO on a line of their own, a stray ENTAO.
std::optional<Diagnosis> Analysis::ReservedWordMeant(std::size_t k, bool at_command) const {
  const Token& t = T(k);
  const std::string& up = t.up;
  const bool after_word = k > 0 && T(k - 1).kind == Tk::Word && !LineStart(k);
  if ((up == "INTEIRO" || up == "BYTE" || up == "UBYTE" || up == "WORD" || up == "UWORD") && after_word)
    return At("tipo_inteiro", k, {{"palavra", up}}, ReplaceToken(k, "NUMERICO"));
  if (up == "LETRA" && after_word && !T(k - 1).keyword)
    return At("palavra_tipo", k, {{"palavra", up}, {"certa", "LITERAL"}}, ReplaceToken(k, "LITERAL"));
  if (up == "SENAO_SE") return At("palavra_senao_se", k, {{"palavra", up}});
  if (up == "ATE" && LineStart(k) && T(k + 1).kind == Tk::Word && T(k + 1).up == "QUE")
    return At("ate_sem_que", k, {}, Replace(t.line, t.col, T(k + 1).end_col + 1, AsWritten(t.text, "ATE_QUE")));
  if (up == "ATE" && LineStart(k) && !Sym(k + 1, ",") && !Sym(k + 1, "<-") && !Kw(k + 1, "NUMERICO"))
    return At("ate_sem_que", k, {}, ReplaceToken(k, "ATE_QUE"));
  if (up == "PASSO" && LineStart(k)) return At("passo_linha", k, {});
  if (up == "ENTAO" && !at_command) return At("entao_sem_se", k, {});
  if ((up == "ABS" || up == "TRUNCA" || up == "ARREDONDA" || up == "EXP" || up == "LN" || up == "LOG" ||
       up == "SINAL" || up == "QUOCIENTE" || up == "RESTO") && Sym(k + 1, "("))
    return At("funcao", k, {{"palavra", up}});
  if (up == "FUNCAO" || up == "SUB_ROTINA" || up == "FIM_FUNCAO" || up == "FIM_SUBROTINA")
    return At("sub_rotina", k, {{"palavra", up}});
  if ((up == "ESCRITA" || up == "LEITURA") && LineStart(k))
    return At("palavra_comando", k, {{"palavra", up}, {"certa", up == "ESCRITA" ? "ESCREVA" : "LEIA"}},
              ReplaceToken(k, up == "ESCRITA" ? "ESCREVA" : "LEIA"));
  if ((up == "RESTO" || up == "QUOCIENTE") && k > 0 &&
      (T(k - 1).kind == Tk::Word || T(k - 1).kind == Tk::Int || T(k - 1).kind == Tk::Real || Sym(k - 1, ")")) &&
      !Kw(k - 1, "LEIA") && !Sym(k + 1, "<-") && !Sym(k + 1, ","))
    return At("operador_resto", k, {});
  return std::nullopt;
}

// A reserved word where a name stands (in a declaration, before <-, in LEIA, as an operand), or
// one that no rule of the language uses.
std::optional<Diagnosis> Analysis::ReservedAsName(std::size_t k) const {
  const std::string& up = T(k).up;
  bool name_place = Sym(k + 1, "<-") || Sym(k + 1, ",") || (k > 0 && (Sym(k - 1, ",") || Kw(k - 1, "LEIA"))) ||
                    (k > 0 && (Kw(k - 1, "PARA") || Sym(k - 1, "<-")));
  std::vector<Open> open = OpenBlocks(k);
  const bool in_declare = !open.empty() && open.back().word == "DECLARE";
  const bool structural = BeginsLine(up);
  if (in_declare && LineStart(k) && !structural) name_place = true;
  if (structural && !Sym(k + 1, "<-") && !Sym(k + 1, ",") && !(k > 0 && Sym(k - 1, ","))) name_place = false;
  const bool unused = IsUnusedKeyword(up);
  if (!unused && !name_place) return std::nullopt;
  const std::string other = up + "1";
  return At(unused ? "reservada_sem_uso" : "reservada_nome", k, {{"palavra", up}, {"outro", other}},
            name_place ? ReplaceToken(k, other) : std::string());
}

// A word where a command begins that is near a word that begins a line (FIMSE, ESCRVA).
std::optional<Diagnosis> Analysis::MisspeltCommand(std::size_t k) const {
  const std::string& up = T(k).up;
  std::string best;
  std::size_t best_d = 99;
  for (std::string_view c : WordsAfterBreak(d_)) {
    std::size_t dist = Distance(up, c);
    std::string squeezed;
    for (char ch : c)
      if (ch != '_') squeezed += ch;
    if (squeezed == up) dist = 1;
    if (dist < best_d) best_d = dist, best = std::string(c);
  }
  const std::size_t limit = up.size() <= 4 ? 1 : 2;
  if (best_d <= limit && !Sym(k + 1, "<-") && Declared(up, k) == nullptr)
    return At("comando_errado", k, {{"palavra", up}, {"certa", best}}, ReplaceToken(k, best));
  return std::nullopt;
}

std::optional<Diagnosis> Analysis::Words(std::size_t err) const {
  if (auto d = CommandForm(err)) return d;
  if (auto d = ItemForm(err)) return d;
  if (auto d = LiteLoop(err)) return d;
  if (auto d = WordDiagnosis(err, LineStart(err))) return d;
  // The word before: a command of another language is noticed at the token after it.
  if (err > 0 && T(err - 1).kind == Tk::Word) {
    const bool cmd = LineStart(err - 1) || Kw(err - 2, "ENTAO") || Kw(err - 2, "SENAO");
    if (cmd || FindForeign(T(err - 1).up) != nullptr)
      if (auto d = WordDiagnosis(err - 1, cmd)) return d;
  }
  // FACA, DO at the end of a loop header: the word was taken as a command of the body.
  for (std::size_t k = err; k > 0 && T(k - 1).kind != Tk::Newline; --k)
    if (T(k - 1).kind == Tk::Word && !T(k - 1).keyword && FindForeign(T(k - 1).up) != nullptr &&
        FindForeign(T(k - 1).up)->code == std::string_view("palavra_faca"))
      return WordDiagnosis(k - 1, false);
  // SE without ENTAO: the command on the next line is the error.
  if (LineStart(err) && err > 1) {
    std::size_t k = err - 1;
    while (k > 0 && T(k - 1).kind != Tk::Newline) --k;
    if (Kw(k, "SE") && !Kw(err - 2, "ENTAO")) {
      std::string fixed = Line(T(k).line);
      while (!fixed.empty() && (fixed.back() == ' ' || fixed.back() == '\t')) fixed.pop_back();
      return At("falta_entao", k, {{"linha", std::to_string(T(k).line)}}, fixed + " ENTAO");
    }
  }
  if (Kw(err, "ENTAO") && err > 0) {
    std::size_t k = err;
    while (k > 0 && T(k - 1).kind != Tk::Newline) --k;
    if (Kw(k, "ENQUANTO") || Kw(k, "PARA")) return At("entao_no_laco", err, {{"bloco", T(k).up}}, ReplaceToken(err, ""));
  }
  return std::nullopt;
}

// The blanks that begin line `line`.
std::string Analysis::Indent(long line) const {
  std::string indent;
  for (char c : Line(line)) {
    if (c != ' ' && c != '\t') break;
    indent += c;
  }
  return indent;
}

// A command written in the form of another language: FIM SE, PARA without DE, a question in
// LEIA, LEIA (X), SE without ENTAO before the command on its line.
std::optional<Diagnosis> Analysis::CommandForm(std::size_t err) const {
  const Token& t = T(err);
  std::size_t first = err;
  while (first > 0 && T(first - 1).kind != Tk::Newline) --first;
  // FIM SE, FIM PARA: the closing word is one word with _.
  if (err > 0 && T(err - 1).kind == Tk::Word && T(err - 1).up == "FIM" && t.kind == Tk::Word && !t.glued &&
      BeginsLine("FIM_" + t.up)) {
    const Token& f = T(err - 1);
    const std::string word = "FIM_" + t.up;
    std::string fixed = Replace(t.line, f.col, t.end_col + 1, AsWritten(f.text, word));
    return At("palavra_fecho", err - 1, {{"palavra", f.up + " " + t.up}, {"certa", word}}, fixed);
  }
  // PARA I ATE 10: the start value is missing.
  if (Kw(err, "ATE") && err >= 2 && T(err - 1).kind == Tk::Word && Kw(err - 2, "PARA")) return At("para_sem_de", err, {});
  // LEIA "Digite: ", X: the question is written by ESCREVA, LEIA takes only names.
  if (err > 0 && Kw(err - 1, "LEIA") && t.kind == Tk::Str) {
    const std::string indent = Indent(t.line);
    std::string fixed;
    if (Sym(err + 1, ","))
      fixed = indent + AsWritten(T(err - 1).text, "ESCREVA") + " " + t.text + "\n" + indent + T(err - 1).text + " " +
              RestOfLine(t.line, T(err + 1).end_col);
    return At("leia_texto", err, {}, fixed);
  }
  // LEIA (X): the names of LEIA go without parentheses.
  if (Sym(err, "(") && err > 0 && Kw(err - 1, "LEIA")) {
    std::size_t close = err;
    while (close < s_.tokens.size() && !Sym(close, ")") && T(close).kind != Tk::Newline) ++close;
    std::string fixed;
    if (Sym(close, ")")) {
      std::string inner;
      for (std::size_t m = err + 1; m < close; ++m) inner += (m > err + 1 && !T(m).glued ? " " : "") + T(m).text;
      fixed = Replace(t.line, t.col, T(close).end_col + 1, (t.glued ? " " : "") + inner);
    }
    return At("leia_parenteses", err, {}, fixed);
  }
  // SE without ENTAO, with the command on the same line.
  if (Kw(first, "SE") && err > first + 1 && LineStart(first)) {
    bool then = false;
    for (std::size_t m = first; m < err; ++m) then = then || Kw(m, "ENTAO");
    if (!then && (t.kind == Tk::Word && t.keyword && (t.up == "ESCREVA" || t.up == "LEIA" || t.up == "SE")))
      return At("falta_entao", err, {{"linha", std::to_string(t.line)}},
                Replace(t.line, T(err - 1).end_col + 1, T(err - 1).end_col + 1, " " + AsWritten(T(first).text, "ENTAO")));
  }
  return std::nullopt;
}

// The names and items of a line: a name that begins with a digit, DECLARE with its names on its
// line, the algorithm's name in several words, two items without the comma between them.
std::optional<Diagnosis> Analysis::ItemForm(std::size_t err) const {
  const Token& t = T(err);
  std::size_t first = err;
  while (first > 0 && T(first - 1).kind != Tk::Newline) --first;
  if (t.kind == Tk::Int && T(err + 1).kind == Tk::Word && T(err + 1).glued) {
    std::vector<Open> open = OpenBlocks(err);
    if ((!open.empty() && open.back().word == "DECLARE") || Sym(err + 2, "<-") || Kw(err - 1, "LEIA"))
      return At("nome_numero", err, {{"nome", t.text + T(err + 1).up}});
  }
  if (err > 0 && Kw(err - 1, "DECLARE") && LineStart(err - 1) && t.kind != Tk::Newline)
    return At("declare_linha", err - 1, {}, AsWritten(T(err - 1).text, "DECLARE") + "\n  " + RestOfLine(t.line, t.col - 1));
  // ALGORITMO CALCULO DE MEDIA: the name is one word.
  if (Kw(first, "ALGORITMO") && first == 0 && err >= 2) {
    std::string joined;
    std::size_t m = first + 1;
    for (; m < s_.tokens.size() && T(m).kind != Tk::Newline && T(m).kind != Tk::End; ++m)
      joined += (joined.empty() ? "" : "_") + T(m).text;
    return At("nome_algoritmo", err, {{"certo", Upper(joined)}}, Replace(t.line, T(first + 1).col, T(m - 1).end_col + 1, joined));
  }
  // Two items of ESCREVA or LEIA side by side, without the comma between them.
  if ((Kw(first, "ESCREVA") || Kw(first, "LEIA")) && err > first + 1 && !t.glued) {
    const Token& p = T(err - 1);
    const bool ends = p.kind == Tk::Str || p.kind == Tk::Int || p.kind == Tk::Real || Sym(err - 1, ")") ||
                      (p.kind == Tk::Word && !p.keyword);
    const bool starts = t.kind == Tk::Str || t.kind == Tk::Int || t.kind == Tk::Real || Sym(err, "(") ||
                        (t.kind == Tk::Word && !t.keyword);
    if (ends && starts)
      return At("falta_virgula", err, {{"comando", T(first).up}}, Replace(t.line, p.end_col + 1, p.end_col + 1, ","));
  }
  return std::nullopt;
}

// The reduced dialect has no ENQUANTO nor PARA: the words of the full language's lines that
// its grammar lacks (ENQUANTO stays reserved, PARA is a name there).
std::optional<Diagnosis> Analysis::LiteLoop(std::size_t err) const {
  const Token& t = T(err);
  if (d_ != Dialect::Lite || t.kind != Tk::Word) return std::nullopt;
  if (MissingFromLite(t.up) && t.keyword) return At("lite_sem_laco", err, {{"palavra", t.up}});
  const Token& prev = T(err > 0 ? err - 1 : 0);
  if (err > 0 && prev.kind == Tk::Word && MissingFromLite(prev.up) && !IsKeyword(prev.up, d_) && LineStart(err - 1))
    return At("lite_sem_laco", err - 1, {{"palavra", prev.up}});
  if (MissingFromLite(t.up) && !t.keyword && LineStart(err)) return At("lite_sem_laco", err, {{"palavra", t.up}});
  return std::nullopt;
}

std::optional<Diagnosis> Analysis::Unknown(std::size_t err) const {
  // The name: the quoted token, or on a line reported without one, its first unknown name.
  std::optional<std::size_t> name;
  if (T(err).kind == Tk::Word && !T(err).keyword && Declared(T(err).up, err) == nullptr) name = err;
  if (!name) {
    std::size_t k = err;
    while (k > 0 && T(k - 1).kind != Tk::Newline) --k;
    for (; k <= err; ++k)
      if (T(k).kind == Tk::Word && !T(k).keyword && Declared(T(k).up, k) == nullptr) {
        name = k;
        break;
      }
  }
  if (!name) return std::nullopt;
  const std::size_t k = *name;
  const Token& t = T(k);
  if (auto d = Accents(k)) return d;
  if (auto d = WordDiagnosis(k, false)) return d;
  // SQRT(X), RAIZ(X): a function call; the language has none.
  if (Sym(k + 1, "(") && T(k + 1).glued) return At("funcao", k, {{"palavra", t.up}});
  for (const Decl& d : decls_)
    if (d.name == t.up && d.tok > k)
      return At("declarado_depois", k, {{"nome", t.up}, {"linha", std::to_string(d.line)}});
  // A text without quotes: ESCREVA Bom dia
  if (k > 0 && Kw(k - 1, "ESCREVA") && T(k + 1).kind == Tk::Word && !T(k + 1).keyword &&
      Declared(T(k + 1).up, k) == nullptr) {
    std::size_t e = k;
    while (e + 1 < s_.tokens.size() && T(e + 1).kind != Tk::Newline && T(e + 1).kind != Tk::End) ++e;
    std::vector<std::string> cps = CodePoints(Line(t.line));
    std::string text;
    for (long c = t.col; c <= T(e).end_col && c <= static_cast<long>(cps.size()); ++c) text += cps[static_cast<std::size_t>(c - 1)];
    return At("texto_sem_aspas", k, {}, Replace(t.line, t.col, T(e).end_col + 1, "\"" + text + "\""));
  }
  std::string near = Nearest(t.up, k);
  if (!near.empty() && near[0] == '|')
    return At("nome_parecido_varios", k, {{"nome", t.up}, {"nomes", near.substr(1)}});
  if (!near.empty()) return At("nome_parecido", k, {{"nome", t.up}, {"certo", near}}, ReplaceToken(k, near));
  std::string type = "NUMERICO";
  if (k > 0 && Sym(k + 1, "<-") && T(k + 2).kind == Tk::Str) type = "LITERAL";
  return At("nao_declarado", k, {{"nome", t.up}, {"tipo", type}});
}

}  // namespace diag
