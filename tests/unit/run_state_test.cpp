// Many programs in one process: each run, begun by BeginRun, behaves as a run of its own
// process, whatever the runs before it left behind.
#include <gtest/gtest.h>

#include <string>

#include "../support/twin_run.h"

namespace {

// X is a number here and a logical value in kLogical, in a root list that the next run's
// allocation puts at the same address: a variable index kept from the first run would hand
// the second one the wrong X. The break outside every loop leaves Exec.Break set.
const std::string kNumber =
    "ALGORITMO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 7\nESCREVA X\nINTERROMPA\nFIM_ALGORITMO.\n";
const std::string kLogical =
    "ALGORITMO\nDECLARE\nY, X LOGICO\nFIM_DECLARE\nX <- 1 < 2\nESCREVA X\nFIM_ALGORITMO.\n";
// Rejected in the middle of a nested block, with a write list open.
const std::string kBroken = "ALGORITMO\nDECLARE\nZ NUMERICO\nFIM_DECLARE\nSE Z < 1 ENTAO\nESCREVA Z, ( \n";

void ExpectSameRun(const TwinRecord& a, const TwinRecord& b, const char* label) {
  EXPECT_EQ(a.accepted, b.accepted) << label;
  EXPECT_EQ(a.status, b.status) << label;
  EXPECT_EQ(a.output, b.output) << label;
  EXPECT_TRUE(a.values == b.values) << label << ": final values differ";
  EXPECT_TRUE(a.dump == b.dump) << label << ": the dumps differ";
}

TEST(RunState, EachProgramOfOneProcessRunsAsInAProcessOfItsOwn) {
  FatalExitHook = ThrowTwinStop;
  for (TwinMode mode : {TwinMode::Walk, TwinMode::Prepared}) {
    const TwinRecord number = TwinRun(kNumber, "", kFullDialect, mode);
    const TwinRecord logical = TwinRun(kLogical, "", kFullDialect, mode);
    ASSERT_TRUE(number.accepted);
    ASSERT_TRUE(logical.accepted);
    EXPECT_EQ(number.output, "7\n");
    EXPECT_EQ(logical.output, "TRUE\n");
    EXPECT_EQ(number.values.front(), 'B');
    EXPECT_EQ(logical.values.front(), '-') << "the break of the run before is still set";
    EXPECT_NE(logical.dump.find("vel X\r\n     ->Tipo: Booleano\r\n     ->Valor: TRUE"), std::string::npos);

    const TwinRecord broken = TwinRun(kBroken, "", kLiteDialect, mode);
    EXPECT_FALSE(broken.accepted);
    ExpectSameRun(TwinRun(kLogical, "", kFullDialect, mode), logical, "logical after a rejected program");
    ExpectSameRun(TwinRun(kNumber, "", kFullDialect, mode), number, "number after logical");
    ExpectSameRun(TwinRun(kLogical, "", kFullDialect, mode), logical, "logical after number");
  }
  FatalExitHook = nullptr;
}

// A run stopped by a run-time error in step mode leaves its commands under way, its step ids
// and its compiled program behind (the stop skips the end of the run); BeginRun forgets them
// with the rest of Run.
TEST(RunState, BeginRunForgetsARunThatStopped) {
  FatalExitHook = ThrowTwinStop;
  const std::string stops =
      "ALGORITMO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 1\nSE X = 1 ENTAO\nX <- X / 0\nFIM_SE\nFIM_ALGORITMO.\n";
  const TwinRecord stopped = TwinRun(stops, "", kFullDialect, TwinMode::Prepared, -1, 100);
  ASSERT_TRUE(stopped.accepted);
  ASSERT_NE(stopped.status, 0);
  ASSERT_EQ(Hooks.UnderWay.size(), 2u);  // the conditional and the assignment in it
  ASSERT_FALSE(Hooks.Ids.empty());
  ASSERT_NE(Compiled.Last, nullptr);

  BeginRun(kFullDialect);
  EXPECT_FALSE(Hooks.On);
  EXPECT_TRUE(Hooks.UnderWay.empty());
  EXPECT_TRUE(Hooks.Ids.empty());
  EXPECT_EQ(Hooks.PendingBreak, nullptr);
  EXPECT_EQ(Compiled.Last, nullptr);
  EXPECT_EQ(Compiled.Unexpected, 0u);
  EXPECT_FALSE(Exec.Break);
  EXPECT_FALSE(events::Channel.On);
  EXPECT_EQ(events::Channel.Fd, -1);
  EXPECT_EQ(events::Channel.StepsLeft, -1);
  EXPECT_EQ(events::Channel.StepsTaken, 0u);
  EXPECT_EQ(events::Channel.Capturing, nullptr);
  EXPECT_EQ(events::Channel.RuntimeContext, nullptr);
  FatalExitHook = nullptr;
}

}  // namespace
