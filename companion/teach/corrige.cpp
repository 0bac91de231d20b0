// `alg corrige`: runs every program of a class on every case, each run in a fresh folder with a
// time and an output limit, all runs in parallel; grades each program and reports in Portuguese
// (text, CSV, HTML, JSON, JUnit XML, and the grade and comment lines of an evaluation script).
// The case format is docs/casos.md.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/encoding.h"
#include "base/events.h"
#include "base/visible.h"
#include "common/interpreter.h"
#include "common/messages.h"
#include "common/source_copy.h"
#include "common/subcommands.h"
#include "teach/feedback.h"
#include "teach/grading.h"
#include "teach/similarity.h"
#include "teach/teach_util.h"

namespace fs = std::filesystem;
using teach::RunRecord;

namespace {

using teach::SplitLines;

constexpr std::string_view kPrompt = "Arquivo a ser aberto: ?\b";
constexpr std::string_view kReading = "Lendo...\n";
constexpr std::string_view kRunning = "Executando...\n";
// The verdict of a run stopped by the wall-clock backstop, not by its CPU time.
constexpr const char* kWallLabel = "tempo de relógio esgotado";

// One case: the lines typed after the file name, and what the program must write.
struct Case {
  // Shown in the reports and used to sort the cases. It is the folder's name for a case folder,
  // and the file name without .entrada for a pair.
  std::string Name;
  bool Folder = false;                // a case folder of the project's format
  // Empty when the case brings no files of its own; RunOne then copies nothing.
  std::string FilesDir;               // Folder: copied into the run's folder
  // The name itself is not kept here, because RunOne puts the name of each program's copy in front
  // of these lines.
  std::string Typed;                  // cp850, the lines typed after the file name
  // Filled from the teacher's files, or replaced by the single output of the model's run when
  // --modelo is given. A folder case holds at most one entry.
  std::vector<std::string> Expected;  // pairs: the accepted outputs of the program (cp850); folders: all of stdout
  int ExpectedStatus = 0;             // folders only
  teach::CaseSettings Settings;
  std::string SaidaPath;              // pairs: where NOME.saida is (--gravar-saidas)
  // CorrigeMain sets it after changing the rule, so that --gravar-saidas does not write the output
  // of one run over the teacher's expression.
  bool Regex = false;                 // its rule was regex, set aside for the model's output
};

struct Options {
  bool Lite = false;
  teach::Matching Rule;  // --regra, --flexivel: the rule of cases without their own
  double MaxGrade = 10;
  std::string Model;
  bool SaveOutputs = false;
  double Seconds = 5.0;
  std::size_t OutputLimit = 1024 * 1024;
  std::string Csv, Html, Json, Junit;
  std::string Feedback, Grades, Mistakes;  // --feedback DIR, --notas FILE.csv, --resumo FILE
  std::string Similar;  // --semelhanca: the similarity report
  bool Vpl = false;
  // Parts stays 0 when --parte is not given, and the whole list of programs is then corrected.
  int Part = 0, Parts = 0;  // --parte K/N: K in 1..N
  bool Join = false;
  // 0 leaves the number of threads to Parallel.
  unsigned Jobs = 0;
  std::vector<std::string> Args;
  // Join compares this text between the parts of a correction, so it must come out equal for equal
  // settings.
  std::string Shown;  // the options that change the grading, as the reports show them
};

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
  std::fputs(
      "uso: alg corrige [--lite] [--modelo SOLUCAO.alg [--gravar-saidas]] [--tempo S]\n"
      "                 [--limite-saida BYTES] [--flexivel | --regra REGRA] [--nota-maxima N]\n"
      "                 [--csv ARQ] [--html ARQ] [--json ARQ] [--junit ARQ] [--vpl]\n"
      "                 [--feedback PASTA] [--notas ARQ.csv] [--resumo ARQ]\n"
      "                 [--parte K/N] [--processos N] [--semelhanca ARQ] CASOS PROGRAMAS...\n"
      "     alg corrige --semelhanca ARQ [--lite] [--modelo SOLUCAO.alg] PROGRAMAS...\n"
      "     alg corrige --juntar [--csv ARQ] [--html ARQ] [--json ARQ] [--junit ARQ] [--notas ARQ.csv]\n"
      "                 RELATORIO.csv...\n"
      "CASOS é uma pasta com NOME.entrada e NOME.saida (e NOME.caso), ou pastas de caso.\n"
      "REGRA: exata, flexivel, numeros TOLERANCIA, palavras ou regex.\n"
      "Saída: 0 todos passaram, 1 algum falhou, 3 a correção não pôde ser feita.\n",
      why == nullptr ? stdout : stderr);
  return why == nullptr ? 0 : 3;
}

// Reads a positive whole number with an optional k or m: `64k` gives 64 * 1024 = 65536. The digits
// must use up the whole text, so `k`, `10x` and `-5` are refused, as is 0, and `out` is then left
// as it was.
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
  // A CR goes only when an LF follows it, so a lone CR stays: `3\r\n4` becomes `3\n4`, and the
  // line below completes it to `3\n4\n`.
  for (std::size_t i = 0; i < t.size(); ++i)
    if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) out += t[i];
  // The last line needs its line end to count as typed. An empty text stays empty, which means
  // that nothing is typed, not that one empty line is.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

// A missing file is a success and leaves the case with its default settings. Only a file that
// exists and cannot be read or parsed gives false, with the reason in `why`.
bool LoadSettings(const fs::path& file, Case& c, std::string& why) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  auto text = teach::ReadWholeFile(file.string());
  if (!text) {
    why = "não foi possível ler " + file.string();
    return false;
  }
  return teach::ParseCaseSettings(*text, file.string(), c.Settings, why);
}

// Fills the case from the folder's input, expected.out, status, files and caso. Input and status
// may be missing and then count as empty and 0; expected.out is required only when no model
// supplies the output.
bool LoadFolderCase(const fs::path& dir, bool lite, bool need_expected, Case& c, std::string& why) {
  // With --lite a variant such as expected-lite.out comes before expected.out, and the common file
  // serves when there is no variant. Each file is chosen on its own, so a folder may have a
  // variant for just one of them.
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
  // The first line of `input` is the file name typed at the prompt. It is dropped because the
  // program under test has another name: `soma.alg\n3\n4\n` leaves `3\n4\n`. An input with no line
  // end holds only the name, so nothing is typed after it.
  std::size_t nl = typed.find('\n');
  c.Typed = nl == std::string::npos ? std::string() : typed.substr(nl + 1);
  if (need_expected) {
    auto out = teach::ReadWholeFile(pick("expected", ".out").string());
    if (!out) {
      why = "o caso " + c.Name + " não tem expected.out";
      return false;
    }
    // Taken byte for byte, with no change of encoding or line ends, because Judge first compares
    // it with the whole of standard output as it came.
    c.Expected = {*out};
  }
  if (auto st = teach::ReadWholeFile(pick("status", "").string())) c.ExpectedStatus = std::atoi(st->c_str());
  return LoadSettings(dir / "caso", c, why);
}

// One of the files is enough. A folder that has `input` but lacks expected.out is therefore taken
// as a case and reported as incomplete by LoadFolderCase, instead of being passed over in silence.
bool IsCaseFolder(const fs::path& dir) {
  return fs::exists(dir / "input") || fs::exists(dir / "expected.out") || fs::exists(dir / "expected-lite.out");
}

// NOME.saida, then NOME.saida2, NOME.saida3, ... while they exist.
bool LoadAccepted(const fs::path& entrada, Case& c, std::string& why) {
  fs::path first = entrada;
  first.replace_extension(".saida");
  c.SaidaPath = first.string();
  // The first name has no number and the next ones get 2, 3 and so on after the extension. The
  // search ends at the first gap: with saida, saida2 and saida4, the last is not read. Only a
  // missing first file is an error.
  for (int n = 1;; ++n) {
    fs::path p = first;
    if (n > 1) p += std::to_string(n);
    std::error_code ec;
    if (!fs::exists(p, ec)) {
      if (n > 1) return true;
      why = "o caso " + c.Name + " não tem o arquivo " + p.filename().string();
      return false;
    }
    auto exp = teach::ReadWholeFile(p.string());
    if (!exp) {
      why = "não foi possível ler " + p.string();
      return false;
    }
    c.Expected.push_back(teach::ExpectedFromFile(*exp));
  }
}

