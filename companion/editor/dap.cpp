// `alg dap`: a debug adapter on standard input and output (messages framed by Content-Length).
// It runs the program under the interpreter with the event channel in step mode and records
// every step as it comes (teach/recording.h); the editor's position is a place in that
// recording. Going back moves through the recorded steps; going forward past the recorded end
// waits for the live run. The console shows what each step wrote when the position first
// passes it; a line typed in the debug console is the answer to the program's LEIA.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/events.h"
#include "common/interpreter.h"
#include "common/source_copy.h"
#include "common/subcommands.h"
#include "diag/diag.h"
#include "editor/check.h"
#include "generated/language.h"
#include "teach/board.h"
#include "teach/recording.h"

namespace {

constexpr std::uint64_t kStepLimit = 200000;  // recorded steps at most; the run goes on after them
constexpr std::size_t kReadAhead = 10000;      // steps recorded ahead of the shown position

// A text as a JSON string (the diagnosis' writer, which the language server also uses).
std::string Quote(std::string_view s) {
  std::string out;
  diag::JsonString(out, s);
  return out;
}

// ---- the condition of a breakpoint ---------------------------------------------------------

// A condition is NAME OP OPERAND: OP one of the language's comparisons, OPERAND a number, a text
// in double quotes, TRUE or FALSE, or the name of another variable. It is compared as the
// language compares (numbers by value, texts byte by byte in code page 850, logical values by
// = and <> only) against the values that the channel recorded, in the console's form.
struct Condition {
  bool valid = false;
  std::string error;
  std::string name, op;  // op: the token of the comparison ("EQ", "LT", ...)
  bool operand_is_name = false;
  std::string operand;   // the text, the number as written, TRUE/FALSE, or a name
};

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

Condition ParseCondition(std::string_view text) {
  Condition c;
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  blanks();
  std::size_t start = i;
  while (i < text.size() && NameChar(text[i])) ++i;
  c.name = std::string(text.substr(start, i - start));
  if (c.name.empty()) {
    c.error = "a condição começa pelo nome de uma variável";
    return c;
  }
  blanks();
  std::size_t best = 0;
  for (const auto& o : language::kOperators) {
    if (o.Associativity != "none" || o.Arity != 2) continue;
    if (text.substr(i, o.Spelling.size()) == o.Spelling && o.Spelling.size() > best) {
      best = o.Spelling.size();
      c.op = std::string(o.Token);
    }
  }
  if (best == 0) {
    c.error = "depois do nome vem uma comparação (=, <>, <, >, <=, >=)";
    return c;
  }
  i += best;
  blanks();
  std::size_t end = text.size();
  while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string_view rest = text.substr(i, end - i);
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
    c.operand = std::string(rest.substr(1, rest.size() - 2));
  } else if (!rest.empty() && NameChar(rest[0]) && std::isdigit(static_cast<unsigned char>(rest[0])) == 0) {
    c.operand = std::string(rest);
    for (char ch : rest)
      if (!NameChar(ch)) {
        c.error = "o valor comparado é um número, um texto entre aspas, TRUE, FALSE ou uma variável";
        return c;
      }
    c.operand_is_name = c.operand != "TRUE" && c.operand != "FALSE";
  } else {
    char* stop = nullptr;
    std::string number(rest);
    errno = 0;
    (void)std::strtod(number.c_str(), &stop);
    if (number.empty() || *stop != '\0' || errno != 0) {
      c.error = "o valor comparado é um número, um texto entre aspas, TRUE, FALSE ou uma variável";
      return c;
    }
    c.operand = number;
  }
  c.valid = true;
  return c;
}

bool Holds(const std::string& op, int order) {
  if (op == "EQ") return order == 0;
  if (op == "NE") return order != 0;
  if (op == "LT") return order < 0;
  if (op == "GT") return order > 0;
  if (op == "LE") return order <= 0;
  return order >= 0;  // GE
}

// ---- the adapter ---------------------------------------------------------------------------

struct Breakpoint {
  int line = 0;
  std::string condition_text;
  Condition condition;
};

class Adapter {
 public:
  int Run();

 private:
  // The messages.
  void Send(const std::string& body);
  void Respond(const alg::Json& request, bool success, const std::string& body = "{}",
               const std::string& message = "");
  void Event(const std::string& name, const std::string& body = "{}");
  void Output(const std::string& text, const std::string& category = "stdout");
  void Handle(const alg::Json& m);

