// `alg corrige`: runs every program of a class on every case, each run in a fresh folder with a
// time and an output limit, all runs in parallel, and reports in Portuguese (text, CSV, HTML).
#include <algorithm>
#include <csignal>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/encoding.h"
#include "common/events.h"
#include "common/interpreter.h"
#include "common/messages.h"
#include "common/source_copy.h"
#include "common/subcommands.h"
#include "common/visible.h"
#include "teach/teach_util.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrompt = "Arquivo a ser aberto: ?\b";
constexpr std::string_view kReading = "Lendo...\n";
constexpr std::string_view kRunning = "Executando...\n";

// One case: the lines typed after the file name, and what the program must write.
struct Case {
  std::string Name;
  bool Folder = false;       // a case folder of the project's format
  std::string FilesDir;      // Folder: copied into the run's folder
  std::string Typed;         // cp850, the lines typed after the file name
  std::string Expected;      // pairs: the program's own output (cp850); folders: all of stdout
  int ExpectedStatus = 0;    // folders only
};

// The outcome of one program on one case. Label is one of the report's words.
struct Outcome {
  std::string Program;
  std::string CaseName;
  std::string Label;   // "ok", "rejeitado", "erro de execução", "tempo esgotado", ...
  std::string Detail;  // UTF-8, may hold line ends (the diff)
  std::string Fault;   // the checker's own failure: no verdict, the correction stops (status 3)
};

struct Options {
  bool Lite = false;
  bool Flexible = false;
  std::string Model;
  double Seconds = 5.0;
  std::size_t OutputLimit = 1024 * 1024;
  std::string Csv, Html;
  int Part = 0, Parts = 0;  // --parte K/N: K in 1..N
  bool Join = false;
  unsigned Jobs = 0;
  std::vector<std::string> Args;
};

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "alg corrige: %s\n", why);
  std::fputs(
      "uso: alg corrige [--lite] [--modelo SOLUCAO.alg] [--tempo S] [--limite-saida BYTES]\n"
      "                 [--flexivel] [--csv ARQ] [--html ARQ] [--parte K/N] [--processos N]\n"
      "                 CASOS PROGRAMAS...\n"
      "     alg corrige --juntar [--csv ARQ] [--html ARQ] RELATORIO.csv...\n"
      "CASOS é uma pasta com pares NOME.entrada/NOME.saida ou pastas de caso.\n"
      "Saída: 0 todos passaram, 1 algum falhou, 3 a correção não pôde ser feita.\n",
      why == nullptr ? stdout : stderr);
  return why == nullptr ? 0 : 3;
}

bool ParseSize(std::string_view s, std::size_t& out) {
  std::size_t mult = 1;
  if (!s.empty() && (s.back() == 'k' || s.back() == 'K')) mult = 1024, s.remove_suffix(1);
  else if (!s.empty() && (s.back() == 'm' || s.back() == 'M')) mult = 1024 * 1024, s.remove_suffix(1);
  std::size_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v == 0) return false;
  out = v * mult;
  return true;
}

bool ParseSeconds(std::string s, double& out) {
  std::replace(s.begin(), s.end(), ',', '.');
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || !(v > 0) || v > 86400) return false;
  out = v;
  return true;
}

// ---- Cases ----

// A text file of the teacher's in code page 850: converted from UTF-8 when it is valid UTF-8
// (as it should be), taken as it is otherwise.
std::string TeacherText(std::string_view text) {
  return enc::IsValidUtf8(text) ? enc::Utf8ToCp850(text) : std::string(text);
}

// The lines typed after the file name: line ends made plain, as typed on a console.
std::string TypedLines(std::string_view utf8) {
  std::string t = TeacherText(utf8);
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) out += t[i];
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string ExpectedText(std::string_view utf8) {
  std::string t = TeacherText(utf8);
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) out += t[i];
  return out;
}