// Accepts either one case folder or a folder that holds pairs and case folders side by side. The
// first bad case stops the loading, with its reason in `why`, so no correction runs on an
// incomplete set.
bool LoadCases(const std::string& where, const Options& o, std::vector<Case>& cases, std::string& why) {
  std::error_code ec;
  fs::path root(where);
  if (!fs::is_directory(root, ec)) {
    why = "a pasta de casos " + where + " não existe";
    return false;
  }
  // With a model the expected outputs come from its run, so the .saida and expected.out files need
  // not exist yet.
  bool need_expected = o.Model.empty();
  // The folder given may itself be a case. It is then the only one, and its contents are not
  // searched for others.
  if (IsCaseFolder(root)) {
    Case c;
    if (!LoadFolderCase(root, o.Lite, need_expected, c, why)) return false;
    cases.push_back(std::move(c));
    return true;
  }
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(root, ec)) entries.push_back(e.path());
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
      if (need_expected && !LoadAccepted(p, c, why)) return false;
      // LoadAccepted sets this path when it runs. With a model it does not run, and the path is
      // still needed as the place where --gravar-saidas writes.
      if (!need_expected) {
        fs::path saida = p;
        c.SaidaPath = saida.replace_extension(".saida").string();
      }
      // replace_extension changes the path it is called on, so a copy is used and `p` stays as it
      // is.
      fs::path settings = p;
      if (!LoadSettings(settings.replace_extension(".caso"), c, why)) return false;
      cases.push_back(std::move(c));
    }
  }
  if (cases.empty()) {
    why = "nenhum caso em " + where + " (NOME.entrada e NOME.saida, ou pastas de caso)";
    return false;
  }
  // A directory is listed in no particular order. Sorting gives the runs and the messages the same
  // order each time, with numbers in names compared in the natural way.
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return teach::NaturalLess(a.Name, b.Name); });
  double weights = 0;
  for (const auto& c : cases) weights += c.Settings.Weight;
  // The grade is divided by the sum of the weights, so a sum of 0 leaves nothing to grade by.
  // Written as a negation, the test also refuses a sum that is not a number.
  if (!(weights > 0)) {
    why = "todos os casos têm peso 0: não há nota a dar";
    return false;
  }
  return true;
}

// The exercise's name: the case folder's own, or the folder above it when the case folder has
// a generic name ("exercicio3/casos" is exercicio3).
std::string ExerciseName(const std::string& where) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(where), ec).lexically_normal();
  if (ec) p = fs::path(where).lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  std::string name = p.filename().string();
  for (const char* generic : {"casos", "caso", "testes", "cases", "tests"})
    if (name == generic && !p.parent_path().filename().empty() && p.parent_path() != p.root_path())
      return p.parent_path().filename().string();
  return name;
}

// A hash (64-bit FNV-1a, in hex) of every file below the case folder, by name and content in
// name order, and of the model's source when there is one.
std::string CasesHash(const std::string& where, const std::string& model) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::string_view bytes) {
    for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ 0xFF) * 1099511628211ull;  // the end of a piece: "ab"+"c" is not "a"+"bc"
  };
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), where, ec).generic_string());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    mix(f);
    mix(teach::ReadWholeFile((fs::path(where) / f).string()).value_or(""));
  }
  if (!model.empty()) {
    mix("--modelo");
    mix(teach::ReadWholeFile(model).value_or(""));
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// ---- One run ----

struct RunJob {
  std::string Interpreter;
  std::string Base;  // the folder that holds the runs' folders
  // The limits of the command line. RunOne works on a copy, where a case's own time may replace
  // the general one.
  teach::RunLimits Limits;
  bool Lite = false;
};

// Shared by the threads and never set back, so the model's runs and the programs' runs all get
// different folder names under the same base.
std::atomic<unsigned> RunCounter{0};

// Ctrl-C or a termination request: the runs under way are stopped, the temporary folders
// removed, and the checker ends with 128 + the signal.
std::atomic<int> StopSignal{0};
std::atomic<bool> Faulted{false};  // a failure of the checker's own: the other runs are not started
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler sets StopSignal");
// A signal handler may do very little, so it only stores the number. The threads look at it
// between runs, and the cleaning up and the final report are left to CorrigeMain.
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
    teach::RunLimits limits = job.Limits;
    if (c.Settings.Seconds > 0) limits.Seconds = c.Settings.Seconds;
    // The dump is not graded: it is capped like the output. A second name of PROG.DMP makes the
    // interpreter write it in place, so that a dump cut at the cap shows by its size.
    const std::string dump = dir + "/PROG.DMP";
    limits.FileBytes = job.Limits.OutputBytes;
    const bool capped = teach::WriteWholeFile(dump, "") && link(dump.c_str(), (dir + "/.PROG.DMP").c_str()) == 0;
    r = teach::RunInFolder(job.Interpreter, dir, dir + "/.entrada", limits);
    std::error_code size_ec;
    const bool cut = capped && fs::file_size(dump, size_ec) >= limits.FileBytes && !size_ec;
    if (r.Fault.empty() && r.Started && !r.TimedOut && !r.WallTimedOut && !r.OutputExceeded && r.ExitStatus == 101) {
      const alg::RunEvents ev = alg::ReadEvents(r.Events);
      if (cut && ev.output_dump >= 0 && ev.error_at >= ev.output_dump) {
        // Cut at the cap: the run is what it was up to the dump's failure report.
        r.Output.resize(std::min(r.Output.size(), static_cast<std::size_t>(ev.error_at)));
        r.ExitStatus = 0;
      } else {
        // The dump is written in the run's folder: a write fault there is the temporary folder's.
        r.Fault = "o interpretador não conseguiu gravar o PROG.DMP na pasta temporária " + job.Base +
                  " (erro de execução 101: disco cheio?)";
      }
    }
  }
  teach::RemoveTree(dir);
  return r;
}

// What the channel says of a run: where its phases begin on standard output.
struct Seen {
  alg::RunEvents Ev;
  // Offsets in RunResult::Output. Read keeps Begin <= End <= the size of the output, and OwnOutput
  // relies on this.
  std::size_t Begin = 0, End = 0;  // the program's own output, when it ran
  // False when the program was refused or the interpreter ended before running it; Begin and End
  // then stay 0.
  bool Ran = false;
};

Seen Read(const teach::RunResult& r) {
  Seen s;
  s.Ev = alg::ReadEvents(r.Events);
  const auto size = static_cast<std::int64_t>(r.Output.size());
  // The offsets come from the event channel and the output is kept separately, so an offset may
  // lie beyond the output at hand. Clamping it to 0..size keeps the later substr calls within the
  // text.
  auto at = [&](std::int64_t v) { return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, size)); };
  if (s.Ev.executed && s.Ev.output_running >= 0) {
    s.Ran = true;
    s.Begin = at(s.Ev.output_running);
    // The program's output ends where the dump begins, or else where the run-time report begins,
    // or else with the output itself. With the run at 40, no dump and an error at 55, the program
    // wrote bytes 40 to 54.
    std::int64_t stop = s.Ev.output_dump >= 0 ? s.Ev.output_dump : s.Ev.error_at >= 0 ? s.Ev.error_at : size;
    // Without the maximum, a stop before the beginning would make End - Begin wrap around to a
    // huge length.
    s.End = std::max(s.Begin, at(stop));
  }
  return s;
}

// The line of standard output that begins at `at` (a report line the channel points at).
std::string LineAt(const std::string& out, std::int64_t at) {
  // A negative offset stands for an event that did not happen. It gives an empty line, as does an
  // offset past the end, and the callers need no test of their own.
  if (at < 0 || static_cast<std::size_t>(at) >= out.size()) return {};
  std::size_t from = static_cast<std::size_t>(at), nl = out.find('\n', from);
  return out.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
}

// Whether an expected whole output (a case folder's expected.out, recorded from a run that was
// accepted) reaches "Executando...". This reads the teacher's file, not a run.
bool ExpectedRuns(const std::string& expected) {
  // Judge uses the answer to tell a case that expects a running program from one that expects a
  // refusal.
  std::string head = std::string(kPrompt) + std::string(kReading) + std::string(kRunning);
  return expected.compare(0, head.size(), head) == 0;
}

