// The teachers' and learners' tools that `alg` runs when its first argument names one of them:
// `alg corrige`, `alg mesa`, `alg arvore`, `alg passo`, `alg fluxograma`, `alg formata`, and
// what the editors start: the language server `alg lsp` and the debug adapter `alg dap`. Each
// takes the arguments after its own name
// (argv[0] is the subcommand's name) and returns the exit status of `alg`.
#pragma once

int CorrigeMain(int argc, char** argv);
int MesaMain(int argc, char** argv);
int ArvoreMain(int argc, char** argv);
int PassoMain(int argc, char** argv);
int FluxogramaMain(int argc, char** argv);
int FormataMain(int argc, char** argv);
int LspMain(int argc, char** argv);
int DapMain(int argc, char** argv);