bool LoadFolderCase(const fs::path& dir, bool lite, bool need_expected, Case& c, std::string& why) {
  auto pick = [&](const char* base, const char* ext) {
    fs::path own = dir / (std::string(base) + "-lite" + ext);
    if (lite && fs::exists(own)) return own;
    return dir / (std::string(base) + ext);
  };
  c.Name = dir.filename().string();
  c.Folder = true;
  if (fs::is_directory(dir / "files")) c.FilesDir = (dir / "files").string();
  auto input = teach::ReadWholeFile(pick("input", "").string());
  std::string typed = input.value_or("");
  std::size_t nl = typed.find('\n');
  c.Typed = nl == std::string::npos ? std::string() : typed.substr(nl + 1);
  if (need_expected) {
    auto out = teach::ReadWholeFile(pick("expected", ".out").string());
    if (!out) {
      why = "o caso " + c.Name + " não tem expected.out";
      return false;
    }
    c.Expected = *out;
  }
  if (auto st = teach::ReadWholeFile(pick("status", "").string())) c.ExpectedStatus = std::atoi(st->c_str());
  return true;
}

bool IsCaseFolder(const fs::path& dir) {
  return fs::exists(dir / "input") || fs::exists(dir / "expected.out") || fs::exists(dir / "expected-lite.out");
}

bool LoadCases(const std::string& where, const Options& o, std::vector<Case>& cases, std::string& why) {
  std::error_code ec;
  fs::path root(where);
  if (!fs::is_directory(root, ec)) {
    why = "a pasta de casos " + where + " não existe";
    return false;
  }
  bool need_expected = o.Model.empty();
  if (IsCaseFolder(root)) {
    Case c;
    if (!LoadFolderCase(root, o.Lite, need_expected, c, why)) return false;
    cases.push_back(std::move(c));
    return true;
  }
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(root, ec)) entries.push_back(e.path());
  std::sort(entries.begin(), entries.end());
  for (const auto& p : entries) {
    if (fs::is_directory(p) && IsCaseFolder(p)) {
      Case c;
      if (!LoadFolderCase(p, o.Lite, need_expected, c, why)) return false;
      cases.push_back(std::move(c));
    } else if (p.extension() == ".entrada") {
      Case c;
      c.Name = p.stem().string();
      auto in = teach::ReadWholeFile(p.string());
      if (!in) {
        why = "não foi possível ler " + p.string();
        return false;
      }
      c.Typed = TypedLines(*in);
      if (need_expected) {
        fs::path out = p;
        out.replace_extension(".saida");
        auto exp = teach::ReadWholeFile(out.string());
        if (!exp) {
          why = "o caso " + c.Name + " não tem o arquivo " + out.filename().string();
          return false;
        }
        c.Expected = ExpectedText(*exp);
      }
      cases.push_back(std::move(c));
    }
  }
  if (cases.empty()) {
    why = "nenhum caso em " + where + " (NOME.entrada e NOME.saida, ou pastas de caso)";
    return false;
  }
  return true;
}

// ---- One run ----

struct RunJob {
  std::string Interpreter;
  std::string Base;  // the folder that holds the runs' folders
  teach::RunLimits Limits;
  bool Lite = false;
};

std::atomic<unsigned> RunCounter{0};

// Ctrl-C or a termination request: the runs under way are stopped, the temporary folders
// removed, and the checker ends with 128 + the signal.
std::atomic<int> StopSignal{0};
std::atomic<bool> Faulted{false};  // a failure of the checker's own: the other runs are not started
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler sets StopSignal");
void OnStop(int sig) { StopSignal = sig; }

// Runs the source (already cp850) on the case in a fresh folder. A folder that cannot be made
// or written is the checker's fault (RunResult::Fault), never the program's.
teach::RunResult RunOne(const RunJob& job, const std::string& source_name, const std::string& source,
                        const Case& c) {
  std::string dir = job.Base + "/r" + std::to_string(RunCounter++);
  std::error_code ec;
  teach::RunResult r;
  if (!fs::create_directory(dir, ec)) {
    r.Fault = "não foi possível criar uma pasta em " + job.Base + ": " + ec.message();
    return r;
  }
  if (!c.FilesDir.empty()) fs::copy(c.FilesDir, dir, fs::copy_options::recursive, ec);
  if (ec) {
    r.Fault = "não foi possível copiar os arquivos do caso " + c.Name + " para " + job.Base + ": " + ec.message();
  } else if (!teach::WriteWholeFile(dir + "/" + source_name, source) ||
             !teach::WriteWholeFile(dir + "/.entrada", source_name + "\n" + c.Typed)) {
    r.Fault = "não foi possível escrever na pasta temporária " + job.Base + " (disco cheio?)";
  } else {
    r = teach::RunInFolder(job.Interpreter, dir, dir + "/.entrada", job.Limits);
    // The dump is written in the run's folder: a write fault there is the temporary folder's.
    if (r.Fault.empty() && r.Started && !r.TimedOut && !r.OutputExceeded && r.ExitStatus == 101)
      r.Fault = "o interpretador não conseguiu gravar o PROG.DMP na pasta temporária " + job.Base +
                " (erro de execução 101: disco cheio?)";
  }
  teach::RemoveTree(dir);
  return r;
}

