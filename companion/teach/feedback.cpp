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

namespace {

// One mistake (a message of the reading or an error of execution) and the programs that made it.
struct Mistake {
  std::string kind, code;
  std::vector<std::string> programs;
  const RunRecord* example = nullptr;
  std::string example_program;
};

// How one case went across the class.
struct CaseCount {
  std::size_t failed = 0, runs = 0;
  std::map<std::string, std::size_t> labels;
  bool hidden = false;
};

// What the class did: its mistakes, and each case's counts with the cases in the order first run.
struct ClassTally {
  std::map<std::pair<std::string, std::string>, Mistake> found;
  std::map<std::string, CaseCount> cases;
  std::vector<std::string> case_order;
};

ClassTally Tally(const std::vector<StudentRuns>& students) {
  ClassTally t;
  for (const auto& s : students) {
    std::set<std::pair<std::string, std::string>> mine;
    for (const auto* r : s.Runs) {
      auto [it, fresh] = t.cases.try_emplace(r->CaseName);
      if (fresh) t.case_order.push_back(r->CaseName);
      ++it->second.runs;
      it->second.hidden = it->second.hidden || r->Hidden;
      if (r->Label != "ok") ++it->second.failed, ++it->second.labels[r->Label];
      if (r->MistakeKind.empty()) continue;
      auto key = std::make_pair(r->MistakeKind, r->MistakeCode);
      Mistake& m = t.found[key];
      m.kind = r->MistakeKind, m.code = r->MistakeCode;
      if (m.example == nullptr) m.example = r, m.example_program = s.Program;
      if (mine.insert(key).second) m.programs.push_back(s.Program);
    }
  }
  return t;
}

// The mistakes of the reading (or of the execution), made by the most programs first.
std::vector<const Mistake*> MostMadeFirst(const ClassTally& t, bool reading) {
  std::vector<const Mistake*> list;
  for (const auto& [key, m] : t.found)
    if ((m.kind == "leitura") == reading) list.push_back(&m);
  std::stable_sort(list.begin(), list.end(), [](const Mistake* a, const Mistake* b) {
    if (a->programs.size() != b->programs.size()) return a->programs.size() > b->programs.size();
    return a->code < b->code;
  });
  return list;
}

std::string ProgramCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " programa" : " programas"); }

// The cases, the most failed first, each as its line of the report.
std::vector<std::string> WorstCaseLines(const ClassTally& t) {
  std::vector<std::string> worst = t.case_order;
  std::stable_sort(worst.begin(), worst.end(), [&](const std::string& a, const std::string& b) {
    return t.cases.at(a).failed > t.cases.at(b).failed;
  });
  for (std::string& c : worst) {
    const CaseCount& k = t.cases.at(c);
    std::string l = ShowControls(c) + (k.hidden ? " (oculto)" : "") + ": falhou em " + std::to_string(k.failed) +
                    " de " + ProgramCount(k.runs);
    std::string why;
    for (const auto& [label, n] : k.labels) why += (why.empty() ? "" : ", ") + label + " " + std::to_string(n);
    c = why.empty() ? l : l + " (" + why + ")";
  }
  return worst;
}

// The row of the message table that explains the mistake, if any.
const alg::Message* MessageRow(const Mistake& m) {
  for (const auto& r : alg::MessageTable::Builtin().Rows())
    if (r.codigo == m.code && (m.kind == "execucao") == (r.tipo == "execucao")) return &r;
  return nullptr;
}

// Each mistake as the report shows it: its title, its meaning, the report, the example.
struct MistakeItem {
  std::string title, meaning, report, example;
};

MistakeItem Describe(const Mistake& m) {
  MistakeItem it;
  const alg::Message* r = MessageRow(m);
  const RunRecord& x = *m.example;
  if (m.kind == "execucao") {
    it.title = "Erro de execução " + m.code;
  } else {
    it.title = r != nullptr ? r->texto : m.code;
    if (!it.title.empty() && it.title[0] >= 'a' && it.title[0] <= 'z') it.title[0] = static_cast<char>(it.title[0] - 'a' + 'A');
  }
  it.title += ": em " + ProgramCount(m.programs.size());
  it.meaning = r != nullptr ? r->significado : std::string();
  it.report = ShowControls(x.MistakeText);
  it.example = "exemplo: " + m.example_program +
               (x.MistakeLine > 0 ? ", linha " + std::to_string(x.MistakeLine) : std::string()) +
               (x.MistakeSource.empty() ? std::string() : ": " + ShowControls(x.MistakeSource));
  return it;
}