// Only one final line end is dropped: `a\nb\n` gives `b`, while a text that ends in two line ends
// gives an empty line.
std::string LastLine(const std::string& out) {
  std::string_view s = out;
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  std::size_t nl = s.rfind('\n');
  return std::string(nl == std::string_view::npos ? s : s.substr(nl + 1));
}

// The run-time report: its line on standard output (where the channel says it begins), the
// command and its line, and the meaning of the error.
std::string RuntimeDetail(const std::string& out, const Seen& seen, int status) {
  // Without an error event the last line is the best account of what happened. If that is empty
  // too, the exit status supplies a line, so the detail always says something.
  std::string line = seen.Ev.runtime_error ? LineAt(out, seen.Ev.error_at) : LastLine(out);
  if (line.empty()) line = "Runtime error " + std::to_string(status);
  // Null when the table has no entry for this status; the explanation is then left out.
  const alg::Message* m = alg::MessageTable::Builtin().Find("execucao", std::to_string(status));
  std::string meaning = m != nullptr ? m->significado : std::string();
  std::string d = teach::ShowLine(line);
  if (seen.Ev.error_line > 0)
    d += " na linha " + std::to_string(seen.Ev.error_line) +
         (seen.Ev.error_command.empty() ? "" : ", em " + ShowControls(seen.Ev.error_command));
  if (!meaning.empty()) d += " — " + meaning;
  return d;
}

// Makes the same choice as RunOne, so that the time shown in the report is the one that was
// applied.
double CaseSeconds(const Options& o, const Case& c) { return c.Settings.Seconds > 0 ? c.Settings.Seconds : o.Seconds; }

// The program's own output: the part of standard output between the two offsets the channel
// gave (where the run began and where the dump or a report began).
std::string OwnOutput(const std::string& out, const Seen& seen) { return out.substr(seen.Begin, seen.End - seen.Begin); }

// A record of the case with none of the verdict yet.
RunRecord CaseRecord(const Case& c, double seconds) {
  RunRecord x;
  x.CaseName = c.Name;
  x.Weight = c.Settings.Weight;
  x.Message = c.Settings.Message;
  x.Hidden = c.Settings.Hidden;
  x.Seconds = seconds;
  return x;
}

// A run out of CPU time: the limit, and the last lines it wrote before the stop (each
// complete line reaches us as it is written).
std::string TimedOutDetail(const Options& o, const Case& c, const teach::RunResult& r, const Seen& seen) {
  std::string d = "mais de " + teach::ShowNumber(CaseSeconds(o, c)) + " s de CPU";
  std::string shown = seen.Ran ? r.Output.substr(seen.Begin) : r.Output;
  auto lines = SplitLines(shown);
  if (lines.empty()) return d + "; não escreveu nada antes de parar";
  constexpr std::size_t kShown = 3;
  d += lines.size() > kShown ? "; as últimas linhas que escreveu antes de parar:" : "; o que escreveu antes de parar:";
  for (std::size_t i = lines.size() > kShown ? lines.size() - kShown : 0; i < lines.size(); ++i)
    d += "\n\"" + teach::ShowLine(lines[i]) + "\"";
  return d;
}

// The verdict of a run that a limit or a signal stopped; false when it was not stopped.
bool JudgeStopped(const Options& o, const Case& c, const teach::RunResult& r, const Seen& seen, RunRecord& x) {
  if (r.WallTimedOut) {
    // Not the program's CPU time: it waited without working past the backstop.
    x.Label = kWallLabel;
    x.Detail = "ficou mais de " + teach::ShowNumber(teach::WallBackstop(CaseSeconds(o, c))) +
               " s parado, sem usar a CPU (o limite é de " + teach::ShowNumber(CaseSeconds(o, c)) + " s de CPU)";
  } else if (r.TimedOut) {
    x.Label = "tempo esgotado";
    x.Detail = TimedOutDetail(o, c, r, seen);
  } else if (r.OutputExceeded) {
    x.Label = "saída grande demais";
    x.Detail = "mais de " + std::to_string(o.OutputLimit) + " bytes";
  } else if (r.Signal != 0) {
    x.Label = "interrompido";
    x.Detail = "o interpretador terminou pelo sinal " + std::to_string(r.Signal);
  } else {
    return false;
  }
  return true;
}

// The verdict of a run by its exit status (rejected, an internal error, a run-time error, or
// not run when it had to); false when the status says nothing against it.
bool JudgeStatus(const Case& c, const teach::RunResult& r, const Seen& seen, bool must_run, RunRecord& x) {
  if (r.ExitStatus == 1) {
    x.Label = "rejeitado";
    x.Detail = teach::ShowLine(!seen.Ev.reading_errors.empty() ? LineAt(r.Output, seen.Ev.reading_errors[0].at)
                                                              : LastLine(r.Output));
  } else if (r.ExitStatus == 255) {
    x.Label = "erro interno";
    x.Detail = teach::ShowLine(LastLine(r.Output));
  } else if (r.ExitStatus != 0 && (!c.Folder || c.ExpectedStatus == 0)) {
    x.Label = "erro de execução";
    x.Detail = RuntimeDetail(r.Output, seen, r.ExitStatus);
  } else if (!seen.Ran && must_run) {
    x.Label = "rejeitado";
    // The first report line of the reading, where the channel says it begins.
    if (!seen.Ev.reading_errors.empty()) x.Detail = teach::ShowLine(LineAt(r.Output, seen.Ev.reading_errors[0].at));
  } else {
    return false;
  }
  return true;
}

// The verdict of the output against the expected one (and, in a case folder, of the status).
void JudgeOutput(const Options& o, const Case& c, const teach::RunResult& r, const Seen& seen, RunRecord& x) {
  std::string got;
  if (c.Folder) {
    got = r.Output;
    if (r.ExitStatus != c.ExpectedStatus && !c.Expected.empty() && got == c.Expected[0]) {
      x.Label = "saída diferente";
      x.Detail = "estado de saída " + std::to_string(r.ExitStatus) + ", esperado " + std::to_string(c.ExpectedStatus);
      return;
    }
  } else {
    got = OwnOutput(r.Output, seen);
  }
  const teach::Matching& rule = c.Settings.HasRule ? c.Settings.Rule : o.Rule;
  teach::Verdict v = teach::Compare(rule, c.Settings.Partial, c.Expected, got);
  x.Credit = v.Credit;
  if (v.Credit >= 1) {
    x.Label = "ok";
  } else {
    x.Label = "saída diferente";
    x.Detail = v.Diff;
  }
}

// Judges one run against its case.
RunRecord Judge(const Options& o, const Case& c, const teach::RunResult& r) {
  RunRecord x = CaseRecord(c, r.CpuSeconds);
  if (!r.Fault.empty()) {
    x.Fault = r.Fault;
    return x;
  }
  if (!r.Started) {
    x.Fault = "o interpretador não pôde ser iniciado";
    return x;
  }
  const Seen seen = Read(r);
  // A run that a stop signal cut short may not have written its first event yet: it is not
  // judged (its record is cleared with the others), never taken for an old interpreter.
  if (!seen.Ev.any && !r.TimedOut && !r.WallTimedOut && !r.OutputExceeded && r.Signal == 0 && StopSignal == 0) {
    x.Fault = "o interpretador não escreveu o canal de eventos (ALGEXEC_EVENTOS): é de uma versão antiga?";
    return x;
  }
  if (JudgeStopped(o, c, r, seen, x)) return x;
  bool must_run = !c.Folder;
  if (c.Folder) {
    if (!c.Expected.empty() && r.Output == c.Expected[0] && r.ExitStatus == c.ExpectedStatus) {
      x.Label = "ok";
      x.Credit = 1;
      return x;
    }
    must_run = !c.Expected.empty() && ExpectedRuns(c.Expected[0]);
  }
  if (!JudgeStatus(c, r, seen, must_run, x)) JudgeOutput(o, c, r, seen, x);
  return x;
}

// ---- Reports ----

struct Report {
  teach::ReportPart Meta;
  std::vector<std::string> Programs, Cases;  // natural order
  std::map<std::pair<std::string, std::string>, const RunRecord*> Cells;
  std::map<std::string, double> Grades;
  std::map<std::string, std::string> RawProgram, RawCase;  // shown name -> the name itself
  std::vector<std::pair<std::string, double>> GradeList;  // in report order
  bool Partial = false;
  std::size_t Total = 0;  // runs planned (a partial report has fewer)
  std::string Date, IsoDate;
  // The summary's figures.
  std::size_t Passed = 0, Runs = 0, RunsOk = 0;
  double Mean = 0;
  std::vector<std::size_t> Bins = std::vector<std::size_t>(5, 0);
};

