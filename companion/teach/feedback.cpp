// The reports for students and the summary of the class's mistakes (feedback.h).
#include "teach/feedback.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "base/visible.h"
#include "common/messages.h"
#include "teach/teach_util.h"

namespace teach {
namespace {

bool HasMark(const StudentRuns& s) {
  for (const auto* r : s.Runs)
    if (!r->Hidden && r->Detail.find("«?»") != std::string::npos) return true;
  return false;
}

// A case's verdict as a student reads it: "limite: saída diferente (crédito 50%)".
std::string CaseVerdict(const RunRecord& r) {
  std::string v = ShowControls(r.CaseName) + (r.Hidden ? " (caso oculto)" : "") + ": " + r.Label;
  if (r.Credit > 0 && r.Credit < 1) v += " (crédito " + ShowNumber(r.Credit * 100) + "%)";
  return v;
}

std::size_t Failed(const StudentRuns& s) {
  std::size_t n = 0;
  for (const auto* r : s.Runs) n += r->Label != "ok";
  return n;
}

std::string CountLine(const StudentRuns& s) {
  std::size_t bad = Failed(s), all = s.Runs.size();
  if (bad == 0) return all == 1 ? std::string("Passou no único caso.") : "Passou em todos os " + std::to_string(all) + " casos.";
  return "Falhou em " + std::to_string(bad) + " de " + std::to_string(all) + (all == 1 ? " caso." : " casos.");
}

constexpr const char* kHiddenNote = "Caso oculto: a entrada e a saída esperada não são mostradas.";

}  // namespace

std::vector<std::string> StudentNames(const std::vector<std::string>& programs) {
  auto stem = [](const std::string& p) {
    std::string b = BaseName(p);
    std::size_t dot = b.rfind('.');
    return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
  };
  auto folder = [](const std::string& p) {
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : BaseName(p.substr(0, slash));
  };
  auto whole = [](std::string p) {
    std::size_t dot = p.rfind('.');
    if (dot != std::string::npos && p.find('/', dot) == std::string::npos) p.resize(dot);
    std::replace(p.begin(), p.end(), '/', '_');
    return p;
  };
  std::vector<std::string> names(programs.size());
  std::map<std::string, int> count;
  for (const auto& p : programs) ++count[stem(p)];
  std::map<std::string, int> by_folder;
  for (const auto& p : programs)
    if (count[stem(p)] > 1) ++by_folder[folder(p)];
  std::set<std::string> taken;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const std::string& p = programs[i];
    std::string n = stem(p);
    if (count[n] > 1) n = !folder(p).empty() && by_folder[folder(p)] == 1 ? folder(p) : whole(p);
    std::string unique = n.empty() ? "programa" : n;
    for (int k = 2; !taken.insert(unique).second; ++k) unique = n + "-" + std::to_string(k);
    names[i] = unique;
  }
  return names;
}

std::string FeedbackText(const ClassInfo& info, const StudentRuns& s) {
  std::string out = "Correção do exercício " + ShowControls(info.Exercise) + "\nPrograma: " + s.Program +
                    "\nNota: " + ShowNumber(s.Grade) + " de " + ShowNumber(info.MaxGrade) + "\n" + CountLine(s) +
                    "\n\n";
  for (const auto* r : s.Runs) {
    out += CaseVerdict(*r) + "\n";
    if (r->Label == "ok") continue;
    if (r->Hidden) out += "  " + std::string(kHiddenNote) + "\n";
    else
      for (const auto& l : SplitLines(ShowControls(r->Detail, VisibleOptions{true, true}))) out += "  " + l + "\n";
    if (!r->Message.empty()) out += "  mensagem: " + ShowControls(r->Message) + "\n";
  }
  if (HasMark(s)) out += "\n" + std::string(kReadMarkNote) + "\n";
  return out;
}

