// The desk-check hooks of the tree walker. They exist only in the build of the core that the
// companion links (ALG_DESK_CHECK defined); in the interpreters the macros are nothing.
#pragma once

#if defined(ALG_DESK_CHECK)
#include "model/tree.h"

// The run of an accepted program begins.
void DeskRunStarted(const Routine* root);
// A command starts and ends: the commands under way, innermost last.
void DeskBegin(const Command* command);
void DeskEnd();
// A read, write, assignment or loop break has been carried out.
void DeskCommandDone(const Command* command);
// A conditional's condition or a loop's test has been evaluated; returns `outcome`.
bool DeskTest(const Command* command, bool outcome);

#define DESK_RUN_STARTED(root) DeskRunStarted(root)
#define DESK_BEGIN(command) DeskBegin(command)
#define DESK_END() DeskEnd()
#define DESK_DONE(command) DeskCommandDone(command)
#define DESK_TEST(command, outcome) DeskTest((command), (outcome))
#else
#define DESK_RUN_STARTED(root) ((void)0)
#define DESK_BEGIN(command) ((void)0)
#define DESK_END() ((void)0)
#define DESK_DONE(command) ((void)0)
#define DESK_TEST(command, outcome) (outcome)
#endif
