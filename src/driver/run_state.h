// The state of one run: everything the scanner, the parser, the program model and the
// interpreter keep between calls. The driver, the fuzz targets, the tests and the benchmarks
// all start a run here, so that a process may read and run many programs one after another
// and each behaves as in a fresh process.
#pragma once

struct Dialect;

// Forgets every earlier program: frees the tree's memory, empties the variable index, resets
// the scanner, the model's building state and the loop-break
// flag, and selects the dialect's reserved words and parse tables. No routine exists after it.
void ResetRunState(const Dialect& dialect);

// ResetRunState, then the root routine created and entered, ready for the parse.
void BeginRun(const Dialect& dialect);
