// `alg mesa`: runs a program as `alg` does, through algexec-mesa, and then prints the
// desk-check table of the run: one row per executed command, with its source line, the
// command, the outcome of a test and the variables it changed.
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
#include "common/explain.h"
#include "common/interpreter.h"
#include "teach/mesa_trace.h"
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

std::string FindHelper() {
  const std::string self = alg::SelfFolder();
  for (const std::string& p : {self + "/algexec-mesa", self + "/../libexec/alg/algexec-mesa"})
    if (::access(p.c_str(), X_OK) == 0) return p;
  return alg::FindInterpreter("algexec-mesa");
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<Row> ReadRows(int fd) {
  std::string text;
  char buf[65536];
  off_t at = mesa::kRowsOffset;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  std::vector<Row> rows;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) break;  // a row cut by the end of the run
    std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
      std::size_t tab = line.find('\t', start);
      f.push_back(Unescape(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (f.size() != 4) continue;
    std::string outcome = f[1] == "V" ? "verdadeiro" : f[1] == "F" ? "falso" : f[1] == "E" ? "erro" : "";
    rows.push_back({f[0], outcome, f[2], f[3]});
  }
  return rows;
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
  o.interpreter = FindHelper();
  if (o.interpreter.empty()) {
    std::fputs("alg mesa: não encontrei o algexec-mesa ao lado do alg nem no PATH.\n", stderr);
    return alg::kCannotStart;
  }
  // The trace file: unlinked at once, inherited by the interpreter through its descriptor.
  std::string pattern = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                        "/alg-mesa-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0 || ::ftruncate(fd, mesa::kRowsOffset) != 0) {
    std::fputs("alg mesa: não foi possível criar o arquivo temporário do teste de mesa\n", stderr);
    return alg::kCannotStart;
  }
  ::unlink(name.data());
  ::setenv("ALG_MESA_TRACE", std::to_string(fd).c_str(), 1);
  ::setenv("ALG_MESA_LINHAS", std::to_string(limit).c_str(), 1);
  ::setenv("ALG_MESA_LITE", lite ? "1" : "0", 1);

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
  if (!r.started) {
    std::fprintf(stderr, "alg mesa: não consegui rodar %s: %s\n", o.interpreter.c_str(), r.start_problem.c_str());
    ::close(fd);
    return alg::kCannotStart;
  }
  alg::RunFacts facts;
  facts.output = &transcript;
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

  mesa::TraceHeader header{};
  if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) header = {};
  std::vector<Row> rows = ReadRows(fd);
  ::close(fd);
  bool started = header.Started != 0;
  int status = v.exit_status;
  bool wrote = false;
  if (!saida.empty()) {
    wrote = true;
    if (!teach::WriteWholeFile(saida, TextTable(rows, header.Omitted, limit, started))) {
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
    std::string table = "\n" + TextTable(rows, header.Omitted, limit, started);
    if (!o.convert) table = enc::Utf8ToCp850(table);
    std::fwrite(table.data(), 1, table.size(), stdout);
    std::fflush(stdout);
  }
  return status;
}