  // The run.
  bool Launch(const alg::Json& args, std::string& problem);
  void ReadChannel();
  void ReadOutput();
  void TakeLine(std::string_view line);
  void Reap();
  // Both pipes closed: the interpreter is gone, and its status is taken.
  bool LiveEnded() {
    if (channel_fd_ >= 0 || out_fd_ >= 0) return false;
    Reap();
    return reaped_;
  }

  // The position.
  void Forward();
  void Backward(bool to_breakpoint);
  void Stop(const std::string& reason);
  void End();
  bool Hit(std::size_t count) const;  // a breakpoint stops the position after `count` steps
  bool ConditionHolds(const Condition& c, const std::vector<std::string>& values) const;
  int VariableIndex(const std::string& name) const;
  std::string Shown(std::size_t i, const std::vector<std::string>& values) const;

  std::string in_;  // unread bytes of standard input
  int seq_ = 1;
  bool launched_ = false, configured_ = false, ended_ = false, quit_ = false;
  std::string file_;
  alg::PreparedSource source_;
  pid_t child_ = -1;
  int in_fd_ = -1, out_fd_ = -1, channel_fd_ = -1;
  bool reaped_ = false;
  bool exhausted_ = false, exhausted_told_ = false;  // the channel stopped giving steps
  int exit_status_ = 0;
  std::string channel_buf_, output_, other_lines_;

  // The recording.
  std::string program_name_;
  bool program_known_ = false;
  std::vector<board::Variable> vars_;
  std::vector<std::string> start_;
  std::vector<board::Step> steps_;
  std::optional<rec::Values> values_;
  std::uint64_t written_bytes_ = 0;  // code page 850 bytes that the recorded steps wrote

  std::size_t at_ = 0;         // the steps before the shown position
  std::size_t output_upto_ = 0;  // the steps whose output the console has
  std::size_t hinted_at_ = SIZE_MAX;  // the position where the console said that the run waits
  enum class Pending { None, Next, Continue } pending_ = Pending::None;
  std::map<int, Breakpoint> breakpoints_;
};

