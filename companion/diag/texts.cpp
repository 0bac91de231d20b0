// The table of texts, the first error of the channel (read by the front ends' reader,
// base/events.h), and writing an explanation for a terminal or for the page.
#include "diag/texts.h"

#include <algorithm>
#include <cstdlib>

#include "base/events.h"
#include "diag/diag.h"
#include "diag/scan.h"

namespace diag {

extern const unsigned char kBuiltinDiagnoses[];

std::vector<std::string> RenderRaw(const Diagnosis& d, std::size_t width);

namespace {

std::vector<TextRow> ParseTable() {
  std::vector<TextRow> rows;
  std::string_view all(reinterpret_cast<const char*>(kBuiltinDiagnoses));
  bool header = true;
  int col_code = 0, col_cause = 1, col_fix = 2;
  while (!all.empty()) {
    std::size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all.remove_prefix(nl == std::string_view::npos ? all.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
      std::size_t tab = line.find('\t', start);
      cells.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (header) {
      header = false;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == "codigo") col_code = static_cast<int>(i);
        if (cells[i] == "causa") col_cause = static_cast<int>(i);
        if (cells[i] == "correcao") col_fix = static_cast<int>(i);
      }
      continue;
    }
    auto cell = [&](int i) { return static_cast<std::size_t>(i) < cells.size() ? cells[static_cast<std::size_t>(i)] : std::string(); };
    rows.push_back({cell(col_code), cell(col_cause), cell(col_fix)});
  }
  return rows;
}

std::size_t Width(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void JsonString(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

const std::vector<TextRow>& AllTexts() {
  static const std::vector<TextRow> rows = ParseTable();
  return rows;
}

const TextRow* FindText(std::string_view codigo) {
  for (const TextRow& r : AllTexts())
    if (r.codigo == codigo) return &r;
  return nullptr;
}

std::string Fill(std::string_view text, const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      std::size_t close = text.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view key = text.substr(i + 1, close - i - 1);
        bool done = false;
        for (const auto& [k, v] : params)
          if (k == key) {
            out += v;
            done = true;
            break;
          }
        if (done) {
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

Event FirstError(std::string_view channel) {
  std::string text(channel);
  if (!text.empty() && text.back() != '\n') text += '\n';  // one line given without its end
  const alg::RunEvents run = alg::ReadEvents(text);
  Event e;
  if (!run.reading_errors.empty()) {  // the reading phase comes first and ends a run
    const alg::ReadingError& r = run.reading_errors.front();
    e.evento = "erro_leitura";
    e.codigo = r.code;
    e.mensagem = r.message;
    e.linha = static_cast<long>(r.line);
    e.coluna = static_cast<long>(r.column);
    e.tem_token = r.has_token;
    e.token = r.token;
  } else if (run.runtime_error) {
    e.evento = "erro_execucao";
    e.codigo = run.error_code;
    e.numero = run.error_number;
    e.linha = static_cast<long>(run.error_line);
    e.comando = run.error_command;
    for (const alg::NameValue& v : run.error_variables) e.variaveis.push_back({v.name, v.type, v.value});
  } else if (run.limit_error || run.internal_error) {
    e.evento = run.limit_error ? "erro_limite" : "erro_interno";
    e.codigo = run.error_code;
    e.mensagem = run.error_message;
    e.linha = static_cast<long>(run.error_line);
  }
  return e;
}

std::vector<std::string> Wrap(std::string_view text, std::size_t width, std::size_t indent) {
  std::vector<std::string> lines;
  if (width < indent + 20) width = indent + 20;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string cur(i, ' ');
  std::size_t cur_w = i;
  bool has_word = false;
  const std::string pad(indent, ' ');
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    std::size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view word = text.substr(i, j - i);
    const std::size_t w = Width(word);
    if (has_word && cur_w + 1 + w > width) {
      lines.push_back(cur);
      cur = pad;
      cur_w = indent;
      has_word = false;
    }
    if (has_word) {
      cur += ' ';
      ++cur_w;
    }
    cur += word;
    cur_w += w;
    has_word = true;
    i = j;
  }
  if (has_word) lines.push_back(cur);
  return lines;
}

// Control characters of the program's text are shown as escapes (\x1b, \u009b), never sent to
// the terminal raw; tabs stay.
std::string Visible(std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      const unsigned char n = static_cast<unsigned char>(s[++i]);
      out += "\\u00";
      out += kHex[n >> 4];
      out += kHex[n & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<std::string> Render(const Diagnosis& d, std::size_t width) {
  std::vector<std::string> out = RenderRaw(d, width);
  for (std::string& l : out) l = Visible(l);
  return out;
}

std::vector<std::string> RenderRaw(const Diagnosis& d, std::size_t width) {
  std::vector<std::string> out;
  auto add = [&](const std::string& text, std::size_t indent) {
    for (std::string& l : Wrap(text, width, indent)) out.push_back(std::move(l));
  };
  std::string head = d.warning ? "alg: aviso: " : "alg: ";
  if (d.line > 0 && d.found && d.cause.find("linha " + std::to_string(d.line) + ":") == std::string::npos)
    head += "linha " + std::to_string(d.line) + ": ";
  add(head + d.cause, 2);
  const std::string number = d.line > 0 ? std::to_string(d.line) : std::string();
  const std::string gutter(number.size() + 3, ' ');
  if (d.line > 0 && !d.source_line.empty()) {
    // A line wider than the screen is shown around the caret, its cut ends marked with "...".
    std::vector<std::string> cps = CodePoints(d.source_line);
    const std::size_t room = width > number.size() + 12 ? width - number.size() - 5 : 20;
    std::size_t from = 0, to = cps.size();
    const std::size_t caret_at = d.column > 0 ? static_cast<std::size_t>(d.column - 1) : 0;
    if (cps.size() > room) {
      from = caret_at > room / 2 ? caret_at - room / 2 : 0;
      to = std::min(cps.size(), from + room - 6);
    }
    std::string shown = from > 0 ? "..." : "";
    for (std::size_t i = from; i < to; ++i) shown += cps[i];
    if (to < cps.size()) shown += "...";
    out.push_back("  " + number + " | " + shown);
    if (d.column > 0) {
      std::string caret = "  " + std::string(number.size(), ' ') + " | " + (from > 0 ? "   " : "");
      for (std::size_t i = from; i < caret_at; ++i) caret += i < cps.size() && cps[i] == "\t" ? '\t' : ' ';
      out.push_back(caret + "^");
    }
  }
  if (!d.fix.empty()) add("  " + d.fix, 4);
  if (!d.fixed_line.empty()) {
    std::string_view rest = d.fixed_line;
    bool first = true;
    while (true) {
      std::size_t nl = rest.find('\n');
      out.push_back("  " + (first ? number : std::string(number.size(), ' ')) + " | " + std::string(rest.substr(0, nl)));
      first = false;
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
  }
  return out;
}

std::string ToJson(const Diagnosis& d) {
  std::string out = "{\"encontrada\":";
  out += d.found ? "true" : "false";
  out += ",\"codigo\":";
  JsonString(out, d.code);
  out += ",\"linha\":" + std::to_string(d.line) + ",\"coluna\":" + std::to_string(d.column);
  out += ",\"texto_linha\":";
  JsonString(out, d.source_line);
  out += ",\"causa\":";
  JsonString(out, d.cause);
  out += ",\"correcao\":";
  JsonString(out, d.fix);
  out += ",\"linha_corrigida\":";
  JsonString(out, d.fixed_line);
  out += "}";
  return out;
}

Diagnosis NoFileName() {
  Diagnosis d;
  d.found = true;
  d.code = "nome_nao_digitado";
  if (const TextRow* row = FindText(d.code); row != nullptr) {
    d.cause = row->causa;
    d.fix = row->correcao;
  }
  return d;
}

std::string AnswerAdvice(std::string_view typed, bool logical) {
  std::string_view t = typed;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
  const TextRow* row = nullptr;
  std::vector<std::pair<std::string, std::string>> p = {{"digitado", std::string(t)}};
  if (logical) {
    row = FindText("resposta_logica");
  } else {
    std::size_t comma = t.find(',');
    bool digits_around = comma != std::string_view::npos && comma > 0 && comma + 1 < t.size() &&
                         t[comma - 1] >= '0' && t[comma - 1] <= '9' && t[comma + 1] >= '0' && t[comma + 1] <= '9';
    std::string_view trimmed = t;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
    if (digits_around && t.find(' ') == std::string_view::npos) {
      std::string dotted(t);
      dotted[comma] = '.';
      p.push_back({"certo", dotted});
      row = FindText("resposta_virgula");
    } else if (trimmed.empty()) {
      row = FindText("resposta_vazia");
    } else if (trimmed.find(' ') != std::string_view::npos || trimmed.find('\t') != std::string_view::npos) {
      row = FindText("resposta_dois_numeros");
    } else {
      row = FindText("resposta_numero");
    }
  }
  if (row == nullptr) return {};
  return Fill(row->causa, p);
}

}  // namespace diag
