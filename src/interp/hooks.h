// The run-time hooks of the execution engines. An engine tests HooksOn once per command and,
// only when it is set, calls the functions below at the command boundaries; with it clear a
// run does what it does without hooks. The event channel switches them on: they keep the
// command under way (for the report of a run-time error) and, in step mode, write one "passo"
// event per carried-out command (docs/eventos.md).
//
// What an engine calls, for every command it carries out:
//   HookStart(c)          before anything of the command is done;
//   HookDone(c)           LEIA, ESCREVA, assignment: after its action (the store, the line);
//   HookTest(c, outcome)  SE after its condition, ENQUANTO and ATE_QUE after each test, PARA
//                         after each test of its index (returns outcome);
//   HookBreak(c)          INTERROMPA, when it is carried out;
//   HookLoopLeft(c)       a loop (c) ends: after the last test, or after its pass that broke
//                         (for PARA after the index was stepped once more);
//   HookEnd(c)            the command has ended, also when a loop broke out of it.
// HookRunStarted(root) before the first command, HookRunEnded() after the last.
#pragma once

#include "model/tree.h"

extern bool HooksOn;
// The execution trace on standard error (the traced build); it switches the hooks on too.
extern bool TraceOn;

void HookRunStarted(const Routine* root);
void HookRunEnded();
void HookStart(const Command* c);
void HookDone(const Command* c);
bool HookTest(const Command* c, bool outcome);
void HookBreak(const Command* c);
void HookLoopLeft(const Command* c);
void HookEnd(const Command* c);
