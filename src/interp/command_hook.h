// The run's hook at command boundaries, for the desk check, the execution trace and a step
// mode. Null when nothing follows the run: the tree walk then tests it once per command and
// the compiled form, compiled without its hook instructions, not at all.
#pragma once

#include "model/tree.h"

enum HookEvent {
  hkRunStarted,  // the run of an accepted program begins (no command)
  hkBegin,       // a command starts
  hkDone,        // a read, write, assignment or loop break has been carried out
  hkTest,        // a conditional's condition or a loop's test gave `outcome`
  hkEnd,         // a command ends
};

extern void (*CommandHook)(HookEvent event, const Command* command, bool outcome);