std::string VplComments(const ClassInfo& info, const StudentRuns& s) {
  std::string out;
  auto line = [&](char kind, const std::string& text) {
    // A plain line that would start with the platform's marks of a title or of preformatted
    // text gets a blank before it.
    std::string t = text;
    if (kind == 0 && !t.empty() && (t[0] == '-' || t[0] == '>')) t.insert(0, " ");
    out += "Comment :=>>" + (kind != 0 ? std::string(1, kind) : std::string()) + t + "\n";
  };
  line('-', s.Program + ": nota " + ShowNumber(s.Grade) + " de " + ShowNumber(info.MaxGrade));
  line(0, CountLine(s));
  // A program rejected in the reading is rejected alike in every case: said once.
  bool rejected = !s.Runs.empty();
  for (const auto* r : s.Runs)
    rejected = rejected && r->Label == "rejeitado" && r->Detail == s.Runs[0]->Detail && r->Message.empty();
  if (rejected) {
    line('-', "Em todos os casos: rejeitado");
    for (const auto& l : SplitLines(ShowControls(s.Runs[0]->Detail, VisibleOptions{true, true}))) line('>', l);
    return out;
  }
  for (const auto* r : s.Runs) {
    if (r->Label == "ok") continue;
    line('-', CaseVerdict(*r));
    if (r->Hidden) line(0, kHiddenNote);
    else
      for (const auto& l : SplitLines(ShowControls(r->Detail, VisibleOptions{true, true}))) line('>', l);
    if (!r->Message.empty()) line(0, ShowControls(r->Message));
  }
  if (HasMark(s)) line(0, kReadMarkNote);
  return out;
}

std::string GradebookCsv(const ClassInfo& info, const std::vector<StudentRuns>& students) {
  std::string out = "aluno,programa,nota,nota_maxima,comentario\n";
  auto number = [](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string t = buf;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
  };
  for (const auto& s : students) {
    std::string note = CountLine(s);
    std::string failed;
    for (const auto* r : s.Runs)
      if (r->Label != "ok") failed += (failed.empty() ? "" : ", ") + ShowControls(r->CaseName) + " (" + r->Label + ")";
    if (!failed.empty()) note.back() = ':', note += " " + failed + ".";
    out += CsvCell(ShowControls(s.Name)) + "," + CsvCell(s.Program) + "," + number(s.Grade) + "," +
           number(info.MaxGrade) + "," + CsvCell(note) + "\n";
  }
  return out;
}

