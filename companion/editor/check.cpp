#include "editor/check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/encoding.h"
#include "base/events.h"
#include "common/interpreter.h"
#include "common/messages.h"

namespace editor {

namespace {

constexpr const char* kCopyName = "programa.alg";
// A reading that takes longer than this is stopped (a reading is linear in the source: a
// thousand lines take a few milliseconds).
constexpr int kReadingMillis = 5000;

// True once the channel says how the reading ended: the program was accepted (the run would
// begin now), the rejected program's dump begins (every reading error is out), or a limit or
// an internal error was reported.
bool ReadingDecided(std::string_view channel) {
  alg::RunEvents run = alg::ReadEvents(channel);
  return run.executed || run.dumped || run.limit_error || run.internal_error;
}

}  // namespace

Reading Checker::Read(std::string_view utf8, diag::Dialect dialect) const {
  Reading r;
  const std::string program = alg::FindInterpreter(dialect == diag::Dialect::Lite ? "algexec-lite" : "algexec");
  if (program.empty()) {
    r.fault = "o interpretador não foi encontrado (nem ao lado do alg, nem no PATH).";
    return r;
  }
  {
    std::ofstream copy(folder_ + "/" + kCopyName, std::ios::binary | std::ios::trunc);
    copy << enc::Utf8ToCp850(utf8);
    if (!copy) {
      r.fault = "não foi possível gravar a cópia do programa em " + folder_ + ".";
      return r;
    }
  }
  int in[2], channel[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    r.fault = std::string("pipe: ") + std::strerror(errno);
    return r;
  }
  if (pipe2(channel, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    r.fault = std::string("pipe: ") + std::strerror(errno);
    return r;
  }
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Built before fork: after it nothing may allocate.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "ALGEXEC_EVENTOS=", 16) != 0 && std::strncmp(*e, "ALGEXEC_PASSOS=", 15) != 0)
      env_text.emplace_back(*e);
  env_text.emplace_back("ALGEXEC_EVENTOS=3");
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_DFL);  // the server ignores it; the interpreter gets it as `alg` runs it
    if (dup2(in[0], 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || dup2(channel[1], 3) < 0 ||
        chdir(folder_.c_str()) != 0)
      _exit(127);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  close(in[0]);
  close(channel[1]);
  if (null >= 0) close(null);
  if (pid < 0) {
    close(in[1]);
    close(channel[0]);
    r.fault = std::string("fork: ") + std::strerror(errno);
    return r;
  }
  setpgid(pid, pid);
  // The name at the file prompt; then the input ends, so a LEIA reached meets its end.
  const std::string name = std::string(kCopyName) + "\n";
  ssize_t wrote = write(in[1], name.data(), name.size());
  (void)wrote;
  close(in[1]);
  std::string text;
  char buf[65536];
  int waited = 0;
  for (;;) {
    pollfd p{channel[0], POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      waited += 100;
      if (waited >= kReadingMillis) break;
      continue;
    }
    const ssize_t got = read(channel[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buf, static_cast<std::size_t>(got));
    if (ReadingDecided(text)) break;
  }
  close(channel[0]);
  kill(-pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  const alg::RunEvents run = alg::ReadEvents(text);
  if (!run.any) {
    r.fault = "o interpretador " + program + " não respondeu no canal de eventos.";
    return r;
  }
  r.started = true;
  r.accepted = run.executed;
  r.error = diag::FirstError(text);
  if (r.accepted) r.error = diag::Event{};
  return r;
}

namespace {

// The message table's explanation of an error the diagnosis found no cause for.
std::string TableMeaning(const diag::Event& e) {
  const alg::MessageTable& table = alg::MessageTable::Builtin();
  const alg::Message* m = nullptr;
  if (e.evento == "erro_leitura") {
    m = table.Find("sintaxe", e.codigo);
    if (m == nullptr) m = table.Find("leitura", e.codigo);
  } else if (e.evento == "erro_limite") {
    m = table.Find("lexlib", e.codigo);
  } else if (e.evento == "erro_interno") {
    m = table.Find("interno", e.codigo);
  }
  std::string text = m != nullptr && !m->significado.empty() ? m->significado : e.mensagem;
  if (m != nullptr && !m->acao.empty()) text += "\n" + m->acao;
  return text;
}

Finding FromDiagnosis(const diag::Diagnosis& d) {
  Finding f;
  f.line = d.line;
  f.column = d.column;
  f.warning = d.warning;
  f.code = d.code;
  f.message = d.cause;
  if (!d.fix.empty()) f.message += "\n" + d.fix;
  f.fixed_line = d.fixed_line;
  return f;
}

// `utf8` with its line `number` (1-based) replaced by `replacement`.
std::string ReplaceLine(std::string_view utf8, long number, std::string_view replacement, long& lines_after) {
  std::size_t start = 0;
  for (long n = 1; n < number; ++n) {
    const std::size_t nl = utf8.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  std::size_t end = utf8.find('\n', start);
  if (end == std::string_view::npos) end = utf8.size();
  std::size_t keep_end = end;
  if (keep_end > start && utf8[keep_end - 1] == '\r') --keep_end;  // a CR LF line keeps its CR
  lines_after = 0;
  for (char c : replacement)
    if (c == '\n') ++lines_after;
  std::string out(utf8.substr(0, start));
  out += replacement;
  out += utf8.substr(keep_end);
  return out;
}

// The corrected source is read again: the fix is offered only when the corrected lines were
// read without an error and the old error is gone (not just moved by the lines the fix added).
bool FixHolds(const Checker& checker, std::string_view utf8, diag::Dialect dialect, const Finding& f,
              const diag::Event& before) {
  long added = 0;
  const std::string fixed = ReplaceLine(utf8, f.line, f.fixed_line, added);
  if (fixed.empty()) return false;
  const Reading again = checker.Read(fixed, dialect);
  if (!again.started) return false;
  if (again.accepted) return true;
  const diag::Event& e = again.error;
  if (e.evento.empty()) return false;  // stopped without a verdict
  if (e.linha <= f.line + added) return false;  // the corrected lines themselves
  const bool same = e.codigo == before.codigo && e.token == before.token && e.linha == before.linha + added;
  return !same;
}

}  // namespace

std::vector<Finding> Checker::Check(std::string_view utf8, diag::Dialect dialect) const {
  std::vector<Finding> out;
  for (const diag::Diagnosis& w : diag::Warnings(utf8)) {
    Finding f = FromDiagnosis(w);
    f.warning = true;
    f.fixed_line.clear();  // a warning is not an error the reading could confirm gone
    out.push_back(std::move(f));
  }
  const Reading r = Read(utf8, dialect);
  if (!r.started) {
    Finding f;
    f.line = 1;
    f.warning = true;
    f.code = "sem_interpretador";
    f.message = "alg lsp: " + r.fault;
    out.push_back(std::move(f));
    return out;
  }
  if (r.accepted || r.error.evento.empty()) return out;
  const diag::Diagnosis d = diag::Diagnose(utf8, dialect, r.error);
  Finding f;
  if (d.found && d.line > 0) {
    f = FromDiagnosis(d);
  } else {
    f.line = r.error.linha > 0 ? r.error.linha : 1;
    f.column = r.error.coluna;
    f.code = r.error.codigo;
    f.message = TableMeaning(r.error);
  }
  if (!f.fixed_line.empty()) f.fix_checked = FixHolds(*this, utf8, dialect, f, r.error);
  // The corrected line is shown, and offered, only when it was read again without the error.
  if (f.fix_checked) {
    f.message += "\n" + f.fixed_line;
  } else if (!f.message.empty() && f.message.back() == ':') {
    f.message.back() = '.';
  }
  out.push_back(std::move(f));
  return out;
}

bool DialectName(std::string_view name, diag::Dialect& d) {
  if (name == "reduzido") d = diag::Dialect::Lite;
  else if (name == "completo") d = diag::Dialect::Full;
  else return false;
  return true;
}

bool FirstLineDialect(std::string_view text, diag::Dialect& d) {
  std::string_view line = text.substr(0, text.find('\n'));
  std::string lower(line);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const std::size_t at = lower.find("dialeto");
  if (at == std::string::npos) return false;
  const std::size_t open = std::min(lower.rfind('{', at), lower.rfind("(*", at));
  if (open == std::string::npos) return false;
  std::size_t i = at + 7;
  while (i < lower.size() && (lower[i] == ' ' || lower[i] == ':' || lower[i] == '=')) ++i;
  std::size_t j = i;
  while (j < lower.size() && lower[j] >= 'a' && lower[j] <= 'z') ++j;
  return DialectName(std::string_view(lower).substr(i, j - i), d);
}

}  // namespace editor
