// The state of one run: everything the scanner, the parser, the program model and the
// interpreter keep between calls. The driver, the fuzz targets, the tests and the benchmarks
// all start a run here, so that a process may read and run many programs one after another
// and each behaves as in a fresh process.
#pragma once

#include "interp/code.h"
#include "interp/hooks.h"
#include "interp/interp.h"
#include "platform/events.h"

struct Dialect;

// What one run keeps that the event channel, the engines, the hooks and the compiled form
// share, in one value: one part for each owner, its type declared in the owner's layer. A
// layer reaches its own part through a reference of its own (events::Channel, Exec, Hooks,
// Compiled), bound to the part here; no layer below the driver names the whole. The engines'
// hot state (the instruction pointer, the chain's register) stays in the locals of the
// dispatch loop.
struct RunState {
  events::ChannelState Channel;  // platform: the channel's descriptor, its lines, step mode
  ExecState Exec;                // interp: the loop-break flag, the fuzzing step budget
  HookState Hooks;               // interp: the commands under way, the step ids and capture
  CompiledState Compiled;        // interp: the program compiled last, its scratch operands
};
extern RunState Run;

// Forgets every earlier program: frees the tree's memory, empties the variable index, resets
// the scanner, the model's building state and Run (the event channel closed, the hooks off,
// no compiled program, the loop-break flag clear), and selects the dialect's reserved words
// and parse tables. No routine exists after it.
void ResetRunState(const Dialect& dialect);

// ResetRunState, then the root routine created and entered, ready for the parse.
void BeginRun(const Dialect& dialect);
