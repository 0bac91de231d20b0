// The prepared form of an accepted program: its tree translated once into typed closures
// (expressions) and flat command arrays (blocks), which run it with the same evaluation
// order, the same checks and stop points, and the same final values of every variable as
// the tree walk of exec.cpp and eval.cpp, the plain reference.
#pragma once

#include <cstddef>

#include "model/tree.h"

struct PreparedProgram;

// Translates the tree below root. Each block is translated the first time it runs; a block
// whose tree holds a shape that the type rules never let through (an operand type its
// operator does not take, a result slot of an unexpected type) is run by the walker.
PreparedProgram* PrepareProgram(Routine* root);

// How many blocks of the last prepared program were left to the walker so far.
std::size_t BlocksLeftToWalker();

// Runs a prepared program; like RunProgram, a loop break outside every loop leaves
// BreakFlag set.
void RunPrepared(const PreparedProgram* program);

// Prepares the program and runs the prepared form.
void RunProgramFast(Routine* root);
