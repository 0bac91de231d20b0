#include "teach/recording.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/encoding.h"
#include "base/events.h"
#include "common/explain.h"
#include "common/interpreter.h"
#include "generated/language.h"
#include "common/messages.h"
#include "session/session.h"

namespace rec {

namespace {

board::Type TypeOf(const std::string& t) {
  return t == "literal" ? board::Type::Text : t == "logico" ? board::Type::Logical : board::Type::Number;
}

std::vector<Command> Commands(const alg::Json* list);

Command ReadCommand(const alg::Json& v) {
  Command c;
  c.Id = static_cast<int>(v.Int("id"));
  c.Line = static_cast<int>(v.Int("linha"));
  c.Kind = v.Text("comando");
  c.Text = v.Text("texto");
  c.Condition = v.Text("condicao");
  c.Index = v.Text("indice");
  c.From = v.Text("de");
  c.To = v.Text("ate");
  c.By = v.Text("passo");
  c.Body = Commands(v.Get(c.Kind == language::CommandOf(language::ckIf).Step ? "entao" : "corpo"));
  c.Else = Commands(v.Get("senao"));
  return c;
}

std::vector<Command> Commands(const alg::Json* list) {
  std::vector<Command> out;
  if (list != nullptr)
    for (const auto& c : list->items) out.push_back(ReadCommand(c));
  return out;
}

void Index(const std::vector<Command>& list, std::vector<const Command*>& out) {
  for (const auto& c : list) {
    if (c.Id > 0) {
      if (out.size() <= static_cast<std::size_t>(c.Id)) out.resize(static_cast<std::size_t>(c.Id) + 1, nullptr);
      out[static_cast<std::size_t>(c.Id)] = &c;
    }
    Index(c.Body, out);
    Index(c.Else, out);
  }
}

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

}  // namespace

std::vector<const Command*> ById(const Program& p) {
  std::vector<const Command*> out(1, nullptr);
  Index(p.Commands, out);
  return out;
}

void ReadChannel(std::string_view text, Recording& r) {
  alg::RunEvents ev = alg::ReadEvents(text);
  // The program's commands: the one event the common reader leaves alone.
  for (std::size_t pos = 0, nl; pos < text.size() && (nl = text.find('\n', pos)) != std::string_view::npos;
       pos = nl + 1) {
    std::string_view line = text.substr(pos, nl - pos);
    if (line.find("\"evento\":\"programa\"") == std::string_view::npos) continue;
    alg::Json e;
    if (!alg::ParseJsonLine(line, e) || e.Text("evento") != "programa") continue;
    r.Code.Known = true;
    r.Code.Commands = Commands(e.Get("comandos"));
    break;
  }
  for (const auto& d : ev.declared) r.Code.Vars.push_back({d.name, TypeOf(d.type)});
  board::Board& b = r.Board;
  b.Vars = r.Code.Vars;
  b.End.Started = ev.executed;
  for (const auto& d : ev.declared) b.Start.push_back(d.value);
  b.Steps.reserve(ev.steps.size());
  for (alg::Step& s : ev.steps) {
    board::Step t;
    t.N = static_cast<std::uint64_t>(s.n);
    t.Line = static_cast<int>(s.line);
    t.Id = static_cast<int>(s.id);
    t.Kind = std::move(s.kind);
    t.Command = std::move(s.text);
    if (s.has_test) t.Outcome = s.test ? board::Test::True : board::Test::False;
    for (auto& a : s.assigned) t.Set.push_back({std::move(a.name), std::move(a.value)});
    t.Wrote = std::move(s.written);
    t.Read = std::move(s.read);
    b.Steps.push_back(std::move(t));
  }
  ev.steps.clear();
  ev.steps.shrink_to_fit();
  // The N-th step says the limit was reached; only a run that went on past it lost steps.
  b.End.Exhausted = ev.steps_exhausted && (!ev.finished || ev.steps_taken > b.Steps.size());
  b.End.Limit = b.Steps.size();
  b.End.Taken = ev.steps_taken;
  b.End.Finished = ev.finished;
  b.End.Status = ev.status;
  if (ev.runtime_error) {
    b.End.ErrorNumber = ev.error_number;
    b.End.ErrorLine = static_cast<int>(ev.error_line);
    b.End.ErrorCommand = ev.error_command;
  }
  for (const auto& e : ev.reading_errors) r.Errors.push_back({static_cast<int>(e.line), e.message});
}

RunOutcome RecordRun(const RunOptions& ro, Recording& r) {
  RunOutcome out;
  out.utf8 = LocaleIsUtf8();
  const char* program = ro.lite ? "algexec-lite" : "algexec";
  alg::SessionOptions o;
  o.interpreter = alg::FindInterpreter(program);
  if (o.interpreter.empty()) {
    std::fprintf(stderr, "%s: não encontrei o %s ao lado do alg nem no PATH.\n", ro.tool.c_str(), program);
    out.exit_status = alg::kCannotStart;
    return out;
  }
  // The channel: an unlinked file, inherited by the interpreter through its descriptor.
  alg::EventFile channel;
  if (!channel.ok()) {
    std::fprintf(stderr, "%s: não foi possível criar o arquivo temporário dos passos\n", ro.tool.c_str());
    out.exit_status = alg::kCannotStart;
    return out;
  }
  ::setenv("ALGEXEC_EVENTOS", channel.Environment().c_str(), 1);
  ::setenv("ALGEXEC_PASSOS", std::to_string(ro.steps == 0 ? 1 : ro.steps).c_str(), 1);

  o.convert = out.utf8;
  o.reading = ro.reading;
  alg::PreparedSource source = alg::PrepareSource(ro.file, ro.reading);
  alg::WarnSource(ro.file, source);
  o.answer_name = true;
  o.shown_name = ro.file;
  o.open_name = source.open_name;
  out.terminal = !ro.no_terminal && ::isatty(0) == 1;
  alg::Transcript transcript;
  alg::SessionResult sr = out.terminal ? alg::RunOnTerminal(o, transcript) : alg::RunOnPipes(o, transcript);
  ::unsetenv("ALGEXEC_EVENTOS");
  ::unsetenv("ALGEXEC_PASSOS");
  if (!sr.started) {
    std::fprintf(stderr, "%s: não consegui rodar %s: %s\n", ro.tool.c_str(), o.interpreter.c_str(),
                 sr.start_problem.c_str());
    out.exit_status = alg::kCannotStart;
    return out;
  }
  const std::string channel_text = channel.Text();
  ReadChannel(channel_text, r);

  alg::RunFacts facts;
  facts.output = &transcript;
  facts.events = channel_text;
  facts.status = sr.status;
  facts.signal = sr.signal;
  facts.lite = ro.lite;
  facts.source_name = ro.file;
  facts.source_utf8 = alg::SourceTextUtf8(ro.file, ro.reading);
  alg::Verdict v = alg::Explain(facts, alg::MessageTable::Builtin());
  if (!ro.quiet && !(facts.signal == SIGINT && out.terminal)) {
    std::string lines;
    for (const auto& l : v.lines) lines += l + "\n";
    if (!out.utf8) lines = enc::Utf8ToCp850(lines);
    std::fputs(lines.c_str(), stderr);
  }
  out.ran = true;
  out.exit_status = v.exit_status;
  return out;
}

Values::Values(const std::vector<board::Variable>& vars, const std::vector<std::string>& start)
    : vars_(vars), now_(start) {
  now_.resize(vars_.size());
  snapshots_.push_back(now_);
}

Values::Values(const board::Board& b) : Values(b.Vars, b.Start) {
  for (const auto& s : b.Steps) Add(s);
}

void Values::Add(const board::Step& s) {
  sets_.push_back(s.Set);
  Apply(s.Set, now_);
  if (sets_.size() % kEvery == 0) snapshots_.push_back(now_);
}

std::vector<std::string> Values::After(std::size_t count) const {
  count = std::min(count, sets_.size());
  std::vector<std::string> v = snapshots_[count / kEvery];
  for (std::size_t k = count / kEvery * kEvery; k < count; ++k) Apply(sets_[k], v);
  return v;
}

void Values::Apply(const std::vector<board::Assigned>& set, std::vector<std::string>& v) const {
  for (const auto& a : set)
    for (std::size_t i = 0; i < vars_.size(); ++i)
      if (vars_[i].Name == a.Name) v[i] = a.Value;
}

std::string ScreenText(const board::Step& s) {
  std::string out;
  std::size_t answer = 0;
  for (std::size_t i = 0; i < s.Wrote.size(); ++i) {
    char c = s.Wrote[i];
    if (c == '?' && i + 1 < s.Wrote.size() && s.Wrote[i + 1] == '\b') {
      if (answer < s.Read.size()) out += s.Read[answer++] + "\n";
      ++i;
    } else if (c == '\b') {
      if (!out.empty() && out.back() != '\n') out.pop_back();
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

bool CommonOption(std::string_view option, RunOptions& o) {
  if (option == "--lite") o.lite = true;
  else if (option == "--silencioso" || option == "--quiet") o.quiet = true;
  else if (option == "--cp850") o.reading = alg::SourceReading::Cp850;
  else if (option == "--utf8") o.reading = alg::SourceReading::Utf8;
  else return false;
  return true;
}

bool WholeNumber(const char* text, std::uint64_t& out) {
  if (text == nullptr || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(text, &end, 10);
  return *end == '\0' && errno == 0;
}

void PrintBoard(const board::Board& b, std::size_t width, bool utf8) {
  std::string table = std::string("\n").append(board::Text(b, width));
  if (!utf8) table = enc::Utf8ToCp850(table);
  std::fwrite(table.data(), 1, table.size(), stdout);
  std::fflush(stdout);
}

}  // namespace rec
