// `alg mesa`: runs a program as `alg` does, with the interpreter's event channel in step mode,
// and then prints the desk-check table of the run from its steps: one row per executed
// command, with its source line, the command, the outcome of a test and the variables it
// changed.
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/events.h"
#include "common/explain.h"
#include "common/interpreter.h"
#include "common/messages.h"
#include "alg/session.h"
#include "common/source_copy.h"
#include "common/subcommands.h"
#include "teach/teach_util.h"

namespace {

struct Row {
  std::string Line, Outcome, Command, Changes;
};

constexpr std::size_t kCommandWidth = 48;

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "alg mesa: %s\n", why);
  std::fputs(
      "uso: alg mesa [--lite] [--linhas N] [--saida ARQ] [--csv ARQ] [--silencioso] ARQUIVO\n"
      "Roda o programa como o alg e depois mostra o teste de mesa: para cada comando executado,\n"
      "a linha, o comando, o resultado dos testes e as variáveis que mudaram.\n"
      "Saída: 0 rodou até o fim, 1 recusado, 2 erro de execução, 3 o alg não conseguiu rodar,\n"
      "128+N encerrado pelo sinal N.\n",
      why == nullptr ? stdout : stderr);
  return why == nullptr ? 0 : 3;
}

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// A text value as a literal of the source: "" for a quote, the backslash forms of the
// scanner for the backslash and the control characters (a line feed with its carriage
// return is \n).
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') out += "\"\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\b') out += "\\b";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') {
      out += "\\n";
      if (i + 1 < text.size() && text[i + 1] == '\r') ++i;
    } else if (static_cast<unsigned char>(c) < 32) {
      out += "\\x";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The rows of the table from the steps of the run: each row shows the variables whose value
// differs from the one the last row showed, in the order of their declaration. The index
// that a PARA steps after the pass left by INTERROMPA shows on the row after the break's.
struct Table {
  std::vector<Row> rows;
  std::uint64_t omitted = 0;
};

Table RowsOf(const alg::RunEvents& ev, std::uint64_t limit) {
  struct Var {
    std::string name, type, now, shown;
  };
  std::vector<Var> vars;
  for (const auto& d : ev.declared) vars.push_back({d.name, d.type, d.value, d.value});
  auto set = [&](const std::vector<alg::NameValue>& assigned) {
    for (const auto& a : assigned)
      for (auto& v : vars)
        if (v.name == a.name) v.now = a.value;
  };
  auto changes = [&] {
    std::string out;
    for (auto& v : vars) {
      if (v.now == v.shown) continue;
      v.shown = v.now;
      if (!out.empty()) out += ", ";
      out += v.name + " = " + (v.type == "literal" ? Quoted(v.now) : v.now);
    }
    return out;
  };
  Table t;
  for (const alg::Step& s : ev.steps) {
    const bool deferred = s.kind == "interrompa";
    if (!deferred) set(s.assigned);
    const std::string outcome = s.has_test ? (s.test ? "verdadeiro" : "falso") : "";
    t.rows.push_back({std::to_string(s.line), outcome, s.text, changes()});
    if (deferred) set(s.assigned);
  }
  t.omitted = ev.steps_taken > t.rows.size() ? ev.steps_taken - t.rows.size() : 0;
  if (ev.runtime_error && ev.error_line > 0) {  // the command that the report stopped
    if (ev.steps_taken < limit) t.rows.push_back({std::to_string(ev.error_line), "erro", ev.error_command, changes()});
    else ++t.omitted;
  }
  return t;
}

std::string OmittedNote(std::uint64_t omitted, std::uint64_t limit) {
  if (omitted == 0) return {};
  return "… mais " + std::to_string(omitted) + (omitted == 1 ? " linha não mostrada" : " linhas não mostradas") +
         " (limite de " + std::to_string(limit) + "; use --linhas N)\n";
}

std::string TextTable(const std::vector<Row>& rows, std::uint64_t omitted, std::uint64_t limit, bool started) {
  if (!started) return "Teste de mesa: o programa não foi executado.\n";
  const std::string h[4] = {"Linha", "Comando", "Teste", "Variáveis alteradas"};
  std::size_t w[3] = {teach::DisplayWidth(h[0]), teach::DisplayWidth(h[1]), teach::DisplayWidth(h[2])};
  for (const auto& r : rows) {
    w[0] = std::max(w[0], teach::DisplayWidth(r.Line));
    w[1] = std::max(w[1], std::min(kCommandWidth, teach::DisplayWidth(r.Command)));
    w[2] = std::max(w[2], teach::DisplayWidth(r.Outcome));
  }
  auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
    std::string s = std::string(w[0] - teach::DisplayWidth(a), ' ') + a + "  " +
                    teach::PadRight(teach::Clip(b, kCommandWidth), w[1]) + "  " + teach::PadRight(c, w[2]) + "  " + d;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s + "\n";
  };
  std::string out = line(h[0], h[1], h[2], h[3]);
  for (const auto& r : rows) out += line(r.Line, r.Command, r.Outcome, r.Changes);
  if (rows.empty() && omitted == 0) out += "(nenhum comando executado)\n";
  return out + OmittedNote(omitted, limit);
}