constexpr const char* kMarkNote = teach::kReadMarkNote;

// The date of the report in local time: as people read it ("04/01/2027 21:30"), or in ISO 8601
// with the offset from UTC ("2027-01-04T21:30:05-03:00").
std::string Now(bool iso = false) {
  std::time_t t = std::time(nullptr);
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH")) t = static_cast<std::time_t>(std::atoll(e));
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, iso ? "%Y-%m-%dT%H:%M:%S%z" : "%d/%m/%Y %H:%M", &tm);
  std::string s = buf;
  if (iso && s.size() >= 5) s.insert(s.size() - 2, ":");  // +hhmm is written +hh:mm
  return s;
}

Report MakeReport(teach::ReportPart meta, bool partial, std::size_t total) {
  Report t;
  t.Meta = std::move(meta);
  t.Partial = partial;
  t.Total = total;
  t.Date = Now();
  t.IsoDate = Now(true);
  // The order is that of the names as shown, so that a report read back keeps it.
  for (auto& x : t.Meta.Runs) {
    std::string p = ShowControls(x.Program), c = ShowControls(x.CaseName);
    t.RawProgram.emplace(p, x.Program);
    t.RawCase.emplace(c, x.CaseName);
    x.Program = std::move(p), x.CaseName = std::move(c);
  }
  std::stable_sort(t.Meta.Runs.begin(), t.Meta.Runs.end(), [](const RunRecord& a, const RunRecord& b) {
    if (a.Program != b.Program) return teach::NaturalLess(a.Program, b.Program);
    return teach::NaturalLess(a.CaseName, b.CaseName);
  });
  std::set<std::string> seen_p, seen_c;
  for (const auto& x : t.Meta.Runs) {
    if (seen_p.insert(x.Program).second) t.Programs.push_back(x.Program);
    if (seen_c.insert(x.CaseName).second) t.Cases.push_back(x.CaseName);
    t.Cells[{x.Program, x.CaseName}] = &x;
  }
  std::sort(t.Programs.begin(), t.Programs.end(), teach::NaturalLess);
  std::sort(t.Cases.begin(), t.Cases.end(), teach::NaturalLess);
  double sum = 0;
  for (const auto& p : t.Programs) {
    double w = 0, got = 0;
    bool all = true;
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      if (it == t.Cells.end()) continue;
      ++t.Runs;
      if (it->second->Label == "ok") ++t.RunsOk;
      else all = false;
      w += it->second->Weight;
      got += it->second->Weight * it->second->Credit;
    }
    double grade = w > 0 ? t.Meta.MaxGrade * got / w : 0;
    grade = static_cast<double>(static_cast<long long>(grade * 100 + 0.5)) / 100;
    t.Grades[p] = grade;
    t.GradeList.emplace_back(p, grade);
    sum += grade;
    if (all) ++t.Passed;
    std::size_t bin = static_cast<std::size_t>(grade / t.Meta.MaxGrade * 5);
    ++t.Bins[std::min<std::size_t>(bin, 4)];
  }
  t.Mean = t.Programs.empty() ? 0 : sum / static_cast<double>(t.Programs.size());
  return t;
}

std::string Indent(const std::string& text, const std::string& pad) {
  std::string out = pad;
  for (char ch : text) {
    out += ch;
    // The same padding goes before every line, so a caret line keeps its place under the line it
    // marks.
    if (ch == '\n') out += pad;
  }
  return out;
}

std::string PartialNote(const Report& t) {
  return "Relatório parcial: a correção foi interrompida; " + std::to_string(t.Runs) + " de " +
         std::to_string(t.Total) + " execuções foram feitas.";
}

std::string SummaryLines(const Report& t) {
  std::string out = "Resumo: " + std::to_string(t.Passed) + " de " + std::to_string(t.Programs.size()) +
                    " programas passaram em todos os casos; " + std::to_string(t.RunsOk) + " de " +
                    std::to_string(t.Runs) + " execuções corretas.\n";
  out += "Notas de 0 a " + teach::ShowNumber(t.Meta.MaxGrade) + ": média " + teach::ShowNumber(t.Mean) + ";";
  // With a maximum of 10 the ranges are 0 to 2, 2 to 4 and so on. A grade on a border belongs to
  // the upper range, except the maximum, which stays in the last.
  double step = t.Meta.MaxGrade / 5;
  for (std::size_t b = 0; b < 5; ++b)
    out += std::string(b ? "," : "") + " de " + teach::ShowNumber(step * static_cast<double>(b)) + " a " +
           teach::ShowNumber(step * static_cast<double>(b + 1)) + ": " + std::to_string(t.Bins[b]);
  return out + ".\n";
}

std::string CaseLine(const RunRecord& b) {
  std::string out = "  " + ShowControls(b.CaseName) + ": " + b.Label;
  if (b.Credit > 0 && b.Credit < 1) out += " (crédito " + teach::ShowNumber(b.Credit * 100) + "%)";
  // A detail of one line follows the label; a longer one starts on a line of its own, because its
  // lines have to be aligned with each other.
  if (b.Detail.find('\n') == std::string::npos) {
    if (!b.Detail.empty()) out += ": " + b.Detail;
    out += "\n";
  } else {
    out += "\n" + Indent(b.Detail, "    ") + "\n";
  }
  if (!b.Message.empty()) out += "    mensagem: " + ShowControls(b.Message) + "\n";
  return out;
}

std::string TextReport(const Report& t) {
  std::string out;
  if (t.Partial) out += PartialNote(t) + "\n";
  for (const auto& p : t.Programs) {
    std::vector<const RunRecord*> bad;
    std::size_t runs = 0;
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      if (it == t.Cells.end()) continue;
      ++runs;
      // Any label but `ok` counts as a failure, so a run with partial credit is listed too.
      if (it->second->Label != "ok") bad.push_back(it->second);
    }
    const std::string name = ShowControls(p) + " (nota " + teach::ShowNumber(t.Grades.at(p)) + ")";
    if (bad.empty()) {
      out += name + ": ok\n";
      continue;
    }
    // A program that fails every case in the same way is reported once.
    bool same = bad.size() == runs && bad[0]->Detail.find('\n') == std::string::npos;
    // The short form has room for only one label and one detail. A message from the teacher or
    // some credit in a single case is therefore enough to ask for the full list.
    for (const auto* b : bad)
      same = same && b->Label == bad[0]->Label && b->Detail == bad[0]->Detail && b->Message.empty() &&
             b->Credit == 0;
    if (same) {
      out += name + ": " + bad[0]->Label + (bad[0]->Detail.empty() ? "" : ": " + bad[0]->Detail) +
             (bad[0]->Label == "rejeitado" || runs == 1 ? "\n" : " (em todos os casos)\n");
      continue;
    }
    out += name + ": falhou em " + std::to_string(bad.size()) + " de " + std::to_string(runs) +
           (runs == 1 ? " caso\n" : " casos\n");
    for (const auto* b : bad) out += CaseLine(*b);
  }
  // The explanation of the mark is added only when the mark occurs in the text above.
  if (out.find("«?»") != std::string::npos) out += std::string(kMarkNote) + "\n";
  return out + SummaryLines(t);
}

// Each program of the report as the reports for students take it.
std::vector<teach::StudentRuns> Students(const Report& t) {
  std::vector<teach::StudentRuns> out;
  std::vector<std::string> names = teach::StudentNames(t.Programs);
  for (std::size_t i = 0; i < t.Programs.size(); ++i) {
    teach::StudentRuns s;
    s.Program = t.Programs[i], s.Name = names[i], s.Grade = t.Grades.at(s.Program);
    for (const auto& c : t.Cases)
      if (auto it = t.Cells.find({s.Program, c}); it != t.Cells.end()) s.Runs.push_back(it->second);
    out.push_back(std::move(s));
  }
  return out;
}

teach::ClassInfo Info(const Report& t) { return {t.Meta.Exercise, t.Meta.MaxGrade, t.Cases.size()}; }