// The text after the prompt and "Lendo...", when the program was accepted and ran:
// everything after "Executando...". Positions only: the program's own output is not searched.
bool ProgramOutput(const std::string& out, std::size_t& begin) {
  std::string head = std::string(kPrompt) + std::string(kReading) + std::string(kRunning);
  if (out.compare(0, head.size(), head) != 0) return false;
  begin = head.size();
  return true;
}

// Where the program's own output lies in a run's output, as its event channel tells: from the
// start of the execution phase to the dump's line (or the end). False when it did not run.
bool ProgramSpan(const teach::RunResult& r, const alg::RunEvents& ev, std::size_t& begin, std::size_t& end) {
  begin = end = r.Output.size();
  if (!ev.executed || ev.output_running < 0) return false;
  begin = std::min(static_cast<std::size_t>(ev.output_running), r.Output.size());
  if (ev.output_dump >= 0) end = std::clamp(static_cast<std::size_t>(ev.output_dump), begin, r.Output.size());
  return true;
}

// The line of the output that begins at `at` (a report's place from the channel).
std::string LineAt(const std::string& out, std::int64_t at) {
  if (at < 0 || static_cast<std::size_t>(at) >= out.size()) return {};
  const std::size_t from = static_cast<std::size_t>(at);
  const std::size_t nl = out.find('\n', from);
  return out.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
}

std::string LastLine(const std::string& out) {
  std::string_view s = out;
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  std::size_t nl = s.rfind('\n');
  return std::string(nl == std::string_view::npos ? s : s.substr(nl + 1));
}

std::string Visible(std::string_view cp850) {
  std::string u = enc::Cp850ToUtf8(cp850);
  std::string out;
  for (char ch : u) {
    if (ch == '\b') out += "␈";
    else if (ch == '\r') out += "␍";
    else if (ch == '\t') out += "␉";
    else out += ch;
  }
  return ShowControls(out);
}

std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t nl = s.find('\n', at);
    if (nl == std::string_view::npos) {
      lines.emplace_back(s.substr(at));
      break;
    }
    lines.emplace_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

// Folds the letters of a cp850 text to lower case: ASCII and the accented letters.
char FoldCp850(char ch) {
  auto u = static_cast<unsigned char>(ch);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  static const std::pair<unsigned char, unsigned char> kPairs[] = {
      {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91}, {0x99, 0x94},
      {0x9A, 0x81}, {0xA5, 0xA4}, {0xB5, 0xA0}, {0xB6, 0x83}, {0xB7, 0x85}, {0xC7, 0xC6},
      {0xD2, 0x88}, {0xD3, 0x89}, {0xD4, 0x8A}, {0xD6, 0xA1}, {0xD7, 0x8C}, {0xD8, 0x8B},
      {0xDE, 0x8D}, {0xE0, 0xA2}, {0xE2, 0x93}, {0xE3, 0x95}, {0xE5, 0xE4}, {0xE9, 0xA3},
      {0xEA, 0x96}, {0xEB, 0x97}, {0xED, 0xEC}, {0x9D, 0x9B}, {0xE8, 0xE7}, {0xD1, 0xD0}};
  for (auto [upper, lower] : kPairs)
    if (u == upper) return static_cast<char>(lower);
  return ch;
}

