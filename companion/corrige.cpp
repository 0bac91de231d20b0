// `alg corrige`: first version, the entry point only.
#include <cstdio>

#include "subcommands.h"

int CorrigeMain(int, char**) {
  std::fputs("alg corrige: ainda não disponível\n", stderr);
  return 3;
}
