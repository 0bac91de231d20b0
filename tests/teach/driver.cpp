// Runs one of the teachers' tools as `alg` does: the first argument names it.
#include <cstdio>
#include <cstring>

#include "subcommands.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("uso: alg_teach_driver corrige|mesa|arvore ...\n", stderr);
    return 3;
  }
  if (std::strcmp(argv[1], "corrige") == 0) return CorrigeMain(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "mesa") == 0) return MesaMain(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "arvore") == 0) return ArvoreMain(argc - 1, argv + 1);
  std::fprintf(stderr, "subcomando desconhecido: %s\n", argv[1]);
  return 3;
}
