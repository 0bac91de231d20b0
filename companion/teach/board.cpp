#include "teach/board.h"

#include <algorithm>

#include "base/visible.h"
#include "generated/language.h"
#include "teach/teach_util.h"

namespace board {

namespace {

constexpr std::size_t kCommandWidth = 30;  // a longer command is cut with "…" in the text board
constexpr std::size_t kSplitCommandWidth = 22;  // in a board split into parts
constexpr std::size_t kValueWidth = 20;
constexpr std::size_t kOutputWidth = 30;
constexpr std::size_t kGap = 2;

// Text of the program (names, values, output) as one line of a cell: every control
// character and byte that is not UTF-8 as a visible escape, a tab too.
std::string Visible(std::string_view s) { return ShowControls(s, VisibleOptions{false, false}); }

const Variable* Find(const Board& b, const std::string& name) {
  for (const auto& v : b.Vars)
    if (v.Name == name) return &v;
  return nullptr;
}

std::string TestCell(Test t) { return t == Test::True ? "sim" : t == Test::False ? "não" : ""; }

// Whether the step's kind writes to the console (the command table's flag): its row shows what
// it wrote.
bool Writes(const Step& s) {
  const language::Command* c = language::CommandOfStep(s.Kind);
  return c != nullptr && c->Writes;
}

// One row's cells: line, command, test, each variable, output.
std::vector<std::string> Cells(const Board& b, const Step& s) {
  std::vector<std::string> c;
  c.push_back(std::to_string(s.Line));
  c.push_back(Visible(s.Command));
  c.push_back(TestCell(s.Outcome));
  for (const auto& v : b.Vars) {
    std::string cell;
    // A command that assigns one variable twice (LEIA A, A) shows the last value.
    for (const auto& a : s.Set)
      if (a.Name == v.Name) cell = Cell(b, a);
    c.push_back(cell);
  }
  c.push_back(Writes(s) ? OutputCell(s.Wrote) : "");
  return c;
}

// The command that a run-time error stopped: its line, its text and "erro" as its test.
std::vector<std::string> ErrorCells(const Board& b) {
  std::vector<std::string> c = {std::to_string(b.End.ErrorLine), Visible(b.End.ErrorCommand), "erro"};
  c.resize(3 + b.Vars.size() + 1);
  return c;
}

std::vector<std::string> Header(const Board& b) {
  std::vector<std::string> h = {"Linha", "Comando", "Teste"};
  for (const auto& v : b.Vars) h.push_back(Visible(v.Name));
  h.push_back("Saída");
  return h;
}

std::string Footer(const Board& b) {
  const Ending& e = b.End;
  std::string out;
  if (b.Steps.empty() && !e.Exhausted && e.ErrorLine == 0) out += "(nenhum comando executado)\n";
  if (e.Exhausted)
    out += "O registro parou no passo " + std::to_string(e.Limit) + " (o limite" +
           (e.LimitOption.empty() ? std::string() : "; " + e.LimitOption + " registra mais") +
           ").\nA execução continuou sem registro" +
           (e.Taken > e.Limit ? ": " + std::to_string(e.Taken) + " passos ao todo.\n" : ".\n");
  if (e.ErrorNumber != 0) {
    out += "A execução parou com o erro de execução " + std::to_string(e.ErrorNumber);
    out += e.ErrorLine > 0 ? " na linha " + std::to_string(e.ErrorLine) + ".\n" : ".\n";
  } else if (!e.Finished) {
    out += "A execução foi interrompida antes do fim.\n";
  }
  return out;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s + "\n";
}

}  // namespace

std::string Cell(const Board& b, const Assigned& a) {
  const Variable* v = Find(b, a.Name);
  if (v != nullptr && v->Kind == Type::Text) {
    std::string quoted = "\"";
    quoted += Visible(a.Value);
    return quoted + "\"";
  }
  return Visible(a.Value);
}

std::string OutputCell(const std::string& wrote) {
  std::string_view s = wrote;
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return Visible(s);
}

bool HasRow(const Step& s) {
  return !s.Set.empty() || s.Outcome != Test::None || Writes(s);
}

std::string Text(const Board& b, std::size_t width) {
  if (!b.End.Started) return "Teste de mesa: o programa não foi executado.\n";
  std::vector<std::vector<std::string>> rows;
  for (const auto& s : b.Steps)
    if (HasRow(s)) rows.push_back(Cells(b, s));
  if (b.End.ErrorNumber != 0 && b.End.ErrorLine > 0) rows.push_back(ErrorCells(b));
  const std::vector<std::string> head = Header(b);
  const std::size_t columns = head.size();
  const std::size_t last = columns - 1;  // the output column
  // Each column as wide as its header and its widest cell, within its own limit.
  std::vector<std::size_t> w(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    std::size_t limit = i == 1 ? kCommandWidth : i == last ? kOutputWidth : i < 3 ? SIZE_MAX : kValueWidth;
    w[i] = teach::DisplayWidth(head[i]);
    for (const auto& r : rows) w[i] = std::max(w[i], std::min(limit, teach::DisplayWidth(r[i])));
  }
  // Numbers and logical values stand at the right of their column, texts at the left.
  std::vector<bool> right(columns, false);
  right[0] = true;
  for (std::size_t i = 0; i < b.Vars.size(); ++i) right[3 + i] = b.Vars[i].Kind != Type::Text;

  // The line, command and test columns begin every group; the others are shared out in order.
  // A board that does not fit in one gets a narrower command column.
  std::size_t total = 0;
  for (std::size_t i = 0; i < columns; ++i) total += w[i] + (i > 0 ? kGap : 0);
  if (total > width) {
    w[1] = std::min(w[1], std::max(kSplitCommandWidth, teach::DisplayWidth(head[1])));
  } else {
    // A board that fits lets long commands use the room left.
    std::size_t longest = 0;
    for (const auto& r : rows) longest = std::max(longest, teach::DisplayWidth(r[1]));
    if (longest > w[1]) w[1] += std::min(longest - w[1], width - total);
  }
  std::size_t fixed = w[0] + kGap + w[1] + kGap + w[2];
  if (fixed + kGap + 8 > width && w[1] > 12) {
    std::size_t cut = std::min(w[1] - 12, fixed + kGap + 8 - width);
    w[1] -= cut;
    fixed -= cut;
  }
  const std::size_t room = width > fixed + kGap ? width - fixed - kGap : 8;
  std::vector<std::vector<std::size_t>> groups(1);
  std::size_t used = 0;
  for (std::size_t i = 3; i < columns; ++i) {
    w[i] = std::min(w[i], std::max<std::size_t>(room, 8));
    std::size_t need = w[i] + (groups.back().empty() ? 0 : kGap);
    if (!groups.back().empty() && used + need > room) {
      groups.emplace_back();
      used = 0;
      need = w[i];
    }
    groups.back().push_back(i);
    used += need;
  }

  auto line = [&](const std::vector<std::string>& cells, const std::vector<std::size_t>& group) {
    std::string s;
    auto put = [&](std::size_t i) {
      std::string c = teach::Clip(cells[i], w[i]);
      std::size_t pad = w[i] - teach::DisplayWidth(c);
      s += right[i] ? std::string(pad, ' ') + c : c + std::string(pad, ' ');
    };
    put(0);
    s += "  ";
    put(1);
    s += "  ";
    put(2);
    for (std::size_t i : group) {
      s += "  ";
      put(i);
    }
    return Trimmed(s);
  };
  std::vector<std::string> rule(columns);
  for (std::size_t i = 0; i < columns; ++i) rule[i] = std::string(w[i], '-');

  std::string out;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups.size() > 1) {
      if (g > 0) out += "\n";
      out += "Parte " + std::to_string(g + 1) + " de " + std::to_string(groups.size()) + ": ";
      for (std::size_t k = 0; k < groups[g].size(); ++k)
        out += (k > 0 ? ", " : "") + head[groups[g][k]];
      out += "\n";
    }
    out += line(head, groups[g]);
    out += line(rule, groups[g]);
    for (const auto& r : rows) out += line(r, groups[g]);
  }
  return out + Footer(b);
}