// The grade and comment lines of an evaluation script: the comments meant for the student
// (feedback.h), the grade last. No text of a program can start a line of its own.
std::string VplReport(const Report& t) {
  std::string out;
  for (const auto& s : Students(t)) out += teach::VplComments(Info(t), s);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", t.Mean);
  return out + "Grade :=>>" + buf + "\n";
}

// --feedback DIR: one file per student, NAME.txt (feedback.h names them).
bool WriteFeedback(const Report& t, const std::string& dir, std::string& why) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    why = "não foi possível criar a pasta " + dir;
    return false;
  }
  for (const auto& s : Students(t))
    if (!teach::ReplaceFile(dir + "/" + s.Name + ".txt", teach::FeedbackText(Info(t), s), why)) return false;
  return true;
}

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// --feedback, --notas, --resumo. A correction cut short gives none: its grades are not final.
bool WriteForStudents(const Options& o, const Report& t, bool partial) {
  if (o.Feedback.empty() && o.Grades.empty() && o.Mistakes.empty()) return true;
  if (partial) {
    std::fputs("alg corrige: a correção foi interrompida: --feedback, --notas e --resumo não foram gravados\n", stderr);
    return true;
  }
  std::string why;
  const auto students = Students(t);
  bool ok = (o.Grades.empty() || teach::ReplaceFile(o.Grades, teach::GradebookCsv(Info(t), students), why)) &&
            (o.Mistakes.empty() ||
             teach::ReplaceFile(o.Mistakes, teach::MistakesReport(Info(t), students, EndsWith(o.Mistakes, ".html")), why)) &&
            (o.Feedback.empty() || WriteFeedback(t, o.Feedback, why));
  if (!ok) std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
  return ok;
}

// Where a failed run's mistake came from, as the channel tells it: the first reading error
// (or scanner limit) with its source line, or the run-time error with the command under way.
void NoteMistake(RunRecord& x, const teach::RunResult& r, const std::string& source) {
  if (x.Label != "rejeitado" && x.Label != "erro de execução") return;
  alg::RunEvents ev = alg::ReadEvents(r.Events);
  if (!ev.reading_errors.empty() || ev.limit_error) {
    x.MistakeKind = "leitura";
    x.MistakeCode = ev.limit_error ? ev.error_code : ev.reading_errors[0].code;
    // The report's line on standard output, where the channel says it begins.
    x.MistakeText = ev.limit_error ? ev.error_message : teach::ShowLine(LineAt(r.Output, ev.reading_errors[0].at));
    x.MistakeLine = ev.limit_error ? ev.error_line : ev.reading_errors[0].line;
    auto lines = SplitLines(source);
    if (x.MistakeLine > 0 && static_cast<std::size_t>(x.MistakeLine) <= lines.size()) {
      std::string l = teach::ShowLine(lines[static_cast<std::size_t>(x.MistakeLine - 1)]);
      std::size_t at = l.find_first_not_of(" \t");
      x.MistakeSource = at == std::string::npos ? std::string() : l.substr(at);
    }
  } else if (ev.runtime_error) {
    x.MistakeKind = "execucao";
    x.MistakeCode = std::to_string(ev.error_number);
    x.MistakeLine = ev.error_line;
    x.MistakeSource = ev.error_command;
  }
}

// Escaping comes last, so that it also covers whatever ShowControls put into the text.
std::string Html(std::string_view s) { return teach::HtmlEscape(ShowControls(s, VisibleOptions{true, true})); }

// A detail in HTML: the caret line under a line marks its first differing character.
std::string HtmlDetail(const std::string& detail) {
  auto lines = SplitLines(detail);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    std::size_t caret = std::string::npos;
    if (i + 1 < lines.size()) {
      const std::string& n = lines[i + 1];
      std::size_t at = n.find_first_not_of(' ');
      // A caret line is made of spaces followed by one `^` as its last character. Its byte
      // position equals its column, since spaces take one byte each.
      if (at != std::string::npos && n[at] == '^' && at + 1 == n.size()) caret = at;
    }
    if (caret == std::string::npos) {
      out += Html(l);
    } else {
      // Columns count characters, not bytes.
      std::size_t col = 0, b = 0;
      // Moves one UTF-8 character at a time, skipping the continuation bytes, whose top bits are
      // 10. In `é5x` with the caret in column 1, `é` takes two bytes and `b` stops at 2, on the
      // `5`. Cutting in the middle of a character would break the page's encoding.
      while (b < l.size() && col < caret) {
        ++b;
        while (b < l.size() && (static_cast<unsigned char>(l[b]) & 0xC0) == 0x80) ++b;
        ++col;
      }
      std::size_t e = b;
      if (e < l.size()) {
        ++e;
        while (e < l.size() && (static_cast<unsigned char>(l[e]) & 0xC0) == 0x80) ++e;
      }
      // When the caret stands past the end of the line, as where one text is shorter, there is no
      // character to mark. A marked space then shows the place.
      out += Html(l.substr(0, b)) + "<mark>" + (e > b ? Html(l.substr(b, e - b)) : std::string("&nbsp;")) + "</mark>" +
             Html(l.substr(e));
      // The caret line has been turned into the mark, so it is skipped. This must come before the
      // test below, which decides whether another line follows.
      ++i;
    }
    if (i + 1 < lines.size()) out += "\n";
  }
  return out;
}

std::string HtmlReport(const Report& t) {
  std::string title = "Correção: " + ShowControls(t.Meta.Exercise);
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + teach::HtmlEscape(title) +
      "</title>\n<style>\n"
      "body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}\n"
      "th,td{border:1px solid #999;padding:.3em .6em;vertical-align:top;text-align:left}\n"
      "thead th{position:sticky;top:0;background:#eee;z-index:1}\n"
      "td.ok{background:#d9f2d9}td.falha{background:#f8d7d7}td.parcial{background:#fbeccb}td.nota{text-align:right}\n"
      "summary{cursor:pointer}pre{margin:.4em 0;white-space:pre;overflow:auto;max-height:24em}\n"
      // A diff adds nothing to its column's width (width 0) and fills the cell (min-width):
      // opening one scrolls inside its own box instead of widening the whole column.
      "td details pre,td details p{width:0;min-width:100%;box-sizing:border-box}\n"
      "mark{background:#ffd54f;outline:1px solid #c77800}.aviso{font-weight:bold;color:#a00}\n"
      "#so-falhas:checked~table tr.passou{display:none}\n"
      "</style>\n</head>\n<body>\n<h1>" +
      teach::HtmlEscape(title) + "</h1>\n";
  if (t.Partial) h += "<p class=\"aviso\">" + teach::HtmlEscape(PartialNote(t)) + "</p>\n";
  h += "<p>Data: " + teach::HtmlEscape(t.Date) + "<br>Opções: " +
       (t.Meta.Options.empty() ? std::string("nenhuma") : teach::HtmlEscape(ShowControls(t.Meta.Options))) +
       "<br>Nota máxima: " + teach::HtmlEscape(teach::ShowNumber(t.Meta.MaxGrade)) + "</p>\n";
  for (const auto& line : SplitLines(SummaryLines(t))) h += "<p>" + teach::HtmlEscape(line) + "</p>\n";
  bool marks = false;
  for (const auto& r : t.Meta.Runs) marks = marks || r.Detail.find("«?»") != std::string::npos;
  if (marks) h += "<p>" + teach::HtmlEscape(kMarkNote) + " O primeiro caractere diferente aparece <mark>destacado</mark>.</p>\n";
  h += "<input type=\"checkbox\" id=\"so-falhas\"><label for=\"so-falhas\"> mostrar só os programas com falhas</label>\n";
  h += "<table>\n<thead><tr><th>Programa</th><th>Nota</th>";
  for (const auto& c : t.Cases) h += "<th>" + Html(c) + "</th>";
  h += "</tr></thead>\n<tbody>\n";
  for (const auto& p : t.Programs) {
    bool all = true;
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      all = all && (it == t.Cells.end() || it->second->Label == "ok");
    }
    h += std::string("<tr class=\"") + (all ? "passou" : "falhou") + "\"><th>" + Html(p) + "</th><td class=\"nota\">" +
         teach::HtmlEscape(teach::ShowNumber(t.Grades.at(p))) + "</td>";
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      if (it == t.Cells.end()) {
        h += "<td></td>";
        continue;
      }
      const RunRecord& x = *it->second;
      if (x.Label == "ok") {
        h += "<td class=\"ok\">ok</td>";
        continue;
      }
      std::string label = x.Label;
      if (x.Credit > 0) label += " (crédito " + teach::ShowNumber(x.Credit * 100) + "%)";
      h += std::string("<td class=\"") + (x.Credit > 0 ? "parcial" : "falha") + "\"><details><summary>" +
           teach::HtmlEscape(label) + "</summary><pre>" + HtmlDetail(x.Detail) + "</pre>";
      if (!x.Message.empty()) h += "<p>Mensagem: " + Html(x.Message) + "</p>";
      h += "</details></td>";
    }
    h += "</tr>\n";
  }
  h += "</tbody>\n</table>\n</body>\n</html>\n";
  return h;
}

