// The compiled form against the tree walk over the generated programs: every operator, on
// every operand type and shape, in every context (loops inside loops of every kind among
// them, and counted loops over one accumulating assignment), with values that compare equal,
// smaller and greater, divide by zero and overflow, also in the middle of a loop, and two
// stops in one command. Both runs must write the same output, end the same way, leave every
// variable with the same bits and write the same dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "../support/program_gen.h"
#include "../support/twin_run.h"

namespace {

class GeneratedTwinTest : public ::testing::Test {
 protected:
  void SetUp() override { FatalExitHook = ThrowTwinStop; }
  void TearDown() override { FatalExitHook = nullptr; }
};

void RunAll(const Dialect& dialect, bool lite, bool hooked) {
  int accepted = 0, differing = 0, stopped = 0, two_stops = 0;
  std::map<int, int> statuses, accumulating;
  for (const gen::Program& p : gen::AllPrograms()) {
    if (lite && p.full_only) continue;
    // GEN_TRACE=1 names each program before it runs: the last name is the one that never ends.
    if (std::getenv("GEN_TRACE") != nullptr) std::fprintf(stderr, "%s\n", p.label.c_str());
    TwinRecord walk = TwinRun(p.source, "", dialect, TwinMode::Walk, -1, hooked ? 100000000 : kChannelClosed);
    TwinRecord fast = TwinRun(p.source, "", dialect, TwinMode::Prepared, -1, hooked ? 100000000 : kChannelClosed);
    // Once more with every block compiled at its first entry, into code of its own: the
    // programs are small, so by default their blocks are compiled in place.
    TwinRecord waiting;
    {
      const LazyBlocksForTest every(0);
      waiting = TwinRun(p.source, "", dialect, TwinMode::Prepared, -1, hooked ? 100000000 : kChannelClosed);
    }
    // Every generated program is well typed: a rejection is a fault of the generator.
    ASSERT_TRUE(walk.accepted) << p.label << "\n" << p.source << walk.output;
    ASSERT_TRUE(fast.accepted) << p.label;
    ++accepted;
    ++statuses[walk.status];
    // A dump that could not be written is a fault of the machine, not of an engine: say so.
    ASSERT_EQ(walk.dump_status, -1) << p.label << ": the walk's dump stopped";
    ASSERT_EQ(fast.dump_status, -1) << p.label << ": the compiled form's dump stopped";
    if (walk.status != 0) ++stopped;
    if (p.label.starts_with("accumulate")) ++accumulating[walk.status];
    // A program with two stops in one command stops with the first one's status.
    if (p.status >= 0) {
      ++two_stops;
      EXPECT_EQ(walk.status, p.status) << p.label << "\n" << p.source << walk.output;
    }
    // The hooked runs report steps: every program carries out some commands.
    if (hooked && walk.events.find("\"evento\":\"passo\"") == std::string::npos)
      ADD_FAILURE() << p.label << ": no step reported\n" << walk.events;
    for (const TwinRecord* run : {&fast, &waiting}) {
      const TwinRecord& f = *run;
      const bool same = walk.status == f.status && walk.output == f.output && walk.values == f.values &&
                        walk.dump == f.dump && walk.events == f.events;
      if (!same && ++differing <= 5) {
        ADD_FAILURE() << p.label << (lite ? " (lite)" : "")
                      << (run == &waiting ? " (every block compiled at its first entry)" : "") << "\nstatus "
                      << walk.status << " / " << f.status << "\nwalk output:\n" << walk.output
                      << "\ncompiled output:\n" << f.output
                      << (walk.values == f.values ? "" : "\nfinal values differ")
                      << (walk.dump == f.dump ? "" : "\ndumps differ")
                      << (walk.events == f.events ? "" : "\nevents differ:\n" + walk.events + "\n---\n" + f.events)
                      << "\nsource:\n" << p.source;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "compiled runs that differ from the walk";
  // The value sets are chosen so that runs also stop: by a division by zero and an overflow.
  EXPECT_GT(statuses[200], 0);
  EXPECT_GT(statuses[205], 0);
  EXPECT_GT(accepted - stopped, accepted / 2);
  EXPECT_GT(two_stops, 0);
  // The counted loops over one accumulating assignment (the full dialect's) end, overflow and
  // divide by zero.
  if (!lite) {
    EXPECT_GT(accumulating[0], 0);
    EXPECT_GT(accumulating[200], 0);
    EXPECT_GT(accumulating[205], 0);
  }
  std::printf("%s%s: %d generated programs, %d of them stopped (200: %d, 205: %d), %d with two stops in one command",
              lite ? "lite" : "full", hooked ? ", hooks on" : "", accepted, stopped, statuses[200], statuses[205],
              two_stops);
  if (!lite)
    std::printf(", %d accumulating in a counted loop (ended: %d, 200: %d, 205: %d)",
                accumulating[0] + accumulating[200] + accumulating[205], accumulating[0], accumulating[200],
                accumulating[205]);
  std::printf("\n");
}

TEST_F(GeneratedTwinTest, FullDialect) { RunAll(kFullDialect, false, false); }
TEST_F(GeneratedTwinTest, ReducedDialect) { RunAll(kLiteDialect, true, false); }
// With the hooks on (the event channel in step mode) both engines also report the same steps.
TEST_F(GeneratedTwinTest, FullDialectWithHooks) { RunAll(kFullDialect, false, true); }
TEST_F(GeneratedTwinTest, ReducedDialectWithHooks) { RunAll(kLiteDialect, true, true); }

}  // namespace

namespace {

// The listing of a compiled program names every instruction with its jump and its line: a
// counted loop with a conditional compiles to a start, a compare-and-branch, a write and the
// step that jumps back to the body.
TEST_F(GeneratedTwinTest, ListingNamesInstructionsJumpsAndLines) {
  const std::string source =
      "ALGORITMO L\nDECLARE\nI NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 3\nSE I > 1 ENTAO\nESCREVA I\n"
      "FIM_SE\nFIM_PARA\nFIM_ALGORITMO.\n";
  BeginRun(kFullDialect);
  SourceFile = new InputStream(twin::MemFile(source));
  ASSERT_EQ(yyparse(), 0);
  CloseSourceFile(SourceFile);
  const std::string listing = ListProgram(CompileProgram(ProgramRoot));
  for (const char* part : {"ForStart -> ", "(line 5)", "JumpUnlessGt -> ", "(line 6)", "WriteNum", "(line 7)",
                           "ForNext", "End"})
    EXPECT_NE(listing.find(part), std::string::npos) << part << " in\n" << listing;
  // Every jump goes to an instruction of the program.
  std::size_t lines = 0;
  for (char ch : listing) lines += ch == '\n';
  for (std::size_t at = listing.find("-> "); at != std::string::npos; at = listing.find("-> ", at + 3))
    EXPECT_LT(std::stoul(listing.substr(at + 3)), lines) << listing;
}

}  // namespace
