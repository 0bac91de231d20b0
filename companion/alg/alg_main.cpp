// `alg`: runs a program through algexec or algexec-lite on today's UTF-8 terminals, with line
// editing, and explains in Portuguese what the interpreter reported.
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <string_view>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/encoding.h"
#include "base/events.h"
#include "base/visible.h"
#include "common/explain.h"
#include "common/interpreter.h"
#include "common/messages.h"
#include "common/source_copy.h"
#include "common/subcommands.h"
#include "session/session.h"

#ifndef ALG_VERSION
#define ALG_VERSION "1.0"
#endif
#ifndef ALG_GUIDE_FROM_BIN
#define ALG_GUIDE_FROM_BIN "../share/doc/algexec"
#endif

namespace {

constexpr std::string_view kUsage =
    "Uso: alg [opções] [ARQUIVO]\n"
    "     alg corrige|mesa|arvore|passo|fluxograma|lsp|dap ...\n"
    "\n"
    "Roda o ARQUIVO (um programa da linguagem) no algexec, com acentos em UTF-8, edição de\n"
    "linha e histórico no terminal, e explica em português os erros que o interpretador mostrar.\n"
    "Sem ARQUIVO, o nome é pedido como de costume (Tab completa nomes de arquivo).\n"
    "\n"
    "Opções:\n"
    "  --lite              usa o algexec-lite (sem ENQUANTO e sem PARA)\n"
    "  --cp850             lê o ARQUIVO na página de código 850, sem converter\n"
    "  --utf8              lê o ARQUIVO como UTF-8 e converte sempre\n"
    "  --silencioso, --quiet   não escreve as explicações\n"
    "  --ajuda, --help     mostra este texto\n"
    "  --versao, --version mostra a versão\n"
    "  --guia              mostra onde está o guia (e o abre, numa sessão gráfica)\n"
    "  --                  o que vem depois é o ARQUIVO, mesmo que comece por - ou se chame mesa\n"
    "\n"
    "Código de saída: 0 o programa rodou até o fim; 1 o programa foi recusado (não rodou);\n"
    "2 erro de execução, limite do leitor ou erro interno; 3 o alg não conseguiu rodar o\n"
    "interpretador; 128+N o interpretador foi encerrado pelo sinal N.\n";

void Say(std::string_view s) { (void)!::write(2, s.data(), s.size()); }

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

std::string HistoryFile() {
  std::string dir;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    dir = state;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    dir = std::string(home) + "/.local/state";
  }
  dir += "/alg";
  // Create each missing folder of the path.
  for (std::size_t i = 1; i <= dir.size(); ++i)
    if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0700);
  return dir + "/historico";
}