std::string CsvTable(const std::vector<Row>& rows) {
  std::string out = "linha,comando,teste,alteracoes\n";
  for (const auto& r : rows)
    out += teach::CsvField(r.Line) + "," + teach::CsvField(r.Command) + "," + teach::CsvField(r.Outcome) + "," +
           teach::CsvField(r.Changes) + "\n";
  return out;
}

}  // namespace

int MesaMain(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  bool lite = false, quiet = false, options_end = false;
  std::uint64_t limit = 1000;
  std::string file, saida, csv;
  alg::SourceReading reading = alg::SourceReading::Auto;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!options_end && a.size() > 1 && a[0] == '-') {
      auto value = [&](std::string& out) {
        if (i + 1 >= argc) return false;
        out = argv[++i];
        return true;
      };
      std::string v;
      if (a == "--") options_end = true;
      else if (a == "--lite") lite = true;
      else if (a == "--silencioso" || a == "--quiet") quiet = true;
      else if (a == "--cp850") reading = alg::SourceReading::Cp850;
      else if (a == "--utf8") reading = alg::SourceReading::Utf8;
      else if (a == "--ajuda" || a == "--help") return Usage(nullptr);
      else if (a == "--saida") { if (!value(saida)) return Usage("--saida precisa do nome do arquivo"); }
      else if (a == "--csv") { if (!value(csv)) return Usage("--csv precisa do nome do arquivo"); }
      else if (a == "--linhas") {
        char* end = nullptr;
        if (!value(v) || (limit = std::strtoull(v.c_str(), &end, 10), *end != '\0') || v.empty() || v[0] == '-')
          return Usage("--linhas precisa de um número");
      } else {
        return Usage(("opção desconhecida: " + a).c_str());
      }
      continue;
    }
    if (!file.empty()) return Usage("indique um só ARQUIVO");
    file = a;
  }
  if (file.empty()) return Usage("indique o ARQUIVO do programa");

  alg::SessionOptions o;
  o.interpreter = alg::FindInterpreter(lite ? "algexec-lite" : "algexec");
  if (o.interpreter.empty()) {
    std::fprintf(stderr, "alg mesa: não encontrei o %s ao lado do alg nem no PATH.\n", lite ? "algexec-lite" : "algexec");
    return alg::kCannotStart;
  }
  // The channel: an unlinked file, inherited by the interpreter through its descriptor.
  alg::EventFile channel;
  if (!channel.ok()) {
    std::fputs("alg mesa: não foi possível criar o arquivo temporário do teste de mesa\n", stderr);
    return alg::kCannotStart;
  }
  ::setenv("ALGEXEC_EVENTOS", channel.Environment().c_str(), 1);
  ::setenv("ALGEXEC_PASSOS", std::to_string(limit).c_str(), 1);

  o.convert = LocaleIsUtf8();
  o.reading = reading;
  alg::PreparedSource source = alg::PrepareSource(file, reading);
  alg::WarnSource(file, source);
  o.answer_name = true;
  o.shown_name = file;
  o.open_name = source.open_name;
  const bool terminal = ::isatty(0) == 1;
  alg::Transcript transcript;
  alg::SessionResult r = terminal ? alg::RunOnTerminal(o, transcript) : alg::RunOnPipes(o, transcript);
  ::unsetenv("ALGEXEC_EVENTOS");
  ::unsetenv("ALGEXEC_PASSOS");
  if (!r.started) {
    std::fprintf(stderr, "alg mesa: não consegui rodar %s: %s\n", o.interpreter.c_str(), r.start_problem.c_str());
    return alg::kCannotStart;
  }
  alg::RunFacts facts;
  facts.events = alg::ReadEvents(channel.Text());
  const alg::RunEvents& ev = facts.events;
  facts.status = r.status;
  facts.signal = r.signal;
  facts.lite = lite;
  facts.source_name = file;
  facts.source_utf8 = alg::SourceTextUtf8(file, reading);
  alg::Verdict v = alg::Explain(facts, alg::MessageTable::Builtin());
  if (!quiet && !(facts.signal == SIGINT && terminal)) {
    std::string lines;
    for (const auto& l : v.lines) lines += l + "\n";
    if (!o.convert) lines = enc::Utf8ToCp850(lines);
    std::fputs(lines.c_str(), stderr);
  }

  const Table table = RowsOf(ev, limit);
  const std::vector<Row>& rows = table.rows;
  const bool started = ev.executed;
  int status = v.exit_status;
  bool wrote = false;
  if (!saida.empty()) {
    wrote = true;
    if (!teach::WriteWholeFile(saida, TextTable(rows, table.omitted, limit, started))) {
      std::fprintf(stderr, "alg mesa: não foi possível escrever %s\n", saida.c_str());
      status = alg::kCannotStart;
    }
  }
  if (!csv.empty()) {
    wrote = true;
    if (!teach::WriteWholeFile(csv, CsvTable(rows))) {
      std::fprintf(stderr, "alg mesa: não foi possível escrever %s\n", csv.c_str());
      status = alg::kCannotStart;
    }
  }
  if (!wrote) {
    std::string text(1, '\n');
    text += TextTable(rows, table.omitted, limit, started);
    if (!o.convert) text = enc::Utf8ToCp850(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return status;
}