// A JSON string of the text itself: UTF-8 as it is, control characters, quotes and backslashes
// escaped, and a byte that is not part of UTF-8 written \udcXX (so that a file name that is not
// UTF-8 can still be told apart and read back, as Python's "surrogateescape" does).
std::string JsonString(std::string_view s) {
  std::string out = "\"";
  char buf[8];
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n > 1 && (i + n > s.size() || !enc::IsValidUtf8(s.substr(i, n)))) n = 0;
    if (n == 0) {
      std::snprintf(buf, sizeof buf, "\\udc%02x", c);
      out += buf, ++i;
      continue;
    }
    if (n > 1) {
      out += s.substr(i, n), i += n;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonNumber(double v) {
  char buf[64];
  // Rounds to four decimals and drops the zeros at the end: a credit of one third is written
  // 0.3333 and a grade of 10 is written 10. Adding 0.5 before the cut is right only for values
  // that are not negative, as grades, weights and credits are meant to be.
  std::snprintf(buf, sizeof buf, "%.10g", static_cast<double>(static_cast<long long>(v * 10000 + 0.5)) / 10000);
  return buf;
}

std::string JsonReport(const Report& t) {
  std::string j = "{\n  \"versao\": 1,\n  \"exercicio\": " + JsonString(t.Meta.Exercise) + ",\n  \"data\": " +
                  JsonString(t.IsoDate) + ",\n  \"opcoes\": " + JsonString(t.Meta.Options) +
                  ",\n  \"nota_maxima\": " + JsonNumber(t.Meta.MaxGrade) + ",\n  \"parcial\": " +
                  (t.Partial ? "true" : "false") + ",\n  \"programas\": [";
  for (std::size_t i = 0; i < t.Programs.size(); ++i) {
    const auto& p = t.Programs[i];
    bool all = true;
    std::string cases;
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      if (it == t.Cells.end()) continue;
      const RunRecord& x = *it->second;
      all = all && x.Label == "ok";
      cases += std::string(cases.empty() ? "" : ",") + "\n        {\"caso\": " + JsonString(t.RawCase.at(x.CaseName)) +
               ", \"resultado\": " + JsonString(x.Label) + ", \"credito\": " + JsonNumber(x.Credit) +
               ", \"peso\": " + JsonNumber(x.Weight) + ", \"detalhe\": " + JsonString(x.Detail) +
               ", \"mensagem\": " + JsonString(x.Message) + "}";
    }
    j += std::string(i ? "," : "") + "\n    {\"programa\": " + JsonString(t.RawProgram.at(p)) + ", \"nota\": " +
         JsonNumber(t.Grades.at(p)) + ", \"passou\": " + (all ? "true" : "false") + ", \"casos\": [" + cases +
         "\n    ]}";
  }
  j += "\n  ],\n  \"resumo\": {\"programas\": " + std::to_string(t.Programs.size()) + ", \"passaram\": " +
       std::to_string(t.Passed) + ", \"execucoes\": " + std::to_string(t.Runs) + ", \"corretas\": " +
       std::to_string(t.RunsOk) + ", \"media\": " + JsonNumber(std::round(t.Mean * 100) / 100) + ", \"distribuicao\": [";
  for (std::size_t b = 0; b < 5; ++b) j += std::string(b ? ", " : "") + std::to_string(t.Bins[b]);
  return j + "]}\n}\n";
}

std::string Xml(std::string_view s) { return teach::HtmlEscape(ShowControls(s, VisibleOptions{true, true})); }

// A run that says nothing of the program's answer: the interpreter's own failure, a signal
// from outside, the wall-clock backstop, a file that could not be read. JUnit calls these
// errors; a wrong answer is a failure.
bool IsError(const std::string& label) {
  return label == "erro interno" || label == "interrompido" || label == kWallLabel || label == "não executado";
}

// Seconds as JUnit writes them: "0.125".
std::string JunitSeconds(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string JunitReport(const Report& t) {
  std::size_t errors = 0, failures = 0;
  double all_time = 0;
  bool all_timed = true;
  std::string suites;
  for (const auto& p : t.Programs) {
    std::string body;
    std::size_t n = 0, bad = 0, err = 0;
    double time = 0;
    bool timed = true;
    // The class is the program's name without its extension (the dot would make a package).
    std::string name = p.size() > 4 && p.compare(p.size() - 4, 4, ".alg") == 0 ? p.substr(0, p.size() - 4) : p;
    for (const auto& c : t.Cases) {
      auto it = t.Cells.find({p, c});
      if (it == t.Cells.end()) continue;
      const RunRecord& r = *it->second;
      ++n;
      body += "    <testcase classname=\"" + Xml(name) + "\" name=\"" + Xml(c) + "\"";
      if (r.Seconds >= 0) body += " time=\"" + JunitSeconds(r.Seconds) + "\"", time += r.Seconds;
      else timed = false;
      if (r.Label == "ok") {
        body += "/>\n";
        continue;
      }
      const char* kind = IsError(r.Label) ? "error" : "failure";
      ++(IsError(r.Label) ? err : bad);
      std::string text = r.Detail;
      if (!r.Message.empty()) text += (text.empty() ? "" : "\n") + std::string("mensagem: ") + r.Message;
      body += ">\n      <" + std::string(kind) + " message=\"" + Xml(r.Label) + "\" type=\"" + Xml(r.Label) + "\">" +
              Xml(text) + "</" + kind + ">\n    </testcase>\n";
    }
    errors += err, failures += bad, all_time += time, all_timed = all_timed && timed;
    suites += "  <testsuite name=\"" + Xml(p) + "\" tests=\"" + std::to_string(n) + "\" failures=\"" +
              std::to_string(bad) + "\" errors=\"" + std::to_string(err) + "\"" +
              (timed ? " time=\"" + JunitSeconds(time) + "\"" : std::string()) +
              ">\n    <properties><property name=\"nota\" value=\"" + JsonNumber(t.Grades.at(p)) +
              "\"/></properties>\n" + body + "  </testsuite>\n";
  }
  // Reports read back (--juntar) have no times: none is made up.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + Xml("Correção: " + t.Meta.Exercise) +
         "\" tests=\"" + std::to_string(t.Runs) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
         std::to_string(errors) + "\"" + (all_timed ? " time=\"" + JunitSeconds(all_time) + "\"" : std::string()) +
         ">\n" + suites + "</testsuites>\n";
}

// Where the partial report of `path` goes: "notas.csv" -> "notas-parcial.csv".
std::string PartialPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1 || dot == 0)
    return path + "-parcial";
  return path.substr(0, dot) + "-parcial" + path.substr(dot);
}

// The reports: the text (or the evaluation lines) on standard output, the files asked for.
// Each file is written whole (a temporary file renamed when complete), so a kill at any time
// leaves the earlier report as it was.
int Finish(const Options& o, teach::ReportPart meta, bool partial, std::size_t total) {
  Report t = MakeReport(std::move(meta), partial, total);
  std::string text = o.Vpl ? VplReport(t) : TextReport(t);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::string why;
  teach::ReportPart whole = t.Meta;  // joined parts are one whole report
  whole.Part = whole.Parts = 1;
  if (o.Parts != 0 && !o.Join) whole.Part = o.Part, whole.Parts = o.Parts;
  whole.Partial = t.Partial;
  // A partial report never takes the place of an earlier one: it is written beside it.
  auto write = [&](const std::string& path, const std::string& data) {
    if (path.empty() || teach::ReplaceFile(t.Partial ? PartialPath(path) : path, data, why)) return true;
    std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
    return false;
  };
  if (!write(o.Csv, teach::CsvReport(whole, t.GradeList)) || !write(o.Html, HtmlReport(t)) ||
      !write(o.Json, JsonReport(t)) || !write(o.Junit, JunitReport(t)))
    return 3;
  if (!WriteForStudents(o, t, partial)) return 3;
  return t.Passed == t.Programs.size() ? 0 : 1;
}

