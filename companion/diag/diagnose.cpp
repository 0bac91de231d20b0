// The causes, found from the tokens up to the point where the interpreter stopped: the analysis
// runs the steps of its files in order; and the warnings before a run.
#include <algorithm>
#include <cstdlib>

#include "diag/analysis.h"
#include "diag/vocabulary.h"

namespace diag {

Diagnosis Analysis::NotFound(std::optional<std::size_t> err) const {
  Diagnosis d;
  d.found = false;
  d.code = "sem_causa";
  if (err) {
    const Token& t = T(*err);
    d.line = t.kind == Tk::End ? static_cast<long>(s_.lines.size()) : t.line;
    d.column = t.col;
    d.source_line = Line(d.line);
  } else {
    d.line = e_.linha;
    d.source_line = Line(d.line);
  }
  if (const TextRow* row = FindText("sem_causa"); row != nullptr) {
    d.cause = Fill(row->causa, {{"linha", std::to_string(d.line)}});
    d.fix = Fill(row->correcao, {});
  }
  return d;
}

Diagnosis Analysis::Run() {
  if (e_.evento == "erro_execucao") {
    if (e_.linha > 0) {
      if (auto d = RunTime()) return *d;
    }
    Diagnosis none;
    return none;
  }
  if (e_.evento == "erro_limite") {
    for (std::size_t k = 0; k < s_.tokens.size(); ++k) {
      const Token& t = T(k);
      // A quote closed after the 255th character of its line was cut away with the rest.
      const std::size_t width = CodePoints(Line(t.line)).size();
      if (t.overflow && width > 255)
        return Make("texto_cortado", t.line, t.col, {{"tamanho", std::to_string(width)}});
      if (t.overflow && t.kind == Tk::Bad) return At("aspa_aberta_longa", k, {{"linha", std::to_string(t.line)}});
      if (t.overflow) return At("texto_longo", k, {});
      if ((t.kind == Tk::Word || t.kind == Tk::Int) && t.text.size() >= 255) return At("palavra_longa", k, {});
    }
    return NotFound(std::nullopt);
  }
  if (e_.evento != "erro_leitura") return Diagnosis{};
  if (e_.codigo == "comentario_nao_terminado") {
    if (s_.comment_open)
      return Make("comentario_aberto", s_.comment_line, s_.comment_col, {{"linha", std::to_string(s_.comment_line)}});
    return NotFound(std::nullopt);
  }
  std::optional<std::size_t> err = FindErrorToken();
  if (!err) return NotFound(err);
  const std::size_t k = *err;
  if (auto d = Swallowed(k)) return *d;
  if (e_.codigo == "erro_de_sintaxe") {
    if (auto d = Accents(k)) return *d;
    if (auto d = TokenShape(k)) return *d;
    if (auto d = Structure(k)) return *d;
    if (auto d = Words(k)) return *d;
    if (auto d = LineEnd(k)) return *d;
    // Two comparisons in a row, and the like: what the usual reading of the line would accept.
    if (auto d = Types(k)) return *d;
    return NotFound(err);
  }
  if (e_.codigo == "identificador_desconhecido") {
    if (auto d = Unknown(k)) return *d;
    return NotFound(err);
  }
  if (e_.codigo == "tipos_incompativeis" || e_.codigo == "expressao_invalida" || e_.codigo == "precisa_tipo_logico" ||
      e_.codigo == "precisa_tipo_numerico") {
    if (auto d = Types(k)) return *d;
    return NotFound(err);
  }
  return NotFound(err);
}


// The analysis keeps every character of the source as a record: beyond this size (far above any
// program written by hand) it is not tried, and the honest sentence is given at the reported line.
constexpr std::size_t kAnalysedMax = 256u << 10;

Diagnosis Diagnose(std::string_view source, Dialect dialect, const Event& event) {
  if (source.size() > kAnalysedMax) {
    Diagnosis d;
    if (event.evento.rfind("erro_", 0) != 0) return d;
    d.code = "sem_causa";
    d.line = event.linha;
    std::size_t pos = 0;
    for (long n = 1; n < event.linha && pos != std::string_view::npos; ++n) {
      pos = source.find('\n', pos);
      if (pos != std::string_view::npos) ++pos;
    }
    if (pos != std::string_view::npos && event.linha > 0) {
      std::size_t end = source.find('\n', pos);
      d.source_line = std::string(source.substr(pos, end == std::string_view::npos ? source.npos : end - pos));
      if (!d.source_line.empty() && d.source_line.back() == '\r') d.source_line.pop_back();
      if (d.source_line.size() > 1000) d.source_line.resize(1000);
    }
    if (const TextRow* row = FindText("sem_causa"); row != nullptr) {
      d.cause = Fill(row->causa, {{"linha", std::to_string(d.line)}});
      d.fix = Fill(row->correcao, {});
    }
    return d;
  }
  Source s = Scan(source, dialect);
  Analysis a(s, dialect, event);
  return a.Run();
}

namespace {

// The lines over 255 characters: the interpreter reads only the first 255.
void LongLines(const std::vector<std::string>& lines, std::vector<Diagnosis>& out) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n].size() <= 255) continue;
    std::vector<std::string> cps = CodePoints(lines[n]);
    if (cps.size() <= 255) continue;
    Diagnosis d;
    d.found = true;
    d.warning = true;
    d.code = "linha_longa";
    d.line = static_cast<long>(n + 1);
    d.column = 256;
    d.source_line = lines[n];
    std::string lost;
    for (std::size_t i = 255; i < cps.size() && i < 275; ++i) lost += cps[i];
    if (const TextRow* row = FindText("linha_longa"); row != nullptr) {
      Params p = {{"linha", std::to_string(n + 1)}, {"tamanho", std::to_string(cps.size())}, {"resto", lost}};
      d.cause = Fill(row->causa, p);
      d.fix = Fill(row->correcao, p);
    }
    out.push_back(std::move(d));
  }
}