void Adapter::Send(const std::string& body) {
  std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::size_t done = 0;
  while (done < frame.size()) {
    ssize_t n = ::write(1, frame.data() + done, frame.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      quit_ = true;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void Adapter::Respond(const alg::Json& request, bool success, const std::string& body, const std::string& message) {
  std::string m = "{\"seq\":" + std::to_string(seq_++) + ",\"type\":\"response\",\"request_seq\":" +
                  std::to_string(request.Int("seq")) + ",\"command\":" + Quote(request.Text("command")) +
                  ",\"success\":" + (success ? "true" : "false");
  if (!message.empty()) m += ",\"message\":" + Quote(message);
  Send(m + ",\"body\":" + body + "}");
}

void Adapter::Event(const std::string& name, const std::string& body) {
  Send("{\"seq\":" + std::to_string(seq_++) + ",\"type\":\"event\",\"event\":" + Quote(name) + ",\"body\":" + body +
       "}");
}

void Adapter::Output(const std::string& text, const std::string& category) {
  if (!text.empty()) Event("output", "{\"category\":" + Quote(category) + ",\"output\":" + Quote(text) + "}");
}

bool Adapter::Launch(const alg::Json& args, std::string& problem) {
  file_ = args.Text("programa");
  if (file_.empty()) {
    problem = "a configuração não diz o programa (\"programa\": o arquivo .alg)";
    return false;
  }
  char full[PATH_MAX];
  if (::realpath(file_.c_str(), full) == nullptr) {
    problem = "não encontrei o arquivo " + file_;
    return false;
  }
  file_ = full;
  // The dialect: the configuration's `dialeto`, else a `{ dialeto: reduzido }` on the first line
  // (as the language server reads it), else the full language.
  diag::Dialect d = diag::Dialect::Full;
  if (const std::string dialect = args.Text("dialeto"); !dialect.empty()) {
    if (!editor::DialectName(dialect, d)) {
      problem = "\"dialeto\" é \"completo\" ou \"reduzido\", não \"" + dialect + "\"";
      return false;
    }
  } else {
    editor::FirstLineDialect(alg::SourceTextUtf8(file_, alg::SourceReading::Auto), d);
  }
  const bool lite = d == diag::Dialect::Lite;
  const char* program = lite ? "algexec-lite" : "algexec";
  const std::string interpreter = alg::FindInterpreter(program);
  if (interpreter.empty()) {
    problem = std::string("não encontrei o ") + program + " ao lado do alg nem no PATH";
    return false;
  }
  source_ = alg::PrepareSource(file_, alg::SourceReading::Auto);
  int in[2], out[2], channel[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(channel) != 0) {
    problem = std::string("não consegui criar os canais da execução: ") + std::strerror(errno);
    return false;
  }
  // The channel's writing end stays above the standard descriptors in the child.
  int channel_write = ::fcntl(channel[1], F_DUPFD, 3);
  ::close(channel[1]);
  const std::string folder = file_.substr(0, file_.rfind('/') + 1);
  child_ = ::fork();
  if (child_ < 0) {
    problem = std::string("não consegui rodar o ") + program + ": " + std::strerror(errno);
    return false;
  }
  if (child_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1], channel[0]}) ::close(fd);
    ::setenv("ALGEXEC_EVENTOS", std::to_string(channel_write).c_str(), 1);
    ::setenv("ALGEXEC_PASSOS", std::to_string(kStepLimit).c_str(), 1);
    // PROG.DMP goes beside the program, as when the learner runs it in its folder.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) _exit(127);
    ::execl(interpreter.c_str(), program, static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(channel_write);
  in_fd_ = in[1];
  out_fd_ = out[0];
  channel_fd_ = channel[0];
  ::signal(SIGPIPE, SIG_IGN);
  // The interpreter asks for the source's name first.
  const std::string name = source_.open_name + "\n";
  if (::write(in_fd_, name.data(), name.size()) < 0) {
    problem = std::string("não consegui falar com o ") + program;
    return false;
  }
  // Wait until the program was read: its commands come, or the run ends (a rejected program).
  while (!program_known_ && channel_fd_ >= 0) {
    pollfd p[2] = {{channel_fd_, POLLIN, 0}, {out_fd_, POLLIN, 0}};
    if (::poll(p, out_fd_ >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
    if (p[0].revents != 0) ReadChannel();
    if (out_fd_ >= 0 && p[1].revents != 0) ReadOutput();
  }
  return true;
}

// Appends what one read of a pipe gives; at its end (or a failed read) closes it and sets fd to -1.
void ReadPipe(int& fd, std::string& into) {
  char buf[65536];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    ::close(fd);
    fd = -1;
    return;
  }
  into.append(buf, static_cast<std::size_t>(n));
}

void Adapter::ReadChannel() {
  ReadPipe(channel_fd_, channel_buf_);
  std::size_t pos = 0, nl;
  while ((nl = channel_buf_.find('\n', pos)) != std::string::npos) {
    TakeLine(std::string_view(channel_buf_).substr(pos, nl - pos + 1));
    pos = nl + 1;
  }
  channel_buf_.erase(0, pos);
}

void Adapter::TakeLine(std::string_view line) {
  rec::Recording r;
  rec::ReadChannel(line, r);
  if (r.Code.Known) {
    program_known_ = true;
    program_name_ = r.Code.Name;
  }
  if (!r.Code.Vars.empty() || r.Board.End.Started) {
    vars_ = r.Code.Vars;
    start_ = r.Board.Start;
    values_.emplace(vars_, start_);
  }
  if (r.Board.End.Exhausted) exhausted_ = true;
  if (!r.Board.Steps.empty()) {
    for (auto& s : r.Board.Steps) {
      written_bytes_ += enc::Utf8ToCp850(s.Wrote).size();
      if (values_.has_value()) values_->Add(s);
      steps_.push_back(std::move(s));
    }
  } else {
    other_lines_.append(line);
  }
}

void Adapter::ReadOutput() { ReadPipe(out_fd_, output_); }

void Adapter::Reap() {
  if (reaped_ || child_ <= 0) return;
  int status = 0;
  if (::waitpid(child_, &status, 0) == child_) {
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    reaped_ = true;
  }
}

int Adapter::VariableIndex(const std::string& name) const {
  for (std::size_t i = 0; i < vars_.size(); ++i)
    if (vars_[i].Name == name) return static_cast<int>(i);
  return -1;
}

bool Adapter::ConditionHolds(const Condition& c, const std::vector<std::string>& values) const {
  int left = VariableIndex(c.name);
  if (!c.valid || left < 0) return false;
  const board::Variable& v = vars_[static_cast<std::size_t>(left)];
  std::string right = c.operand;
  if (c.operand_is_name) {
    int other = VariableIndex(c.operand);
    if (other < 0 || vars_[static_cast<std::size_t>(other)].Kind != v.Kind) return false;
    right = values[static_cast<std::size_t>(other)];
  }
  const std::string& value = values[static_cast<std::size_t>(left)];
  switch (v.Kind) {
    case board::Type::Number: {
      char* stop = nullptr;
      double a = std::strtod(value.c_str(), nullptr), b = std::strtod(right.c_str(), &stop);
      if (*stop != '\0') return false;
      return Holds(c.op, a < b ? -1 : a > b ? 1 : 0);
    }
    case board::Type::Text: {
      std::string a = enc::Utf8ToCp850(value), b = enc::Utf8ToCp850(right);
      int order = a.compare(b);
      return Holds(c.op, order < 0 ? -1 : order > 0 ? 1 : 0);
    }
    case board::Type::Logical:
      if (right != "TRUE" && right != "FALSE") return false;
      if (c.op != "EQ" && c.op != "NE") return false;
      return Holds(c.op, value == right ? 0 : 1);
  }
  return false;
}

bool Adapter::Hit(std::size_t count) const {
  if (count == 0 || count > steps_.size()) return false;
  auto b = breakpoints_.find(steps_[count - 1].Line);
  if (b == breakpoints_.end()) return false;
  if (b->second.condition_text.empty()) return true;
  return values_.has_value() && ConditionHolds(b->second.condition, values_->After(count));
}

void Adapter::Stop(const std::string& reason) {
  pending_ = Pending::None;
  Event("stopped", "{\"reason\":" + Quote(reason) + ",\"threadId\":1,\"allThreadsStopped\":true}");
}

void Adapter::End() {
  if (ended_) return;
  ended_ = true;
  pending_ = Pending::None;
  // What the run wrote after its last recorded step (the steps past the limit, a run-time
  // report), or a rejected program's report, up to the dump's line.
  alg::RunEvents ev = alg::ReadEvents(other_lines_);
  std::int64_t from = -1, to = static_cast<std::int64_t>(output_.size());
  if (!ev.reading_errors.empty()) from = ev.reading_errors.front().at;
  else if (ev.output_running >= 0) from = ev.output_running + static_cast<std::int64_t>(written_bytes_);
  if (ev.output_dump >= 0 && ev.error_at < 0) to = ev.output_dump;
  if (from >= 0 && from < to)
    Output(enc::Cp850ToUtf8(std::string_view(output_).substr(static_cast<std::size_t>(from),
                                                              static_cast<std::size_t>(to - from))));
  const int status = ev.finished ? ev.status : exit_status_;
  Event("exited", "{\"exitCode\":" + std::to_string(status) + "}");
  Event("terminated");
}

void Adapter::Forward() {
  for (;;) {
    if (at_ < steps_.size()) {
      ++at_;
      if (at_ > output_upto_) {
        output_upto_ = at_;
        Output(rec::ScreenText(steps_[at_ - 1]));
      }
      if (pending_ == Pending::Next) return Stop("step");
      if (Hit(at_)) return Stop("breakpoint");
      continue;
    }
    if (LiveEnded()) return End();
    if (exhausted_ && !exhausted_told_) {
      exhausted_told_ = true;
      Output("(a execução passou de " + std::to_string(kStepLimit) +
                 " passos: o resto roda sem parar e sem ser registrado)\n",
             "console");
    }
    return;  // waits for the live run
  }
}

void Adapter::Backward(bool to_breakpoint) {
  if (at_ > 1) --at_;
  while (to_breakpoint && at_ > 1 && !Hit(at_)) --at_;
  Stop(to_breakpoint && Hit(at_) ? "breakpoint" : "step");
}

std::string Adapter::Shown(std::size_t i, const std::vector<std::string>& values) const {
  board::Board b;
  b.Vars = vars_;
  return board::Cell(b, {vars_[i].Name, values[i]});
}

void Adapter::Handle(const alg::Json& m) {
  if (m.Text("type") != "request") return;
  const std::string command = m.Text("command");
  const alg::Json* args = m.Get("arguments");
  static const alg::Json kNone;
  if (args == nullptr) args = &kNone;
  if (command == "initialize") {
    Respond(m, true,
            "{\"supportsConfigurationDoneRequest\":true,\"supportsConditionalBreakpoints\":true,"
            "\"supportsStepBack\":true,\"supportsEvaluateForHovers\":true,\"supportsTerminateRequest\":true}");
    Event("initialized");
  } else if (command == "launch") {
    std::string problem;
    if (!Launch(*args, problem)) return Respond(m, false, "{}", "alg dap: " + problem);
    launched_ = true;
    Respond(m, true);
  } else if (command == "setBreakpoints") {
    breakpoints_.clear();
    std::string list;
    if (const alg::Json* bs = args->Get("breakpoints"); bs != nullptr)
      for (const auto& b : bs->items) {
        Breakpoint bp;
        bp.line = static_cast<int>(b.Int("line"));
        bp.condition_text = b.Text("condition");
        std::string message;
        if (!bp.condition_text.empty()) {
          bp.condition = ParseCondition(bp.condition_text);
          if (!bp.condition.valid) message = bp.condition.error;
          else if (VariableIndex(bp.condition.name) < 0 && !vars_.empty())
            message = "não há variável " + bp.condition.name;
        }
        if (!list.empty()) list += ",";
        list += "{\"verified\":" + std::string(message.empty() ? "true" : "false") +
                ",\"line\":" + std::to_string(bp.line);
        if (!message.empty()) list += ",\"message\":" + Quote(message);
        list += "}";
        breakpoints_[bp.line] = bp;
      }
    Respond(m, true, "{\"breakpoints\":[" + list + "]}");
  } else if (command == "configurationDone") {
    Respond(m, true);
    configured_ = true;
    pending_ = Pending::Continue;
    Forward();
  } else if (command == "threads") {
    Respond(m, true, "{\"threads\":[{\"id\":1,\"name\":" + Quote(program_name_.empty() ? "programa" : program_name_) +
                         "}]}");
  } else if (command == "stackTrace") {
    std::string frames;
    if (at_ > 0) {
      const board::Step& s = steps_[at_ - 1];
      std::string base = file_.substr(file_.rfind('/') + 1);
      frames = "{\"id\":1,\"name\":" + Quote(program_name_.empty() ? base : program_name_) +
               ",\"source\":{\"name\":" + Quote(base) + ",\"path\":" + Quote(file_) +
               "},\"line\":" + std::to_string(s.Line) + ",\"column\":1}";
    }
    Respond(m, true, "{\"stackFrames\":[" + frames + "],\"totalFrames\":" + (at_ > 0 ? "1" : "0") + "}");
  } else if (command == "scopes") {
    Respond(m, true, "{\"scopes\":[{\"name\":\"Variáveis\",\"variablesReference\":1,\"expensive\":false}]}");
  } else if (command == "variables") {
    std::string list;
    if (args->Int("variablesReference") == 1 && values_.has_value()) {
      std::vector<std::string> values = values_->After(at_);
      const char* types[] = {"numerico", "literal", "logico"};
      for (std::size_t i = 0; i < vars_.size(); ++i) {
        if (!list.empty()) list += ",";
        list += "{\"name\":" + Quote(vars_[i].Name) + ",\"value\":" + Quote(Shown(i, values)) +
                ",\"type\":" + Quote(types[static_cast<int>(vars_[i].Kind)]) + ",\"variablesReference\":0}";
      }
    }
    Respond(m, true, "{\"variables\":[" + list + "]}");
  } else if (command == "next" || command == "stepIn" || command == "stepOut" || command == "continue") {
    Respond(m, true, command == "continue" ? "{\"allThreadsContinued\":true}" : "{}");
    pending_ = command == "continue" ? Pending::Continue : Pending::Next;
    Forward();
  } else if (command == "pause") {
    Respond(m, true);
    if (pending_ != Pending::None && at_ > 0) Stop("pause");
  } else if (command == "stepBack" || command == "reverseContinue") {
    Respond(m, true);
    if (steps_.empty()) return Stop("step");
    Backward(command == "reverseContinue");
  } else if (command == "evaluate") {
    const std::string expression = args->Text("expression");
    const std::string context = args->Text("context");
    if (context == "repl") {
      // A line for the program: the answer to its LEIA.
      std::string line = enc::Utf8ToCp850(expression) + "\n";
      if (in_fd_ < 0 || ::write(in_fd_, line.data(), line.size()) < 0)
        return Respond(m, false, "{}", "o programa não lê mais nada");
      return Respond(m, true, "{\"result\":\"\",\"variablesReference\":0}");
    }
    // A variable (its value), or a condition in the breakpoints' form (TRUE or FALSE).
    if (!values_.has_value()) return Respond(m, false, "{}", "o programa não começou");
    const std::vector<std::string> values = values_->After(at_);
    std::string result;
    if (int i = VariableIndex(expression); i >= 0) {
      result = Shown(static_cast<std::size_t>(i), values);
    } else {
      Condition c = ParseCondition(expression);
      if (!c.valid || VariableIndex(c.name) < 0)
        return Respond(m, false, "{}", c.valid ? "não há variável " + c.name : c.error);
      result = ConditionHolds(c, values) ? "TRUE" : "FALSE";
    }
    Respond(m, true, "{\"result\":" + Quote(result) + ",\"variablesReference\":0}");
  } else if (command == "disconnect" || command == "terminate") {
    Respond(m, true);
    if (command == "terminate" && !ended_) {
      ended_ = true;
      Event("terminated");
    }
    if (command == "disconnect") quit_ = true;
  } else {
    Respond(m, false, "{}", "pedido desconhecido: " + command);
  }
}

int Adapter::Run() {
  while (!quit_) {
    // One message of the editor, when a whole one is there.
    std::size_t head = in_.find("\r\n\r\n");
    if (head != std::string::npos) {
      std::size_t length_at = in_.find("Content-Length:");
      if (length_at == std::string::npos || length_at > head) {
        in_.erase(0, head + 4);
        continue;
      }
      std::size_t length = std::strtoul(in_.c_str() + length_at + 15, nullptr, 10);
      if (in_.size() >= head + 4 + length) {
        std::string body = in_.substr(head + 4, length);
        in_.erase(0, head + 4 + length);
        alg::Json m;
        if (alg::ParseJsonLine(body, m)) Handle(m);
        continue;
      }
    }
    pollfd p[3];
    nfds_t n = 0;
    p[n++] = {0, POLLIN, 0};
    // The channel is read while the editor waits for the run, or to keep the run going ahead.
    int channel_slot = -1, out_slot = -1;
    if (channel_fd_ >= 0 && (pending_ != Pending::None || steps_.size() < at_ + kReadAhead)) {
      channel_slot = static_cast<int>(n);
      p[n++] = {channel_fd_, POLLIN, 0};
    }
    if (out_fd_ >= 0) {
      out_slot = static_cast<int>(n);
      p[n++] = {out_fd_, POLLIN, 0};
    }
    // While the editor waits at the end of the recording and the run says nothing, the program
    // is most likely at a LEIA: after a moment the console says where to type the answer.
    const bool waiting =
        configured_ && !ended_ && !exhausted_ && pending_ != Pending::None && at_ == steps_.size();
    const int ready = ::poll(p, n, waiting && hinted_at_ != at_ ? 500 : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      hinted_at_ = at_;
      Output("(o programa espera uma linha: escreva a resposta aqui no console de depuração)\n", "console");
      continue;
    }
    if (p[0].revents != 0) {
      char buf[65536];
      ssize_t got = ::read(0, buf, sizeof buf);
      if (got <= 0) break;
      in_.append(buf, static_cast<std::size_t>(got));
    }
    if (channel_slot >= 0 && p[channel_slot].revents != 0) ReadChannel();
    if (out_slot >= 0 && p[out_slot].revents != 0) ReadOutput();
    if (configured_ && pending_ != Pending::None && !ended_) Forward();
  }
  if (child_ > 0 && !reaped_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  return 0;
}

}  // namespace

int DapMain(int argc, char** argv) {
  if (argc > 1) {
    const std::string a = argv[1];
    std::FILE* to = a == "--ajuda" || a == "--help" ? stdout : stderr;
    std::fputs(
        "uso: alg dap\n"
        "O adaptador de depuração do alg para os editores (o VS Code o inicia): fala o protocolo\n"
        "de depuração pela entrada e pela saída padrão. Veja a seção \"Editores\" do guia.\n",
        to);
    return to == stdout ? 0 : 3;
  }
  Adapter adapter;
  return adapter.Run();
}