// Runs `count` jobs on every core.
template <typename Job>
void Parallel(std::size_t count, unsigned jobs, Job job) {
  // The next job to hand out. Each index goes to one thread only, so a job may write to its own
  // element of a vector without a lock.
  std::atomic<std::size_t> next{0};
  // hardware_concurrency may answer 0 when the number is not known, hence the minimum of one
  // thread.
  unsigned n = jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
  // No more threads than jobs, and none at all when there is nothing to run.
  if (n > count) n = static_cast<unsigned>(count);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < n; ++w)
    pool.emplace_back([&] {
      // The two flags are looked at before an index is taken, so jobs under way are completed but
      // no new one begins. The elements of jobs that never began keep their initial value, and
      // CorrigeMain recognises them by it.
      for (std::size_t i; StopSignal == 0 && !Faulted && (i = next++) < count;) job(i);
    });
  // The threads use local variables of this function and of its caller, so all of them must end
  // before it returns.
  for (auto& th : pool) th.join();
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& why) {
  std::string shown_rule, shown_time, shown_limit, shown_max;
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
    else if (a == "--flexivel") o.Rule.Kind = teach::RuleKind::rkFlexible, shown_rule = "--flexivel";
    else if (a == "--juntar") o.Join = true;
    else if (a == "--gravar-saidas") o.SaveOutputs = true;
    else if (a == "--vpl") o.Vpl = true;
    else if (a == "--modelo") { if (!value(o.Model)) return false; }
    else if (a == "--csv") { if (!value(o.Csv)) return false; }
    else if (a == "--html") { if (!value(o.Html)) return false; }
    else if (a == "--json") { if (!value(o.Json)) return false; }
    else if (a == "--junit") { if (!value(o.Junit)) return false; }
    else if (a == "--feedback") { if (!value(o.Feedback)) return false; }
    else if (a == "--notas") { if (!value(o.Grades)) return false; }
    else if (a == "--resumo") { if (!value(o.Mistakes)) return false; }
    else if (a == "--semelhanca") { if (!value(o.Similar)) return false; }
    else if (a == "--regra") {
      if (!value(v)) return false;
      if (!teach::ParseRule(v, o.Rule)) {
        why = "regra desconhecida: " + v + " (exata, flexivel, \"numeros TOLERANCIA\", palavras, regex)";
        return false;
      }
      shown_rule = "--regra " + teach::RuleName(o.Rule);
    } else if (a == "--nota-maxima") {
      if (!value(v)) return false;
      if (!teach::ParseDecimal(v, o.MaxGrade) || !(o.MaxGrade > 0) || o.MaxGrade > 1e6) {
        why = "nota máxima inválida: " + v;
        return false;
      }
      shown_max = "--nota-maxima " + teach::ShowNumber(o.MaxGrade);
    } else if (a == "--tempo") {
      if (!value(v)) return false;
      if (!teach::ParseDecimal(v, o.Seconds) || !(o.Seconds > 0) || o.Seconds > 86400) {
        why = "tempo inválido: " + v;
        return false;
      }
      shown_time = "--tempo " + teach::ShowNumber(o.Seconds);
    } else if (a == "--limite-saida") {
      if (!value(v)) return false;
      if (!ParseSize(v, o.OutputLimit)) { why = "limite de saída inválido: " + v; return false; }
      shown_limit = "--limite-saida " + v;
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
  for (const std::string* s : {&shown_rule, &shown_time, &shown_limit, &shown_max})
    if (!s->empty()) o.Shown += (o.Shown.empty() ? "" : " ") + *s;
  if (o.Lite) o.Shown = "--lite" + std::string(o.Shown.empty() ? "" : " ") + o.Shown;
  if (!o.Model.empty()) o.Shown += (o.Shown.empty() ? "" : " ") + std::string("--modelo ") + teach::BaseName(o.Model);
  // The CSV reports keep neither which cases are hidden nor the channel's codes.
  if (o.Join && (o.Vpl || !o.Feedback.empty() || !o.Mistakes.empty() || !o.Similar.empty())) {
    why = "--vpl, --feedback, --resumo e --semelhanca não valem com --juntar: faça-os na correção de cada parte";
    return false;
  }
  if (o.SaveOutputs && o.Model.empty()) {
    why = "--gravar-saidas precisa de --modelo (a solução que dá as saídas)";
    return false;
  }
  return true;
}

// --juntar: the parts of one correction, each once.
int Join(const Options& o) {
  if (o.Args.empty()) return Usage("--juntar precisa de relatórios CSV");
  teach::ReportPart all;
  std::map<int, std::string> seen;  // part -> file
  std::string why;
  for (const auto& f : o.Args) {
    auto text = teach::ReadWholeFile(f);
    teach::ReportPart part;
    if (!text) why = "não foi possível ler " + f;
    else if (teach::ParseReport(*text, part, why)) why.clear();
    else why = f + ": " + why;
    if (why.empty() && part.Partial)
      why = f + " é um relatório parcial (a correção foi interrompida): corrija essa parte de novo antes de juntar";
    if (why.empty() && !seen.empty() && part.CasesHash != all.CasesHash)
      why = f + " foi corrigido com outro conteúdo da pasta de casos (hash " + part.CasesHash + ", e não " +
            all.CasesHash + " como " + seen.begin()->second + "): corrija todas as partes com os mesmos casos";
    if (why.empty() && !seen.empty() &&
        (part.Parts != all.Parts || part.MaxGrade != all.MaxGrade || part.Exercise != all.Exercise ||
         part.Options != all.Options))
      why = f + " é de outra correção (exercício, opções, nota máxima ou número de partes diferentes)";
    if (why.empty() && seen.count(part.Part) != 0)
      why = "a parte " + std::to_string(part.Part) + " de " + std::to_string(part.Parts) + " aparece duas vezes: " +
            seen[part.Part] + " e " + f;
    if (!why.empty()) {
      std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
      return 3;
    }
    if (seen.empty()) all = part, all.Runs.clear();
    seen[part.Part] = f;
    for (auto& r : part.Runs) all.Runs.push_back(std::move(r));
  }
  for (int k = 1; k <= all.Parts; ++k)
    if (seen.count(k) == 0) {
      std::fprintf(stderr, "alg corrige: falta a parte %d de %d\n", k, all.Parts);
      return 3;
    }
  return Finish(o, std::move(all), false, 0);
}

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--ajuda") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
  return false;
}

// --semelhanca: the class's programs compared; without a folder of cases, nothing else. The
// exit status when the command ends here, none when the grading follows.
std::optional<int> CompareClass(const Options& o) {
  const bool graded = fs::is_directory(o.Args[0]);
  if (!graded && (o.Vpl || !o.Csv.empty() || !o.Html.empty() || !o.Json.empty() || !o.Junit.empty() ||
                  !o.Feedback.empty() || !o.Grades.empty() || !o.Mistakes.empty() || o.SaveOutputs))
    return Usage("sem uma pasta de casos, --semelhanca só compara os programas: os relatórios da correção "
                 "precisam dos casos");
  const int similar = teach::WriteSimilarityReport(
      o.Similar, std::vector<std::string>(o.Args.begin() + (graded ? 1 : 0), o.Args.end()), o.Lite, o.Model);
  if (!graded || similar == 3) return similar;
  return std::nullopt;
}

// The programs named, in natural order; with --parte, only this part's share of them.
std::vector<std::string> ProgramsOfPart(const Options& o) {
  std::vector<std::string> programs(o.Args.begin() + 1, o.Args.end());
  std::sort(programs.begin(), programs.end(), teach::NaturalLess);
  if (o.Parts != 0) {
    std::vector<std::string> mine;
    for (std::size_t i = 0; i < programs.size(); ++i)
      if (static_cast<int>(i % static_cast<std::size_t>(o.Parts)) == o.Part - 1) mine.push_back(programs[i]);
    programs.swap(mine);
  }
  return programs;
}

