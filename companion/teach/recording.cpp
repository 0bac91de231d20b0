#include "teach/recording.h"

#include <langinfo.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alg/session.h"
#include "common/encoding.h"
#include "common/explain.h"
#include "common/interpreter.h"
#include "common/messages.h"
#include "teach/json_line.h"

namespace rec {

namespace {

board::Type TypeOf(const std::string& t) {
  return t == "literal" ? board::Type::Text : t == "logico" ? board::Type::Logical : board::Type::Number;
}

Command ReadCommand(const jsonl::Value& v) {
  Command c;
  c.Id = static_cast<int>(v["id"].Int());
  c.Line = static_cast<int>(v["linha"].Int());
  c.Kind = v["comando"].Str();
  c.Text = v["texto"].Str();
  c.Condition = v["condicao"].Str();
  c.Index = v["indice"].Str();
  c.From = v["de"].Str();
  c.To = v["ate"].Str();
  c.By = v["passo"].Str();
  for (const auto& b : v["corpo"].Items) c.Body.push_back(ReadCommand(b));
  for (const auto& b : v["entao"].Items) c.Body.push_back(ReadCommand(b));
  for (const auto& b : v["senao"].Items) c.Else.push_back(ReadCommand(b));
  return c;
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
  std::vector<const Command*> by_id;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) break;  // a line cut by the end of the run
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    jsonl::Value e;
    if (!jsonl::Parse(line, e) || !e.Is(jsonl::Value::Kind::Object)) continue;
    const std::string& what = e["evento"].Str();
    if (what == "programa") {
      r.Code.Known = true;
      r.Code.Name = e["nome"].Str();
      for (const auto& v : e["variaveis"].Items) r.Code.Vars.push_back({v["nome"].Str(), TypeOf(v["tipo"].Str())});
      for (const auto& c : e["comandos"].Items) r.Code.Commands.push_back(ReadCommand(c));
      r.Board.Vars = r.Code.Vars;
      by_id = ById(r.Code);
    } else if (what == "fase") {
      if (e["fase"].Str() == "execucao") r.Board.End.Started = true;
    } else if (what == "passo") {
      board::Step s;
      s.N = static_cast<std::uint64_t>(e["n"].Number);
      s.Line = static_cast<int>(e["linha"].Int());
      s.Kind = e["comando"].Str();
      const jsonl::Value& t = e["teste"];
      if (t.Is(jsonl::Value::Kind::Bool)) s.Outcome = t.Bool ? board::Test::True : board::Test::False;
      for (const auto& a : e["atribuiu"].Items) s.Set.push_back({a["nome"].Str(), a["valor"].Str()});
      s.Wrote = e["escreveu"].Str();
      for (const auto& l : e["leu"].Items) s.Read.push_back(l.Str());
      long id = e["id"].Int();
      if (id > 0 && static_cast<std::size_t>(id) < by_id.size() && by_id[static_cast<std::size_t>(id)] != nullptr) {
        s.Id = static_cast<int>(id);
        s.Command = by_id[static_cast<std::size_t>(id)]->Text;
      }
      r.Board.Steps.push_back(std::move(s));
    } else if (what == "passos_esgotados") {
      r.Board.End.Exhausted = true;
      r.Board.End.Limit = static_cast<std::uint64_t>(e["n"].Number);
    } else if (what == "erro_execucao") {
      r.Board.End.ErrorNumber = static_cast<int>(e["numero"].Int());
      r.Board.End.ErrorLine = static_cast<int>(e["linha"].Int());
      r.Board.End.ErrorCommand = e["comando"].Str();
    } else if (what == "erro_leitura") {
      if (r.Errors.empty()) r.ErrorLine = static_cast<int>(e["linha"].Int());
      r.Errors.push_back(e["mensagem"].Str());
    } else if (what == "fim") {
      r.Board.End.Finished = true;
      r.Board.End.Status = static_cast<int>(e["status"].Int());
    }
  }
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
  // The channel's file: unlinked at once, inherited by the interpreter through its descriptor.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/alg-passos-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    std::fprintf(stderr, "%s: não foi possível criar o arquivo temporário dos passos\n", ro.tool.c_str());
    out.exit_status = alg::kCannotStart;
    return out;
  }
  ::unlink(name.data());
  ::setenv("ALGEXEC_EVENTOS", std::to_string(fd).c_str(), 1);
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
    ::close(fd);
    out.exit_status = alg::kCannotStart;
    return out;
  }
  std::string text;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  ::close(fd);
  ReadChannel(text, r);

  alg::RunFacts facts;
  facts.output = &transcript;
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

}  // namespace rec
