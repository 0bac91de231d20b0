// The run-time hooks of the execution engines. An engine tests Hooks.On once per command and,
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

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/tree.h"
#include "platform/events.h"

// The hooks' part of the run state (driver/run_state.h).
struct HookState {
  bool On = false;  // set by HookRunStarted while the channel is open or the trace is on
  std::vector<const Command*> UnderWay;    // the commands under way, outermost first
  const Command* PendingBreak = nullptr;   // a break told, until its loop is left
  // Step mode: each command's number in the "programa" event, in the order of the source.
  std::unordered_map<const Command*, std::int64_t> Ids;
  // What the step under way wrote and read (LEIA, ESCREVA).
  events::Capture Captured;
};
extern HookState& Hooks;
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