// The interpreter, the limits, the stop signals and the temporary folder of the runs; false
// (its message written) when the interpreter or the folder is missing.
bool PrepareJob(const Options& o, RunJob& job) {
  job.Lite = o.Lite;
  job.Limits.Seconds = o.Seconds;
  job.Limits.OutputBytes = o.OutputLimit;
  job.Interpreter = alg::FindInterpreter(o.Lite ? "algexec-lite" : "algexec");
  if (job.Interpreter.empty()) {
    std::fprintf(stderr, "alg corrige: o interpretador %s não foi encontrado ao lado de alg nem no PATH\n",
                 o.Lite ? "algexec-lite" : "algexec");
    return false;
  }
  job.Limits.Stop = &StopSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, OnStop);
  job.Base = teach::MakeTempFolder("alg-corrige-");
  if (job.Base.empty()) {
    std::fprintf(stderr, "alg corrige: não foi possível criar uma pasta temporária\n");
    return false;
  }
  return true;
}

// One program to grade, read as alg reads it.
struct Source {
  std::string Label, FileName, Text;
  bool Readable = false;
};

// The sources, read as alg reads them. A file that cannot be read fails on every case.
std::vector<Source> ReadSources(const std::vector<std::string>& programs) {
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
  return sources;
}

// Runs the model on every case and takes its output as the expected one; a case it fails
// gets a line in `failures`, a failure of the checker's own one in `faults`.
void LearnFromModel(const Options& o, const RunJob& job, const std::string& model, std::vector<Case>& cases,
                    std::vector<std::string>& failures, std::vector<std::string>& faults) {
  const std::string name = teach::BaseName(o.Model);
  Parallel(cases.size(), o.Jobs, [&](std::size_t i) {
    Case& c = cases[i];
    teach::RunResult r = RunOne(job, name, model, c);
    const Seen seen = Read(r);
    if (!r.Fault.empty() || !r.Started || r.TimedOut || r.WallTimedOut || r.OutputExceeded || r.Signal != 0 || r.ExitStatus != 0 ||
        !seen.Ran) {
      Case probe = c;
      probe.Folder = false;
      RunRecord x = Judge(o, probe, r);
      if (!x.Fault.empty()) {
        faults[i] = x.Fault;
        Faulted = true;
        return;
      }
      failures[i] = ShowControls(c.Name) + ": " + x.Label + (x.Detail.empty() ? "" : ": " + x.Detail);
      return;
    }
    if (c.Folder) {
      c.Expected = {r.Output};
      c.ExpectedStatus = 0;
    } else {
      c.Expected = {OwnOutput(r.Output, seen)};
    }
    // The model's output is a text, not an expression.
    if (c.Settings.HasRule && c.Settings.Rule.Kind == teach::RuleKind::rkRegex) {
      c.Settings.Rule = teach::Matching();
      c.Regex = true;
    }
  });
}

// --gravar-saidas: the model's outputs written as the cases' expected files; 0, or 3 when one could
// not be written.
int SaveModelOutputs(const std::vector<Case>& cases) {
  std::string why;
  for (const auto& c : cases) {
    if (c.Folder) {
      std::fprintf(stderr, "alg corrige: %s é uma pasta de caso: a saída não é gravada\n",
                   ShowControls(c.Name).c_str());
      continue;
    }
    if (c.Regex) {
      std::fprintf(stderr, "alg corrige: o caso %s compara por expressão regular: a saída não é gravada\n",
                   ShowControls(c.Name).c_str());
      continue;
    }
    if (!teach::ReplaceFile(c.SaidaPath, teach::SaidaFile(c.Expected[0]), why)) {
      std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
      return 3;
    }
    std::fprintf(stderr, "alg corrige: gravado %s\n", ShowControls(c.SaidaPath).c_str());
  }
  return 0;
}

// --modelo: the expected outputs taken from the model (and saved with --gravar-saidas); 0, or 3
// with the first problem written.
int UseModel(const Options& o, const RunJob& job, std::vector<Case>& cases) {
  alg::PreparedSource prepared = alg::PrepareSource(o.Model, alg::SourceReading::Auto);
  std::string model;
  if (!alg::ReadWholeFile(prepared.open_name, model)) {
    std::fprintf(stderr, "alg corrige: não foi possível ler a solução %s\n", ShowControls(o.Model).c_str());
    return 3;
  }
  std::vector<std::string> failures(cases.size());
  std::vector<std::string> faults(cases.size());
  LearnFromModel(o, job, model, cases, failures, faults);
  int status = 0;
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
  if (status == 0 && StopSignal == 0 && o.SaveOutputs) status = SaveModelOutputs(cases);
  return status;
}

// The record of a program that could not be read: not run on the case.
RunRecord NotRead(const Case& c) {
  RunRecord x = CaseRecord(c, 0);  // no time: it did not run
  x.Label = "não executado";
  x.Detail = "não foi possível ler o arquivo";
  return x;
}

// Every source on every case, judged; the records in the order program by program.
void GradeAll(const Options& o, const RunJob& job, const std::vector<Source>& sources,
              const std::vector<Case>& cases, std::vector<RunRecord>& outcomes) {
  Parallel(outcomes.size(), o.Jobs, [&](std::size_t i) {
    const Source& s = sources[i / cases.size()];
    const Case& c = cases[i % cases.size()];
    RunRecord x;
    if (!s.Readable) {
      x = NotRead(c);
    } else {
      teach::RunResult r = RunOne(job, s.FileName, s.Text, c);
      x = Judge(o, c, r);
      if (!x.Fault.empty()) Faulted = true;
      NoteMistake(x, r, s.Text);
    }
    x.Program = s.Label;
    // A run cut short by Ctrl-C is not judged: it is left out of the partial report.
    if (StopSignal != 0 && x.Fault.empty()) x.Label.clear();
    outcomes[i] = std::move(x);
  });
}

// The reports of the graded runs (partial after Ctrl-C); the command's exit status.
int ReportOutcomes(const Options& o, std::vector<RunRecord>& outcomes, int status, const std::string& cases_hash,
                   bool no_programs) {
  for (const auto& x : outcomes)
    if (!x.Fault.empty()) {
      std::fprintf(stderr, "alg corrige: %s; a correção não foi feita\n", ShowControls(x.Fault).c_str());
      return 3;
    }
  teach::ReportPart meta;
  meta.Exercise = ExerciseName(o.Args[0]);
  meta.CasesHash = cases_hash;
  meta.Options = o.Shown;
  meta.MaxGrade = o.MaxGrade;
  for (auto& x : outcomes)
    if (!x.Label.empty()) meta.Runs.push_back(std::move(x));
  if (StopSignal != 0) {
    // Ctrl-C: the report of what finished, marked as partial.
    if (status == 0 && !meta.Runs.empty()) Finish(o, std::move(meta), true, outcomes.size());
    std::fputs("alg corrige: interrompido\n", stderr);
    return 128 + StopSignal;
  }
  if (no_programs && o.SaveOutputs) return 0;
  return Finish(o, std::move(meta), false, outcomes.size());
}

}  // namespace

int CorrigeMain(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    Usage(nullptr);
    return 0;
  }
  Options o;
  std::string why;
  if (!ParseOptions(argc, argv, o, why)) return Usage(why.c_str());
  // A file size limit makes writes fail (and is reported) instead of killing the checker.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  if (o.Join) return Join(o);
  if (!o.Similar.empty() && !o.Args.empty())
    if (const std::optional<int> ended = CompareClass(o)) return *ended;

  if (o.Args.size() < (o.SaveOutputs ? 1u : 2u)) return Usage("indique a pasta de casos e ao menos um programa");
  std::vector<Case> cases;
  if (!LoadCases(o.Args[0], o, cases, why)) {
    std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
    return 3;
  }
  const std::vector<std::string> programs = ProgramsOfPart(o);
  // What the cases are, read before any run: parts graded against other contents do not join.
  const std::string cases_hash = CasesHash(o.Args[0], o.Model);
  RunJob job;
  if (!PrepareJob(o, job)) return 3;
  const std::vector<Source> sources = ReadSources(programs);
  const int status = o.Model.empty() ? 0 : UseModel(o, job, cases);
  std::vector<RunRecord> outcomes(sources.size() * cases.size());
  if (status == 0) GradeAll(o, job, sources, cases, outcomes);
  teach::RemoveTree(job.Base);
  if (status != 0 && StopSignal == 0) return status;
  return ReportOutcomes(o, outcomes, status, cases_hash, programs.empty());
}