// The sizes of LITERAL over 255: a text keeps at most 255 characters, and the size wraps.
void LargeLiterals(const Source& s, std::vector<Diagnosis>& out) {
  const auto& tk = s.tokens;
  for (std::size_t k = 0; k + 3 < tk.size(); ++k) {
    if (!(tk[k].kind == Tk::Word && tk[k].up == "LITERAL" && tk[k + 1].text == "[" && tk[k + 2].kind == Tk::Int))
      continue;
    long size = std::strtol(tk[k + 2].text.c_str(), nullptr, 10);
    if (tk[k + 2].text.size() > 6) size = 1000000;
    if (size <= 255) continue;
    Diagnosis d;
    d.found = true;
    d.warning = true;
    d.code = "literal_grande";
    d.line = tk[k].line;
    d.column = tk[k + 2].col;
    d.source_line = s.lines[static_cast<std::size_t>(d.line - 1)];
    if (const TextRow* row = FindText("literal_grande"); row != nullptr) {
      Params p = {{"tamanho", tk[k + 2].text}, {"guarda", std::to_string(size % 256)}};
      d.cause = Fill(row->causa, p);
      d.fix = Fill(row->correcao, p);
    }
    std::vector<std::string> cps = CodePoints(d.source_line);
    std::string fixed;
    for (long c = 1; c <= static_cast<long>(cps.size()); ++c) {
      if (c == tk[k + 2].col) fixed += "255";
      if (c >= tk[k + 2].col && c <= tk[k + 2].end_col) continue;
      fixed += cps[static_cast<std::size_t>(c - 1)];
    }
    d.fixed_line = fixed;
    out.push_back(std::move(d));
  }
}

}  // namespace

std::vector<Diagnosis> Warnings(std::string_view source) {
  Source s;
  if (source.size() > kAnalysedMax) s.lines = Lines(source);  // the lines, cheaply: a large source is not scanned
  else s = Scan(source, Dialect::Full);
  std::vector<Diagnosis> out;
  LongLines(s.lines, out);
  LargeLiterals(s, out);
  std::sort(out.begin(), out.end(), [](const Diagnosis& x, const Diagnosis& y) { return x.line < y.line; });
  return out;
}

}  // namespace diag