std::string Csv(const Board& b) {
  std::vector<std::string> head = {"linha", "comando", "teste"};
  for (const auto& v : b.Vars) head.push_back(v.Name);
  head.push_back("saida");
  std::string out;
  auto record = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out += ',';
      out += teach::CsvField(cells[i]);
    }
    out += "\n";
  };
  record(head);
  for (const auto& s : b.Steps)
    if (HasRow(s)) record(Cells(b, s));
  if (b.End.ErrorNumber != 0 && b.End.ErrorLine > 0) record(ErrorCells(b));
  return out;
}

std::string Html(const Board& b, const std::string& title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>Teste de mesa: " +
      teach::HtmlEscape(title) +
      "</title>\n<style>\n"
      "body{font-family:sans-serif;margin:1.5em}\n"
      "table{border-collapse:collapse}\n"
      "th,td{border:1px solid #999;padding:.2em .6em;vertical-align:top}\n"
      "th{background:#eee;position:sticky;top:0}\n"
      "td.valor,td.comando,td.saida{font-family:monospace;white-space:pre}\n"
      "td.num{text-align:right}\n"
      "td.sim{color:#075}\ntd.nao{color:#a00}\n"
      "</style>\n</head>\n<body>\n<h1>Teste de mesa: " +
      teach::HtmlEscape(title) + "</h1>\n";
  if (!b.End.Started) return out + "<p>O programa não foi executado.</p>\n</body>\n</html>\n";
  const std::vector<std::string> head = Header(b);
  out += "<table>\n<thead><tr>";
  for (const auto& h : head) out += "<th>" + teach::HtmlEscape(h) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const auto& s : b.Steps) {
    if (!HasRow(s)) continue;
    std::vector<std::string> c = Cells(b, s);
    out += "<tr><td class=\"num\">" + c[0] + "</td><td class=\"comando\">" + teach::HtmlEscape(c[1]) + "</td>";
    out += s.Outcome == Test::True ? "<td class=\"sim\">sim</td>" : s.Outcome == Test::False ? "<td class=\"nao\">não</td>" : "<td></td>";
    for (std::size_t i = 0; i < b.Vars.size(); ++i) {
      if (c[3 + i].empty()) out += "<td></td>";
      else out += std::string("<td class=\"valor") + (b.Vars[i].Kind != Type::Text ? " num" : "") + "\">" +
                  teach::HtmlEscape(c[3 + i]) + "</td>";
    }
    out += c.back().empty() ? "<td></td>" : "<td class=\"saida\">" + teach::HtmlEscape(c.back()) + "</td>";
    out += "</tr>\n";
  }
  if (b.End.ErrorNumber != 0 && b.End.ErrorLine > 0) {
    std::vector<std::string> c = ErrorCells(b);
    out += "<tr class=\"erro\"><td class=\"num\">" + c[0] + "</td><td class=\"comando\">" + teach::HtmlEscape(c[1]) +
           "</td><td class=\"nao\">erro</td>";
    for (std::size_t i = 0; i <= b.Vars.size(); ++i) out += "<td></td>";
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
  std::string foot = Footer(b);
  if (!foot.empty()) {
    out += "<p>";
    std::string_view f = foot;
    f.remove_suffix(1);
    for (char ch : f) out += ch == '\n' ? std::string("<br>\n") : teach::HtmlEscape(std::string_view(&ch, 1));
    out += "</p>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace board
