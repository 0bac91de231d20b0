// `alg arvore`: first version, the entry point only.
#include <cstdio>

#include "subcommands.h"

int ArvoreMain(int, char**) {
  std::fputs("alg arvore: ainda não disponível\n", stderr);
  return 3;
}