// The flexible reading of an output: no prompt marks ("?" and its backspace, "(S,N)?"), no
// blanks at line ends, no empty lines at the end, letters in one case.
std::string Flexible(std::string_view s) {
  std::string no_marks;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, 7, "(S,N)?\b") == 0) i += 7;
    else if (s.compare(i, 2, "?\b") == 0) i += 2;
    else no_marks += s[i++];
  }
  std::string out;
  for (std::string line : SplitLines(no_marks)) {
    // A mark written by hand without its backspace, at the start of a line.
    for (;;) {
      if (line.compare(0, 6, "(S,N)?") == 0) line.erase(0, 6);
      else if (!line.empty() && line[0] == '?') line.erase(0, 1);
      else break;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\b'))
      line.pop_back();
    for (char& ch : line) ch = FoldCp850(ch);
    out += line;
    out += '\n';
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  if (out == "\n") out.clear();
  return out;
}

// A short diff: the first differing line and up to two after it.
std::string ShortDiff(const std::string& expected, const std::string& got) {
  auto e = SplitLines(expected), g = SplitLines(got);
  std::size_t i = 0;
  while (i < e.size() && i < g.size() && e[i] == g[i]) ++i;
  // Same lines, different endings (a missing final line end).
  std::string out;
  if (i == e.size() && i == g.size()) {
    return "as linhas são iguais, mas " + std::string(expected.size() > got.size()
                                                          ? "falta a quebra de linha no fim"
                                                          : "sobra uma quebra de linha no fim");
  }
  for (std::size_t k = i; k < i + 3 && (k < e.size() || k < g.size()); ++k) {
    if (k < e.size() && k < g.size() && e[k] == g[k]) continue;
    if (!out.empty()) out += '\n';
    out += "linha " + std::to_string(k + 1) + ":\n";
    out += "  esperado: " + (k < e.size() ? "\"" + Visible(e[k]) + "\"" : std::string("(fim da saída)")) + "\n";
    out += "  obtido:   " + (k < g.size() ? "\"" + Visible(g[k]) + "\"" : std::string("(fim da saída)"));
  }
  return out;
}

// The report "Runtime error N at 0x........" is the last thing written; the program's own
// unfinished line may stand before it on the same line.
// The report "Runtime error N at 0x........" where the channel says it begins (the program's
// own unfinished line may stand before it on the same line).
std::string RuntimeDetail(const std::string& out, const alg::RunEvents& ev, int status) {
  std::string line = ev.error_at >= 0 ? LineAt(out, ev.error_at) : LastLine(out);
  const alg::Message* m = alg::MessageTable::Builtin().Find("execucao", std::to_string(status));
  std::string meaning = m != nullptr ? m->significado : std::string();
  std::string d = Visible(line);
  if (!meaning.empty()) d += " — " + meaning;
  return d;
}

// Judges one run against its case.
Outcome Judge(const Options& o, const Case& c, const teach::RunResult& r) {
  Outcome x;
  const alg::RunEvents ev = alg::ReadEvents(r.Events);
  std::size_t begin = 0, end = 0;
  const bool ran = ProgramSpan(r, ev, begin, end);
  x.CaseName = c.Name;
  if (!r.Fault.empty()) {
    x.Fault = r.Fault;
    return x;
  }
  if (!r.Started) {
    x.Label = "não executado";
    x.Detail = "o interpretador não pôde ser iniciado";
    return x;
  }
  if (r.TimedOut) {
    x.Label = "tempo esgotado";
    char buf[64];
    std::snprintf(buf, sizeof buf, "mais de %g s", o.Seconds);
    x.Detail = buf;
    for (char& ch : x.Detail)
      if (ch == '.') ch = ',';
    // What it wrote before the stop: each complete line reaches us as it is written.
    std::string shown = ran ? r.Output.substr(begin) : r.Output;
    auto lines = SplitLines(shown);
    if (lines.empty()) {
      x.Detail += "; não escreveu nada antes de parar";
    } else {
      constexpr std::size_t kShown = 3;
      x.Detail += lines.size() > kShown ? "; as últimas linhas que escreveu antes de parar:"
                                        : "; o que escreveu antes de parar:";
      for (std::size_t i = lines.size() > kShown ? lines.size() - kShown : 0; i < lines.size(); ++i)
        x.Detail += "\n\"" + Visible(lines[i]) + "\"";
    }
    return x;
  }
  if (r.OutputExceeded) {
    x.Label = "saída grande demais";
    x.Detail = "mais de " + std::to_string(o.OutputLimit) + " bytes";
    return x;
  }
  if (r.Signal != 0) {
    x.Label = "interrompido";
    x.Detail = "o interpretador terminou pelo sinal " + std::to_string(r.Signal);
    return x;
  }
  bool must_run = !c.Folder;
  if (c.Folder) {
    if (r.Output == c.Expected && r.ExitStatus == c.ExpectedStatus) {
      x.Label = "ok";
      return x;
    }
    std::size_t ignored = 0;
    must_run = ProgramOutput(c.Expected, ignored);
  }
  if (r.ExitStatus == 1) {
    x.Label = "rejeitado";
    x.Detail = Visible(LastLine(r.Output));
    return x;
  }
  if (r.ExitStatus == 255) {
    x.Label = "erro interno";
    x.Detail = Visible(LastLine(r.Output));
    return x;
  }
  if (r.ExitStatus != 0 && (!c.Folder || c.ExpectedStatus == 0)) {
    x.Label = "erro de execução";
    x.Detail = RuntimeDetail(r.Output, ev, r.ExitStatus);
    return x;
  }
  if (!ran && must_run) {
    x.Label = "rejeitado";
    // The first report line of the reading phase, where the channel says it is.
    x.Detail = ev.reading_errors.empty() ? std::string() : Visible(LineAt(r.Output, ev.reading_errors[0].at));
    return x;
  }
  std::string got, want;
  if (c.Folder) {
    got = r.Output, want = c.Expected;
    if (r.ExitStatus != c.ExpectedStatus && got == want) {
      x.Label = "saída diferente";
      x.Detail = "estado de saída " + std::to_string(r.ExitStatus) + ", esperado " + std::to_string(c.ExpectedStatus);
      return x;
    }
  } else {
    got = r.Output.substr(begin, end - begin);
    want = c.Expected;
  }
  if (o.Flexible) {
    got = Flexible(got);
    want = Flexible(want);
  }
  if (got == want) {
    x.Label = "ok";
  } else {
    x.Label = "saída diferente";
    x.Detail = ShortDiff(want, got);
  }
  return x;
}

// ---- Reports ----

struct Table {
  std::vector<std::string> Programs;  // in report order
  std::vector<std::string> Cases;
  std::map<std::pair<std::string, std::string>, Outcome> Cells;
};

Table MakeTable(const std::vector<Outcome>& outcomes) {
  Table t;
  std::set<std::string> seen_p, seen_c;
  for (const auto& x : outcomes) {
    if (seen_p.insert(x.Program).second) t.Programs.push_back(x.Program);
    if (seen_c.insert(x.CaseName).second) t.Cases.push_back(x.CaseName);
    t.Cells[{x.Program, x.CaseName}] = x;
  }
  std::sort(t.Programs.begin(), t.Programs.end());
  std::sort(t.Cases.begin(), t.Cases.end());
  return t;
}

std::string Indent(const std::string& text, const std::string& pad) {
  std::string out = pad;
  for (char ch : text) {
    out += ch;
    if (ch == '\n') out += pad;
  }
  return out;
}

std::string TextReport(const Table& t, std::size_t& failed_programs) {
  std::string out;
  failed_programs = 0;
  std::size_t ok_runs = 0, runs = 0;
  for (const auto& p : t.Programs) {
    std::vector<const Outcome*> bad;
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      if (it == t.Cells.end()) continue;
      ++runs;
      if (it->second.Label == "ok") ++ok_runs;
      else bad.push_back(&it->second);
    }
    const std::string shown = ShowControls(p);
    if (bad.empty()) {
      out += shown + ": ok\n";
      continue;
    }
    ++failed_programs;
    // A program that fails every case in the same way is reported once.
    bool same = bad.size() == t.Cases.size() && bad[0]->Detail.find('\n') == std::string::npos;
    for (const auto* b : bad) same = same && b->Label == bad[0]->Label && b->Detail == bad[0]->Detail;
    if (same) {
      out += shown + ": " + bad[0]->Label + (bad[0]->Detail.empty() ? "" : ": " + bad[0]->Detail) +
             (bad[0]->Label == "rejeitado" || t.Cases.size() == 1 ? "\n" : " (em todos os casos)\n");
      continue;
    }
    out += shown + ": falhou em " + std::to_string(bad.size()) + " de " + std::to_string(t.Cases.size()) +
           (t.Cases.size() == 1 ? " caso\n" : " casos\n");
    for (const auto* b : bad) {
      out += "  " + ShowControls(b->CaseName) + ": " + b->Label;
      if (b->Detail.find('\n') == std::string::npos) {
        if (!b->Detail.empty()) out += ": " + b->Detail;
        out += "\n";
      } else {
        out += "\n" + Indent(b->Detail, "    ") + "\n";
      }
    }
  }
  out += "Resumo: " + std::to_string(t.Programs.size() - failed_programs) + " de " +
         std::to_string(t.Programs.size()) + " programas passaram em todos os casos; " +
         std::to_string(ok_runs) + " de " + std::to_string(runs) + " execuções corretas.\n";
  return out;
}

