// `alg mesa`: runs a program as `alg` does, recording every executed command through the
// event channel, and then prints its desk-check board ("teste de mesa"): a column per variable
// in the order of the declarations and one for what ESCREVA wrote, one row per executed
// command that changes or tests something, with its line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/encoding.h"
#include "common/explain.h"
#include "common/subcommands.h"
#include "session/session.h"
#include "teach/board.h"
#include "teach/recording.h"
#include "teach/teach_util.h"

namespace {

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "alg mesa: %s\n", why);
  std::fputs(
      "uso: alg mesa [--lite] [--linhas N] [--saida ARQ] [--csv ARQ] [--html ARQ] [--largura N]\n"
      "              [--cp850|--utf8] [--silencioso] ARQUIVO\n"
      "Roda o programa como o alg e depois mostra o teste de mesa: uma coluna por variável e uma\n"
      "para o que o ESCREVA escreveu, uma linha por comando executado que muda ou testa algo.\n"
      "--linhas N registra no máximo N passos (1000 sem a opção); --largura N divide o quadro\n"
      "em partes de até N colunas (80 sem a opção).\n"
      "Saída: 0 rodou até o fim, 1 recusado, 2 erro de execução, 3 o alg não conseguiu rodar,\n"
      "128+N encerrado pelo sinal N.\n",
      why == nullptr ? stdout : stderr);
  return why == nullptr ? 0 : 3;
}

}  // namespace

int MesaMain(int argc, char** argv) {
  rec::RunOptions o;
  o.tool = "alg mesa";
  o.steps = 1000;
  std::uint64_t width = 80;
  bool options_end = false;
  std::string saida, csv, html;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!options_end && a.size() > 1 && a[0] == '-') {
      auto value = [&](std::string& out) {
        if (i + 1 >= argc) return false;
        out = argv[++i];
        return true;
      };
      if (a == "--") options_end = true;
      else if (rec::CommonOption(a, o)) continue;
      else if (a == "--ajuda" || a == "--help") return Usage(nullptr);
      else if (a == "--saida") { if (!value(saida)) return Usage("--saida precisa do nome do arquivo"); }
      else if (a == "--csv") { if (!value(csv)) return Usage("--csv precisa do nome do arquivo"); }
      else if (a == "--html") { if (!value(html)) return Usage("--html precisa do nome do arquivo"); }
      else if (a == "--linhas") {
        if (i + 1 >= argc || !rec::WholeNumber(argv[++i], o.steps) || o.steps == 0)
          return Usage("--linhas precisa de um número maior que zero");
      } else if (a == "--largura") {
        if (i + 1 >= argc || !rec::WholeNumber(argv[++i], width) || width < 40)
          return Usage("--largura precisa de um número a partir de 40");
      } else {
        return Usage(("opção desconhecida: " + a).c_str());
      }
      continue;
    }
    if (!o.file.empty()) return Usage("indique um só ARQUIVO");
    o.file = a;
  }
  if (o.file.empty()) return Usage("indique o ARQUIVO do programa");

  rec::Recording r;
  rec::RunOutcome out = rec::RecordRun(o, r);
  if (!out.ran) return out.exit_status;
  r.Board.End.LimitOption = "--linhas N";
  int status = out.exit_status;
  bool wrote = false;
  auto write = [&](const std::string& path, const std::string& data) {
    wrote = true;
    if (!teach::WriteWholeFile(path, data)) {
      std::fprintf(stderr, "alg mesa: não foi possível escrever %s\n", path.c_str());
      status = alg::kCannotStart;
    }
  };
  if (!saida.empty()) write(saida, board::Text(r.Board, width));
  if (!csv.empty()) write(csv, board::Csv(r.Board));
  if (!html.empty()) write(html, board::Html(r.Board, teach::BaseName(o.file)));
  if (!wrote) {
    rec::PrintBoard(r.Board, width, out.utf8);
  }
  return status;
}
