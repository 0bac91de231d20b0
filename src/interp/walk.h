// The tree walk: expressions evaluated in place and commands carried out by a recursive walk
// over the blocks of the tree. It is the plain reference that the tests compare the compiled
// form with (interp/code.h), built into the library alg_walk, which the tests, the fuzz
// targets and the benchmarks link and the programs do not: a program that called it would
// not link.
#pragma once

#include "model/tree.h"

// ---- Evaluation ----
void EvalExpr(Expression* e);
void AssignValue(ValueRecord* destination, ValueRecord* source);

// ---- Execution ----
void RunProgram(Routine* root);
void ExecBlock(Routine* block);
void ExecCommand(Command* command);
// Writes the items on one line, each expression evaluated first.
void WriteItems(VarList* items);