std::string CsvReport(const Table& t) {
  std::string out = "programa,caso,resultado,detalhe\n";
  for (const auto& p : t.Programs)
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      if (it == t.Cells.end()) continue;
      out += teach::CsvField(ShowControls(p)) + "," + teach::CsvField(ShowControls(c)) + "," + teach::CsvField(it->second.Label) + "," +
             teach::CsvField(it->second.Detail) + "\n";
    }
  return out;
}

std::string HtmlReport(const Table& t, const std::string& summary) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Correção dos programas</title>\n<style>\n"
      "body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}\n"
      "th,td{border:1px solid #999;padding:.3em .6em;vertical-align:top;text-align:left}\n"
      "td.ok{background:#d9f2d9}td.falha{background:#f8d7d7}\n"
      "summary{cursor:pointer}pre{margin:.4em 0;white-space:pre-wrap;max-width:40em}\n"
      "</style>\n</head>\n<body>\n<h1>Correção dos programas</h1>\n<p>" +
      teach::HtmlEscape(summary) + "</p>\n<table>\n<thead><tr><th>Programa</th>";
  for (const auto& c : t.Cases) h += "<th>" + teach::HtmlEscape(ShowControls(c)) + "</th>";
  h += "</tr></thead>\n<tbody>\n";
  for (const auto& p : t.Programs) {
    h += "<tr><th>" + teach::HtmlEscape(ShowControls(p)) + "</th>";
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      if (it == t.Cells.end()) {
        h += "<td></td>";
        continue;
      }
      const Outcome& x = it->second;
      if (x.Label == "ok") {
        h += "<td class=\"ok\">ok</td>";
      } else {
        h += "<td class=\"falha\"><details><summary>" + teach::HtmlEscape(x.Label) + "</summary><pre>" +
             teach::HtmlEscape(x.Detail) + "</pre></details></td>";
      }
    }
    h += "</tr>\n";
  }
  h += "</tbody>\n</table>\n</body>\n</html>\n";
  return h;
}