// What the report of the class's mistakes says, in the order it says it.
struct MistakesSummary {
  std::string head;
  std::vector<const Mistake*> reading, running;
  std::vector<std::string> worst;  // the lines of the cases
};

constexpr const char* kNoneReading = "Nenhum programa foi rejeitado na leitura.";
constexpr const char* kNoneRunning = "Nenhum erro de execução.";

void AppendTextMistakes(std::string& out, const std::vector<const Mistake*>& list) {
  for (const auto* m : list) {
    MistakeItem it = Describe(*m);
    out += "  " + it.title + "\n";
    if (!it.meaning.empty()) out += "    " + it.meaning + "\n";
    if (!it.report.empty()) out += "    " + it.report + "\n";
    out += "    " + it.example + "\n";
  }
}

std::string MistakesText(const MistakesSummary& s) {
  std::string out = s.head + "\n\nErros na leitura (o programa não chegou a rodar):\n";
  if (s.reading.empty()) out += "  " + std::string(kNoneReading) + "\n";
  AppendTextMistakes(out, s.reading);
  out += "\nErros de execução:\n";
  if (s.running.empty()) out += "  " + std::string(kNoneRunning) + "\n";
  AppendTextMistakes(out, s.running);
  out += "\nCasos que mais falharam:\n";
  for (const auto& c : s.worst) out += "  " + c + "\n";
  return out;
}

void AppendHtmlSection(std::string& h, const char* title, const std::vector<const Mistake*>& list, const char* none) {
  h += "<h2>" + HtmlEscape(title) + "</h2>\n";
  if (list.empty()) {
    h += "<p>" + HtmlEscape(none) + "</p>\n";
    return;
  }
  h += "<ul>\n";
  for (const auto* m : list) {
    MistakeItem it = Describe(*m);
    h += "<li><b>" + HtmlEscape(it.title) + "</b>";
    if (!it.meaning.empty()) h += "<br>" + HtmlEscape(it.meaning);
    if (!it.report.empty()) h += "<br><code>" + HtmlEscape(it.report) + "</code>";
    h += "<br>" + HtmlEscape(it.example) + "</li>\n";
  }
  h += "</ul>\n";
}

std::string MistakesHtml(const MistakesSummary& s) {
  std::string h = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                  HtmlEscape(s.head) +
                  "</title>\n<style>body{font-family:sans-serif;margin:1.5em}li{margin:.4em 0}"
                  "code{background:#f2f2f2}</style>\n</head>\n<body>\n<h1>" +
                  HtmlEscape(s.head) + "</h1>\n";
  AppendHtmlSection(h, "Erros na leitura (o programa não chegou a rodar)", s.reading, kNoneReading);
  AppendHtmlSection(h, "Erros de execução", s.running, kNoneRunning);
  h += "<h2>Casos que mais falharam</h2>\n<ul>\n";
  for (const auto& c : s.worst) h += "<li>" + HtmlEscape(c) + "</li>\n";
  return h + "</ul>\n</body>\n</html>\n";
}

}  // namespace

std::string MistakesReport(const ClassInfo& info, const std::vector<StudentRuns>& students, bool html) {
  const ClassTally t = Tally(students);
  MistakesSummary s;
  s.head = "O que a turma errou: " + ShowControls(info.Exercise) + " (" + ProgramCount(students.size()) + ", " +
           std::to_string(info.Cases) + (info.Cases == 1 ? " caso)" : " casos)");
  s.reading = MostMadeFirst(t, true);
  s.running = MostMadeFirst(t, false);
  s.worst = WorstCaseLines(t);
  return html ? MistakesHtml(s) : MistakesText(s);
}

}  // namespace teach