std::string MistakesReport(const ClassInfo& info, const std::vector<StudentRuns>& students, bool html) {
  struct Mistake {
    std::string kind, code;
    std::vector<std::string> programs;
    const RunRecord* example = nullptr;
    std::string example_program;
  };
  std::map<std::pair<std::string, std::string>, Mistake> found;
  struct CaseCount {
    std::size_t failed = 0, runs = 0;
    std::map<std::string, std::size_t> labels;
    bool hidden = false;
  };
  std::map<std::string, CaseCount> cases;
  std::vector<std::string> case_order;
  for (const auto& s : students) {
    std::set<std::pair<std::string, std::string>> mine;
    for (const auto* r : s.Runs) {
      auto [it, fresh] = cases.try_emplace(r->CaseName);
      if (fresh) case_order.push_back(r->CaseName);
      ++it->second.runs;
      it->second.hidden = it->second.hidden || r->Hidden;
      if (r->Label != "ok") ++it->second.failed, ++it->second.labels[r->Label];
      if (r->MistakeKind.empty()) continue;
      auto key = std::make_pair(r->MistakeKind, r->MistakeCode);
      Mistake& m = found[key];
      m.kind = r->MistakeKind, m.code = r->MistakeCode;
      if (m.example == nullptr) m.example = r, m.example_program = s.Program;
      if (mine.insert(key).second) m.programs.push_back(s.Program);
    }
  }
  std::vector<const Mistake*> reading, running;
  for (const auto& [key, m] : found) (m.kind == "leitura" ? reading : running).push_back(&m);
  auto by_count = [](const Mistake* a, const Mistake* b) {
    if (a->programs.size() != b->programs.size()) return a->programs.size() > b->programs.size();
    return a->code < b->code;
  };
  std::stable_sort(reading.begin(), reading.end(), by_count);
  std::stable_sort(running.begin(), running.end(), by_count);
  std::vector<std::string> worst = case_order;
  std::stable_sort(worst.begin(), worst.end(),
                   [&](const std::string& a, const std::string& b) { return cases[a].failed > cases[b].failed; });

  const alg::MessageTable& table = alg::MessageTable::Builtin();
  auto row = [&](const Mistake& m) -> const alg::Message* {
    for (const auto& r : table.Rows())
      if (r.codigo == m.code && (m.kind == "execucao") == (r.tipo == "execucao")) return &r;
    return nullptr;
  };
  auto programs = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " programa" : " programas"); };
  // Each mistake: its title, its meaning, the example.
  struct Item {
    std::string title, meaning, report, example;
  };
  auto item = [&](const Mistake& m) {
    Item it;
    const alg::Message* r = row(m);
    const RunRecord& x = *m.example;
    if (m.kind == "execucao") {
      it.title = "Erro de execução " + m.code;
    } else {
      it.title = r != nullptr ? r->texto : m.code;
      if (!it.title.empty() && it.title[0] >= 'a' && it.title[0] <= 'z') it.title[0] = static_cast<char>(it.title[0] - 'a' + 'A');
    }
    it.title += ": em " + programs(m.programs.size());
    it.meaning = r != nullptr ? r->significado : std::string();
    it.report = ShowControls(x.MistakeText);
    it.example = "exemplo: " + m.example_program +
                 (x.MistakeLine > 0 ? ", linha " + std::to_string(x.MistakeLine) : std::string()) +
                 (x.MistakeSource.empty() ? std::string() : ": " + ShowControls(x.MistakeSource));
    return it;
  };
  std::string head = "O que a turma errou: " + ShowControls(info.Exercise) + " (" + programs(students.size()) +
                     ", " + std::to_string(info.Cases) + (info.Cases == 1 ? " caso)" : " casos)");
  const char* none_reading = "Nenhum programa foi rejeitado na leitura.";
  const char* none_running = "Nenhum erro de execução.";
  auto case_line = [&](const std::string& c) {
    const CaseCount& k = cases[c];
    std::string l = ShowControls(c) + (k.hidden ? " (oculto)" : "") + ": falhou em " + std::to_string(k.failed) +
                    " de " + programs(k.runs);
    std::string why;
    for (const auto& [label, n] : k.labels) why += (why.empty() ? "" : ", ") + label + " " + std::to_string(n);
    return why.empty() ? l : l + " (" + why + ")";
  };
  if (!html) {
    std::string out = head + "\n\nErros na leitura (o programa não chegou a rodar):\n";
    if (reading.empty()) out += "  " + std::string(none_reading) + "\n";
    auto write = [&](const Mistake* m) {
      Item it = item(*m);
      out += "  " + it.title + "\n";
      if (!it.meaning.empty()) out += "    " + it.meaning + "\n";
      if (!it.report.empty()) out += "    " + it.report + "\n";
      out += "    " + it.example + "\n";
    };
    for (const auto* m : reading) write(m);
    out += "\nErros de execução:\n";
    if (running.empty()) out += "  " + std::string(none_running) + "\n";
    for (const auto* m : running) write(m);
    out += "\nCasos que mais falharam:\n";
    for (const auto& c : worst) out += "  " + case_line(c) + "\n";
    return out;
  }
  auto esc = [](const std::string& s) { return HtmlEscape(s); };
  std::string h = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + esc(head) +
                  "</title>\n<style>body{font-family:sans-serif;margin:1.5em}li{margin:.4em 0}"
                  "code{background:#f2f2f2}</style>\n</head>\n<body>\n<h1>" +
                  esc(head) + "</h1>\n";
  auto section = [&](const char* title, const std::vector<const Mistake*>& list, const char* none) {
    h += "<h2>" + esc(title) + "</h2>\n";
    if (list.empty()) {
      h += "<p>" + esc(none) + "</p>\n";
      return;
    }
    h += "<ul>\n";
    for (const auto* m : list) {
      Item it = item(*m);
      h += "<li><b>" + esc(it.title) + "</b>";
      if (!it.meaning.empty()) h += "<br>" + esc(it.meaning);
      if (!it.report.empty()) h += "<br><code>" + esc(it.report) + "</code>";
      h += "<br>" + esc(it.example) + "</li>\n";
    }
    h += "</ul>\n";
  };
  section("Erros na leitura (o programa não chegou a rodar)", reading, none_reading);
  section("Erros de execução", running, none_running);
  h += "<h2>Casos que mais falharam</h2>\n<ul>\n";
  for (const auto& c : worst) h += "<li>" + esc(case_line(c)) + "</li>\n";
  return h + "</ul>\n</body>\n</html>\n";
}

}  // namespace teach