bool ReadCsvReport(const std::string& path, std::vector<Outcome>& outcomes, std::string& why) {
  auto text = teach::ReadWholeFile(path);
  if (!text) {
    why = "não foi possível ler " + path;
    return false;
  }
  std::size_t pos = 0;
  auto header = teach::CsvRecord(*text, pos);
  if (header.size() != 4 || header[0] != "programa" || header[3] != "detalhe") {
    why = path + " não é um relatório CSV de alg corrige";
    return false;
  }
  while (pos < text->size()) {
    auto f = teach::CsvRecord(*text, pos);
    if (f.size() == 1 && f[0].empty()) continue;
    if (f.size() != 4) {
      why = path + ": registro com " + std::to_string(f.size()) + " campos";
      return false;
    }
    outcomes.push_back({f[0], f[1], f[2], f[3], {}});
  }
  return true;
}

int Finish(const Options& o, const std::vector<Outcome>& outcomes) {
  Table t = MakeTable(outcomes);
  std::size_t failed = 0;
  std::string text = TextReport(t, failed);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::string summary = SplitLines(text).back();
  std::string why;
  if (!o.Csv.empty() && !teach::ReplaceFile(o.Csv, CsvReport(t), why)) {
    std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
    return 3;
  }
  if (!o.Html.empty() && !teach::ReplaceFile(o.Html, HtmlReport(t, summary), why)) {
    std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
    return 3;
  }
  return failed == 0 ? 0 : 1;
}

