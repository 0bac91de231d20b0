// The compiled form against the tree walk over the generated programs: every operator, on
// every operand type and shape, in every context, with values that compare equal, smaller
// and greater, divide by zero and overflow. Both runs must write the same output, end the
// same way, leave every variable with the same bits and write the same dump.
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

void RunAll(const Dialect& dialect, bool lite) {
  int accepted = 0, differing = 0, stopped = 0;
  std::map<int, int> statuses;
  for (const gen::Program& p : gen::AllPrograms()) {
    if (lite && p.full_only) continue;
    // GEN_TRACE=1 names each program before it runs: the last name is the one that never ends.
    if (std::getenv("GEN_TRACE") != nullptr) std::fprintf(stderr, "%s\n", p.label.c_str());
    TwinRecord walk = TwinRun(p.source, "", dialect, TwinMode::Walk);
    TwinRecord fast = TwinRun(p.source, "", dialect, TwinMode::Prepared);
    // Every generated program is well typed: a rejection is a fault of the generator.
    ASSERT_TRUE(walk.accepted) << p.label << "\n" << p.source << walk.output;
    ASSERT_TRUE(fast.accepted) << p.label;
    ++accepted;
    ++statuses[walk.status];
    if (walk.status != 0) ++stopped;
    const bool same = walk.status == fast.status && walk.output == fast.output && walk.values == fast.values &&
                      walk.dump == fast.dump;
    if (!same && ++differing <= 5) {
      ADD_FAILURE() << p.label << (lite ? " (lite)" : "") << "\nstatus " << walk.status << " / " << fast.status
                    << "\nwalk output:\n" << walk.output << "\ncompiled output:\n" << fast.output
                    << (walk.values == fast.values ? "" : "\nfinal values differ")
                    << (walk.dump == fast.dump ? "" : "\ndumps differ") << "\nsource:\n" << p.source;
    }
  }
  EXPECT_EQ(differing, 0) << "programs whose two runs differ";
  // The value sets are chosen so that runs also stop: by a division by zero and an overflow.
  EXPECT_GT(statuses[200], 0);
  EXPECT_GT(statuses[205], 0);
  EXPECT_GT(accepted - stopped, accepted / 2);
  std::printf("%s: %d generated programs, %d of them stopped (200: %d, 205: %d)\n", lite ? "lite" : "full", accepted,
              stopped, statuses[200], statuses[205]);
}

TEST_F(GeneratedTwinTest, FullDialect) { RunAll(kFullDialect, false); }
TEST_F(GeneratedTwinTest, ReducedDialect) { RunAll(kLiteDialect, true); }

}  // namespace