// The guide's page, installed (ALG_GUIDE_FROM_BIN: its folder seen from the folder of `alg`) or
// in doc/ of a build tree: its path is printed and, in a graphical session, xdg-open opens it.
int ShowGuide() {
  const std::string self = alg::SelfFolder();
  for (const std::string& candidate : {self + "/" ALG_GUIDE_FROM_BIN "/guia.html", self + "/doc/guia.html"}) {
    char* found = ::realpath(candidate.c_str(), nullptr);
    if (found == nullptr) continue;
    const std::string path = found;
    std::free(found);
    std::printf("%s\n", ShowControls(path).c_str());
    std::fflush(stdout);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0')) {
      char opener[] = "xdg-open";
      char* args[] = {opener, const_cast<char*>(path.c_str()), nullptr};
      pid_t pid;
      int status;
      if (::posix_spawnp(&pid, opener, nullptr, nullptr, args, environ) == 0) ::waitpid(pid, &status, 0);
    }
    return 0;
  }
  Say("alg: não encontrei o guia (guia.html) junto desta instalação.\n");
  return alg::kCannotStart;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc > 1) {
    std::string_view first = argv[1];
    if (first == "corrige") return CorrigeMain(argc - 1, argv + 1);
    if (first == "mesa") return MesaMain(argc - 1, argv + 1);
    if (first == "arvore") return ArvoreMain(argc - 1, argv + 1);
    if (first == "passo") return PassoMain(argc - 1, argv + 1);
    if (first == "fluxograma") return FluxogramaMain(argc - 1, argv + 1);
    if (first == "formata") return FormataMain(argc - 1, argv + 1);
    if (first == "dap") return DapMain(argc - 1, argv + 1);
    if (first == "lsp") return LspMain(argc - 1, argv + 1);
  }

  bool lite = false, quiet = false, have_file = false, options_end = false;
  alg::SourceReading reading = alg::SourceReading::Auto;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (!options_end && a.size() > 1 && a[0] == '-') {
      if (a == "--") options_end = true;
      else if (a == "--lite") lite = true;
      else if (a == "--silencioso" || a == "--quiet") quiet = true;
      else if (a == "--cp850") reading = alg::SourceReading::Cp850;
      else if (a == "--utf8") reading = alg::SourceReading::Utf8;
      else if (a == "--ajuda" || a == "--help" || a == "-h") {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        return 0;
      } else if (a == "--guia") {
        return ShowGuide();
      } else if (a == "--versao" || a == "--version") {
        std::printf("alg %s\n", ALG_VERSION);
        return 0;
      } else {
        Say("alg: opção desconhecida: " + ShowControls(a) + "\nExperimente: alg --ajuda\n");
        return alg::kCannotStart;
      }
      continue;
    }
    if (have_file) {
      Say("alg: só um ARQUIVO por vez (" + ShowControls(file) + ", " + ShowControls(a) + ")\nExperimente: alg --ajuda\n");
      return alg::kCannotStart;
    }
    file = a;
    have_file = true;
  }

  if (have_file) {
    // The name goes to the interpreter as one typed line: a line feed would end it early
    // and type the rest into the program.
    if (file.find('\n') != std::string::npos) {
      Say("alg: o nome do arquivo tem uma quebra de linha, que o interpretador não aceita: \"" +
          ShowControls(file) + "\"\n");
      return alg::kCannotStart;
    }
    // A FIFO, a device or a socket could be read only once, by one reader: the program
    // would be lost or the run would hang.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      const char* what = S_ISFIFO(st.st_mode)   ? "um pipe nomeado (FIFO)"
                         : S_ISSOCK(st.st_mode) ? "um socket"
                                                : "um dispositivo";
      Say("alg: \"" + ShowControls(file) + "\" é " + what +
          ", não um arquivo comum; grave o programa num arquivo e rode-o por esse nome.\n");
      return alg::kCannotStart;
    }
  }

  alg::RemoveStaleCopies(alg::TemporaryFolder());
  const char* program = lite ? "algexec-lite" : "algexec";
  alg::SessionOptions o;
  o.interpreter = alg::FindInterpreter(program);
  if (o.interpreter.empty()) {
    Say(std::string("alg: não encontrei o ") + program + " ao lado do alg nem no PATH.\n");
    return alg::kCannotStart;
  }
  o.convert = LocaleIsUtf8();
  if (!o.convert && !quiet) {
    const char* lang = std::getenv("LC_ALL");
    if (lang == nullptr || *lang == '\0') lang = std::getenv("LC_CTYPE");
    if (lang == nullptr || *lang == '\0') lang = std::getenv("LANG");
    std::string name = lang != nullptr && *lang != '\0' ? std::string(lang) : std::string("nenhum");
    Say(enc::Utf8ToCp850("alg: aviso: o locale (" + ShowControls(name) +
                         ") não é UTF-8: nada é convertido, e os acentos aparecem na página de código 850 "
                         "do interpretador. Num terminal UTF-8, rode com LANG=C.UTF-8 (ou pt_BR.UTF-8).\n"));
  }
  o.reading = reading;
  alg::PreparedSource source;
  if (have_file) {
    source = alg::PrepareSource(file, reading);
    alg::WarnSource(file, source);
    o.answer_name = true;
    o.shown_name = file;
    o.open_name = source.open_name;
  }
  const bool terminal = ::isatty(0) == 1;
  if (terminal) o.history_file = HistoryFile();

  // The interpreter reports its errors on the event channel, which the explanations read.
  alg::EventFile channel;
  if (channel.ok()) ::setenv("ALGEXEC_EVENTOS", channel.Environment().c_str(), 1);
  alg::Transcript transcript;
  alg::SessionResult r = terminal ? alg::RunOnTerminal(o, transcript) : alg::RunOnPipes(o, transcript);
  if (!r.started) {
    Say("alg: não consegui rodar " + ShowControls(o.interpreter) + ": " + r.start_problem + "\n");
    return alg::kCannotStart;
  }

  alg::RunFacts facts;
  facts.output = &transcript;
  facts.status = r.status;
  facts.signal = r.signal;
  facts.lite = lite;
  facts.source_name = have_file ? file : r.typed_name;
  facts.source_utf8 = alg::SourceTextUtf8(facts.source_name, reading);
  if (channel.ok()) facts.events = channel.Text();
  facts.width = alg::ExplanationWidth();
  alg::Verdict v = alg::Explain(facts, alg::MessageTable::Builtin());
  if (!quiet && !(facts.signal == SIGINT && terminal)) {
    std::string text;
    for (const auto& line : v.lines) text += line + "\n";
    if (!o.convert) text = enc::Utf8ToCp850(text);
    Say(text);
  }
  return v.exit_status;
}