// Runs `count` jobs on every core.
template <typename Job>
void Parallel(std::size_t count, unsigned jobs, Job job) {
  std::atomic<std::size_t> next{0};
  unsigned n = jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
  if (n > count) n = static_cast<unsigned>(count);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < n; ++w)
    pool.emplace_back([&] {
      for (std::size_t i; StopSignal == 0 && !Faulted && (i = next++) < count;) job(i);
    });
  for (auto& th : pool) th.join();
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& why) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        why = a + " precisa de um valor";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--lite") o.Lite = true;
    else if (a == "--flexivel") o.Flexible = true;
    else if (a == "--juntar") o.Join = true;
    else if (a == "--modelo") { if (!value(o.Model)) return false; }
    else if (a == "--csv") { if (!value(o.Csv)) return false; }
    else if (a == "--html") { if (!value(o.Html)) return false; }
    else if (a == "--tempo") {
      if (!value(v)) return false;
      if (!ParseSeconds(v, o.Seconds)) { why = "tempo inválido: " + v; return false; }
    } else if (a == "--limite-saida") {
      if (!value(v)) return false;
      if (!ParseSize(v, o.OutputLimit)) { why = "limite de saída inválido: " + v; return false; }
    } else if (a == "--processos") {
      if (!value(v)) return false;
      o.Jobs = static_cast<unsigned>(std::atoi(v.c_str()));
    } else if (a == "--parte") {
      if (!value(v)) return false;
      int k = 0, n = 0;
      char extra = 0;
      if (std::sscanf(v.c_str(), "%d/%d%c", &k, &n, &extra) != 2 || n < 1 || k < 1 || k > n) {
        why = "parte inválida: " + v + " (use K/N, com 1 <= K <= N)";
        return false;
      }
      o.Part = k, o.Parts = n;
    } else if (a == "--") {
      for (++i; i < argc; ++i) o.Args.emplace_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      why = "opção desconhecida: " + a;
      return false;
    } else {
      o.Args.push_back(a);
    }
  }
  return true;
}

}  // namespace

