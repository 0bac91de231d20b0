// `alg mesa`: first version, the entry point only.
#include <cstdio>

#include "subcommands.h"

int MesaMain(int, char**) {
  std::fputs("alg mesa: ainda não disponível\n", stderr);
  return 3;
}