int CorrigeMain(int argc, char** argv) {
  Options o;
  std::string why;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--ajuda") == 0 || std::strcmp(argv[i], "--help") == 0) {
      Usage(nullptr);
      return 0;
    }
  if (!ParseOptions(argc, argv, o, why)) return Usage(why.c_str());
  // A file size limit makes writes fail (and is reported) instead of killing the checker.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  if (o.Join) {
    if (o.Args.empty()) return Usage("--juntar precisa de relatórios CSV");
    std::vector<Outcome> all;
    for (const auto& f : o.Args)
      if (!ReadCsvReport(f, all, why)) {
        std::fprintf(stderr, "alg corrige: %s\n", why.c_str());
        return 3;
      }
    return Finish(o, all);
  }

  if (o.Args.size() < 2) return Usage("indique a pasta de casos e ao menos um programa");
  std::vector<Case> cases;
  if (!LoadCases(o.Args[0], o, cases, why)) {
    std::fprintf(stderr, "alg corrige: %s\n", why.c_str());
    return 3;
  }
  std::vector<std::string> programs(o.Args.begin() + 1, o.Args.end());
  std::sort(programs.begin(), programs.end());
  if (o.Parts != 0) {
    std::vector<std::string> mine;
    for (std::size_t i = 0; i < programs.size(); ++i)
      if (static_cast<int>(i % static_cast<std::size_t>(o.Parts)) == o.Part - 1) mine.push_back(programs[i]);
    programs.swap(mine);
  }

  RunJob job;
  job.Lite = o.Lite;
  job.Limits.Seconds = o.Seconds;
  job.Limits.OutputBytes = o.OutputLimit;
  job.Interpreter = alg::FindInterpreter(o.Lite ? "algexec-lite" : "algexec");
  if (job.Interpreter.empty()) {
    std::fprintf(stderr, "alg corrige: o interpretador %s não foi encontrado ao lado de alg nem no PATH\n",
                 o.Lite ? "algexec-lite" : "algexec");
    return 3;
  }
  job.Limits.Stop = &StopSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, OnStop);

  job.Base = teach::MakeTempFolder("alg-corrige-");
  if (job.Base.empty()) {
    std::fprintf(stderr, "alg corrige: não foi possível criar uma pasta temporária\n");
    return 3;
  }

  // The sources, read as alg reads them. A file that cannot be read fails on every case.
  struct Source {
    std::string Label, FileName, Text;
    bool Readable = false;
  };
  std::vector<Source> sources;
  for (const auto& p : programs) {
    Source s;
    s.Label = p;
    // The copy keeps the file's own name when the prompt can take it as it is.
    s.FileName = teach::BaseName(p);
    bool plain = !s.FileName.empty() && s.FileName[0] != '.' && s.FileName.size() <= 100;
    for (char ch : s.FileName) plain = plain && static_cast<unsigned char>(ch) >= 32;
    if (!plain) s.FileName = "programa.alg";
    alg::PreparedSource prepared = alg::PrepareSource(p, alg::SourceReading::Auto);
    s.Readable = alg::ReadWholeFile(prepared.open_name, s.Text);
    sources.push_back(std::move(s));
  }

  int status = 0;
  if (!o.Model.empty()) {
    alg::PreparedSource prepared = alg::PrepareSource(o.Model, alg::SourceReading::Auto);
    std::string model;
    if (!alg::ReadWholeFile(prepared.open_name, model)) {
      std::fprintf(stderr, "alg corrige: não foi possível ler a solução %s\n", o.Model.c_str());
      status = 3;
    } else {
      std::string name = teach::BaseName(o.Model);
      std::vector<std::string> failures(cases.size());
      std::vector<std::string> faults(cases.size());
      Parallel(cases.size(), o.Jobs, [&](std::size_t i) {
        Case& c = cases[i];
        teach::RunResult r = RunOne(job, name, model, c);
        std::size_t begin = 0, end = 0;
        if (!r.Started || r.TimedOut || r.OutputExceeded || r.Signal != 0 || r.ExitStatus != 0 ||
            !ProgramSpan(r, alg::ReadEvents(r.Events), begin, end)) {
          Case probe = c;
          probe.Folder = false;
          Outcome x = Judge(o, probe, r);
          if (!x.Fault.empty()) {
            faults[i] = x.Fault;
            Faulted = true;
            return;
          }
          failures[i] = c.Name + ": " + x.Label + (x.Detail.empty() ? "" : ": " + x.Detail);
          return;
        }
        if (c.Folder) {
          c.Expected = r.Output;
          c.ExpectedStatus = 0;
        } else {
          c.Expected = r.Output.substr(begin, end - begin);
        }
      });
      for (const auto& f : faults)
        if (!f.empty() && status == 0) {
          std::fprintf(stderr, "alg corrige: %s\n", ShowControls(f).c_str());
          status = 3;
        }
      for (const auto& f : failures)
        if (!f.empty() && status == 0) {
          std::fprintf(stderr, "alg corrige: a solução %s falhou no caso %s\n", ShowControls(o.Model).c_str(), f.c_str());
          status = 3;
        }
    }
  }

  std::vector<Outcome> outcomes(sources.size() * cases.size());
  if (status == 0) {
    Parallel(outcomes.size(), o.Jobs, [&](std::size_t i) {
      const Source& s = sources[i / cases.size()];
      const Case& c = cases[i % cases.size()];
      Outcome x;
      if (!s.Readable) {
        x.CaseName = c.Name;
        x.Label = "não executado";
        x.Detail = "não foi possível ler o arquivo";
      } else {
        x = Judge(o, c, RunOne(job, s.FileName, s.Text, c));
        if (!x.Fault.empty()) Faulted = true;
      }
      x.Program = s.Label;
      outcomes[i] = std::move(x);
    });
  }
  teach::RemoveTree(job.Base);
  if (StopSignal != 0) {
    std::fputs("alg corrige: interrompido\n", stderr);
    return 128 + StopSignal;
  }
  if (status != 0) return status;
  for (const auto& x : outcomes)
    if (!x.Fault.empty()) {
      std::fprintf(stderr, "alg corrige: %s; a correção não foi feita\n", ShowControls(x.Fault).c_str());
      return 3;
    }
  return Finish(o, outcomes);
}
