// The prepared form against the tree walk: every accepted program case, and a few programs
// aimed at the prepared form's own shortcuts, run both ways with the same typed input must
// write the same console output, end the same way, leave every variable with the same bits
// and write the same dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/twin_run.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class PreparedTest : public ::testing::Test {
 protected:
  void SetUp() override { FatalExitHook = ThrowTwinStop; }
  void TearDown() override { FatalExitHook = nullptr; }

  // Runs both ways; returns whether the program was accepted. With the channel open, what
  // the run writes there must be the same too.
  bool ExpectSame(const std::string& source, const std::string& typed, const Dialect& dialect,
                  const std::string& label, std::int64_t channel = kChannelClosed) {
    TwinRecord walk = TwinRun(source, typed, dialect, TwinMode::Walk, -1, channel);
    TwinRecord fast = TwinRun(source, typed, dialect, TwinMode::Prepared, -1, channel);
    // And with every block compiled at its first entry, into code of its own.
    TwinRecord waiting;
    {
      const LazyBlocksForTest every(0);
      waiting = TwinRun(source, typed, dialect, TwinMode::Prepared, -1, channel);
    }
    EXPECT_TRUE(walk.events == fast.events) << label << ": the event channels differ\n"
                                            << walk.events << "\n----\n" << fast.events;
    EXPECT_TRUE(walk.events == waiting.events) << label << ": the event channels differ (blocks compiled on entry)\n"
                                               << walk.events << "\n----\n" << waiting.events;
    EXPECT_EQ(walk.accepted, waiting.accepted) << label;
    if (walk.accepted) {
      EXPECT_EQ(walk.status, waiting.status) << label << " (blocks compiled on entry)";
      EXPECT_EQ(walk.output, waiting.output) << label << " (blocks compiled on entry)";
      EXPECT_TRUE(walk.values == waiting.values) << label << ": final values differ (blocks compiled on entry)";
      EXPECT_TRUE(walk.dump == waiting.dump) << label << ": the dumps differ (blocks compiled on entry)";
    }
    if (walk.accepted && channel != kChannelClosed) {
      EXPECT_NE(walk.events.find("\"execucao\""), std::string::npos) << label << ": no run on the channel";
    }
    EXPECT_EQ(walk.accepted, fast.accepted) << label;
    if (!walk.accepted) return false;
    EXPECT_TRUE(fast.prepared) << label << ": the prepared form refused an accepted program";
    EXPECT_EQ(walk.status, fast.status) << label;
    EXPECT_EQ(walk.output, fast.output) << label;
    EXPECT_TRUE(walk.values == fast.values) << label << ": final values differ";
    EXPECT_TRUE(walk.dump == fast.dump) << label << ": the dumps differ";
    return true;
  }
};

TEST_F(PreparedTest, EveryAcceptedProgramCaseRunsAlikeBothWays) {
  int accepted = 0;
  std::vector<fs::path> dirs;
  // One folder per subject, one folder per case inside it.
  for (const auto& subject : fs::directory_iterator(ALG_PROGRAM_CASES))
    if (subject.is_directory())
      for (const auto& entry : fs::directory_iterator(subject.path())) dirs.push_back(entry.path());
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& dir : dirs) {
    for (int lite = 0; lite < 2; ++lite) {
      const bool runs = lite != 0 ? fs::exists(dir / "expected-lite.out") || fs::exists(dir / "expected-lite.derived")
                                  : fs::exists(dir / "expected.out");
      if (!runs) continue;
      fs::path input = dir / (lite != 0 ? "input-lite" : "input");
      if (!fs::exists(input)) input = dir / "input";
      if (!fs::exists(input)) continue;
      const std::string typed_all = Slurp(input);
      const std::size_t eol = typed_all.find('\n');
      std::string name = typed_all.substr(0, eol);
      if (!name.empty() && name.back() == '\r') name.pop_back();
      const std::string typed = eol == std::string::npos ? std::string() : typed_all.substr(eol + 1);
      std::string source;
      if (name.empty()) {
        source = typed;  // the program comes from standard input; nothing is left to type
      } else {
        fs::path file = dir / "files" / name;
        if (fs::exists(dir / "generate")) {  // the case writes its large input itself
          const fs::path work = fs::temp_directory_path() / ("prepared-case-" + std::to_string(::getpid()));
          fs::create_directories(work);
          const std::string command = "cd '" + work.string() + "' && bash '" + (dir / "generate").string() + "'";
          ASSERT_EQ(std::system(command.c_str()), 0) << dir;
          file = work / name;
          source = Slurp(file);
          fs::remove_all(work);
        } else {
          if (!fs::is_regular_file(file)) continue;
          source = Slurp(file);
        }
      }
      // Without the channel, with it, and in step mode (the hooks at every command).
      for (std::int64_t channel : {kChannelClosed, kChannelOpen, std::int64_t{1000}})
        if (ExpectSame(source, name.empty() ? std::string() : typed, lite != 0 ? kLiteDialect : kFullDialect,
                       dir.filename().string() + (lite != 0 ? " (lite)" : "") + " channel " + std::to_string(channel),
                       channel) &&
            channel == kChannelClosed)
          ++accepted;
    }
  }
  // The cases hold dozens of accepted programs; far fewer means they were not found.
  EXPECT_GE(accepted, 40);
}

// Shapes the prepared form treats on its own: text appended in place (also to itself and
// past the capacity), prepending, loop breaks at each depth with the conditions evaluated
// after them, booleans compared and combined with constants, and stops in the middle of a
// written line.
TEST_F(PreparedTest, OwnShortcutsRunAlikeBothWays) {
  const char* kHead = "ALGORITMO T\nDECLARE\nA, B NUMERICO\nX LITERAL[12]\nY LITERAL\nP, Q LOGICO\nFIM_DECLARE\n";
  const std::vector<std::string> bodies = {
      "X <- \"ab\"\nPARA A DE 1 ATE 9\nX <- X + X\nY <- \"<\" + Y + X\nFIM_PARA\nESCREVA X, Y\n",
      "Y <- \"x\"\nPARA A DE 1 ATE 300\nY <- Y + \"yz\"\nX <- Y\nSE X < Y ENTAO\nB <- B + 1\nFIM_SE\nFIM_PARA\n"
      "ESCREVA Y, B, X = Y, X <> Y, X >= Y\n",
      "A <- 0\nENQUANTO A < 10\nA <- A + 1\nSE A = 3 ENTAO\nINTERROMPA\nFIM_SE\nFIM_ENQUANTO\nESCREVA A\n",
      "B <- 1\nENQUANTO (1 / B) > 0\nB <- 0\nINTERROMPA\nFIM_ENQUANTO\nESCREVA \"nunca\"\n",
      "REPITA\nA <- A + 1\nSE A > 4 ENTAO\nINTERROMPA\nFIM_SE\nATE_QUE (1 / (A - 5)) = 7\nESCREVA A\n",
      "REPITA\nPARA B DE 1 ATE 5\nSE B = 2 ENTAO\nINTERROMPA\nFIM_SE\nFIM_PARA\nA <- A + B\nSE A > 10 ENTAO\n"
      "INTERROMPA\nFIM_SE\nATE_QUE A < 0\nESCREVA A, \" \", B\n",
      "PARA A DE 10 ATE 1 PASSO -3\nESCREVA A\nFIM_PARA\nINTERROMPA\nESCREVA \"depois\"\n",
      "P <- 1 = 1\nQ <- (P = (1 = 2)) XOR (P <> (2 = 2))\nESCREVA P E Q, P OU Q, NAO (P XOR Q), Q = (1 = 2), P = Q\n",
      "A <- 2\nESCREVA \"a\", A, \" \", -A, \" \", A / (A - 2), \"nunca\"\n",
      "A <- 1000000000\nPARA B DE 1 ATE 40\nA <- A * A\nESCREVA B\nFIM_PARA\n",
      "A <- 1000000000\nPARA B DE 1 ATE 5\nA <- A * A\nFIM_PARA\nA <- A * 1000000000 * 1000000000 * 100\n"
      "PARA B DE A ATE A PASSO A\nESCREVA B\nFIM_PARA\n",
      "LEIA A, X, P\nESCREVA A * 3, X + \"!\", NAO P\nLEIA A\n",
      // Counted loops over one accumulated assignment: X read by its own operands and by the
      // loop's bounds, stops inside a step, descending loops.
      "PARA B DE 1 ATE 50\nA <- A * 3 + B / 2 - (B * B) + A\nFIM_PARA\nESCREVA A, \" \", B\n",
      "A <- 20\nPARA B DE 1 ATE A\nA <- A - 1 + 0.5\nFIM_PARA\nESCREVA A, \" \", B\n",
      "A <- 1\nPARA B DE 1 ATE 2000\nA <- A * 2 + 1\nFIM_PARA\n",
      "PARA B DE 3 ATE 0\nA <- A + 1 / (B - 1)\nFIM_PARA\n",
      "PARA B DE 9 ATE 1 PASSO 2\nA <- A - B * B\nFIM_PARA\nESCREVA A, \" \", B\n",
      // Not carried: the index itself accumulated, and a body of two commands.
      "PARA B DE 1 ATE 20\nB <- B * 2 + 1\nFIM_PARA\nESCREVA B\n",
      "PARA B DE 1 ATE 9\nA <- A + B * 2\nA <- A - 1\nFIM_PARA\nESCREVA A\n",
      // Breaks from blocks nested in blocks (each compiled at its first entry in the runs
      // that compile every block so): outside every loop, out of a counted loop (its index
      // stepped once more), and to an outer loop after an inner loop broke.
      "A <- 1\nSE A > 0 ENTAO\nESCREVA \"a\"\nSE A = 1 ENTAO\nINTERROMPA\nFIM_SE\nESCREVA \"nunca\"\nFIM_SE\n"
      "ESCREVA \"nunca\"\n",
      "PARA A DE 1 ATE 9\nSE A > 2 ENTAO\nSE A > 3 ENTAO\nB <- B + A\nINTERROMPA\nFIM_SE\nFIM_SE\nFIM_PARA\n"
      "ESCREVA A, \" \", B\n",
      "ENQUANTO A < 9\nA <- A + 1\nSE A > 1 ENTAO\nREPITA\nB <- B + 1\nSE B > 3 ENTAO\nINTERROMPA\nFIM_SE\n"
      "ATE_QUE B > 100\nSE B > 6 ENTAO\nINTERROMPA\nFIM_SE\nFIM_SE\nFIM_ENQUANTO\nESCREVA A, \" \", B\n",
  };
  int accepted = 0;
  for (const std::string& body : bodies) {
    if (ExpectSame(kHead + body + "FIM_ALGORITMO.\n", "2.5\nabc\nS\n", kFullDialect, body)) ++accepted;
    ExpectSame(kHead + body + "FIM_ALGORITMO.\n", "2.5\nabc\nS\n", kFullDialect, body + " (steps)", 1000);
  }
  EXPECT_EQ(accepted, static_cast<int>(bodies.size()));
}

// While loops run as flat code: nested loops and breaks at each depth (the condition
// evaluated after a break, and stopping there), conditions computed as bytes with both sides
// of E and OU evaluated, texts, reading and writing inside a loop, boolean assignments, stops
// in the middle of an assignment, and an expression or blocks too deep for the flat code.
TEST_F(PreparedTest, WhileLoopsRunAlikeBothWays) {
  const char* kHead = "ALGORITMO T\nDECLARE\nA, B, C NUMERICO\nX LITERAL[12]\nP, Q LOGICO\nFIM_DECLARE\n";
  std::string deep = "A <- 0\nENQUANTO A < 3\nA <- A + 1";
  for (int i = 0; i < 70; ++i) deep += "+B";
  deep += "\nFIM_ENQUANTO\nESCREVA A\n";
  // Conditionals nested deeper than the flat code takes.
  std::string nested = "ENQUANTO A < 2\nA <- A + 1\n";
  for (int i = 0; i < 100; ++i) nested += "SE A > 0 ENTAO\n";
  nested += "B <- B + A\n";
  for (int i = 0; i < 100; ++i) nested += "FIM_SE\n";
  nested += "FIM_ENQUANTO\nESCREVA B\n";
  const std::vector<std::string> bodies = {
      "ENQUANTO A < 30\nA <- A + 1\nB <- B + 3\nSE B >= 11 ENTAO\nB <- B - 11\nFIM_SE\n"
      "SE ((A < 3) E (B > 2)) OU NAO (A = B) ENTAO\nSE A > B ENTAO\nC <- C + 1\nSENAO\nC <- C * 2 - A\n"
      "FIM_SE\nSENAO\nC <- -C\nFIM_SE\nFIM_ENQUANTO\nESCREVA A, \" \", B, \" \", C\n",
      "ENQUANTO A < 5\nA <- A + 1\nB <- 0\nENQUANTO 1 = 1\nB <- B + 1\nSE B >= A ENTAO\nINTERROMPA\n"
      "FIM_SE\nFIM_ENQUANTO\nC <- C + B\nSE C > 8 ENTAO\nINTERROMPA\nFIM_SE\nFIM_ENQUANTO\nESCREVA A, B, C\n",
      "B <- 2\nENQUANTO (1 / B) > 0\nB <- B - 1\nSE B = 0 ENTAO\nINTERROMPA\nFIM_SE\nFIM_ENQUANTO\n",
      "ENQUANTO (A < 4) E ((1 / (3 - A)) > 0)\nA <- A + 1\nFIM_ENQUANTO\n",
      "X <- \"a\"\nENQUANTO X < \"aaaaa\"\nX <- X + \"a\"\nP <- X = \"aaa\"\nSE P ENTAO\nQ <- NAO Q\n"
      "ESCREVA X\nFIM_SE\nFIM_ENQUANTO\nESCREVA X, P, Q\n",
      "ENQUANTO NAO P\nLEIA A\nP <- (A > 2) XOR (A = 1)\nPARA B DE 1 ATE 3\nC <- C + B\nFIM_PARA\n"
      "REPITA\nC <- C - 1\nATE_QUE C < 4\nFIM_ENQUANTO\nESCREVA A, C, P\n",
      "A <- 1000000000\nENQUANTO B < 10\nB <- B + 1\nA <- A * A\nESCREVA B\nFIM_ENQUANTO\n",
      "A <- 5\nENQUANTO A > 0\nA <- A - 1\nC <- B / A\nFIM_ENQUANTO\n",
      "ENQUANTO P = (A = 0)\nA <- A + 1\nFIM_ENQUANTO\nESCREVA A\n",
      "ENQUANTO NAO (A <> B) OU ((A < 3) E NAO (B = 7))\nA <- A + 1\nB <- B + 0.5\nFIM_ENQUANTO\nESCREVA A, B\n",
      deep,
      nested,
  };
  int accepted = 0;
  for (const std::string& body : bodies) {
    if (ExpectSame(kHead + body + "FIM_ALGORITMO.\n", "1\n3\n", kFullDialect, body)) ++accepted;
    ExpectSame(kHead + body + "FIM_ALGORITMO.\n", "1\n3\n", kFullDialect, body + " (steps)", 1000);
  }
  EXPECT_EQ(accepted, static_cast<int>(bodies.size()));
}

// The listing of a compiled program shows the forms the compiler chose: a counted loop as a
// start and one step-and-test per pass, its one assignment's variable carried in the register
// from pass to pass (loaded before the first, the chain starting from it and ending in it), a
// number condition as one compare-and-branch, OU of two tests as one jump.
TEST_F(PreparedTest, TheListingShowsTheCompiledForms) {
  const std::string source =
      "ALGORITMO T\nDECLARE\nS, I NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 10\nS <- S + I * 2 - 1\n"
      "FIM_PARA\nENQUANTO (S > 3) OU (I < 0)\nS <- S - 1\nSE S = 5 ENTAO\nINTERROMPA\nFIM_SE\n"
      "FIM_ENQUANTO\nESCREVA S\nFIM_ALGORITMO.\n";
  ASSERT_TRUE(TwinRun(source, "", kFullDialect, TwinMode::Prepared).accepted);
  // The break's path evaluates the condition once more (for what it may stop), then clears
  // the flag; the loop's test follows its body as a jump back.
  EXPECT_EQ(ListProgram(CompileProgram(ProgramRoot)),
            "0 ForStart -> 6 (line 5)\n"
            "1 AccLoad (line 5)\n"
            "2 NumMul (line 6)\n"
            "3 AccAddTo (line 6)\n"
            "4 AccSubOut (line 6)\n"
            "5 ForNextUp -> 2 (line 5)\n"
            "6 NumGt (line 8)\n"
            "7 NumLt (line 8)\n"
            "8 JumpUnlessOr -> 20 (line 8)\n"
            "9 NumSub (line 9)\n"
            "10 JumpUnlessEq -> 12 (line 10)\n"
            "11 SetBreak -> 16 (line 11)\n"
            "12 NumGt (line 8)\n"
            "13 NumLt (line 8)\n"
            "14 JumpIfOr -> 9 (line 8)\n"
            "15 Jump -> 20 (line 8)\n"
            "16 NumGt (line 8)\n"
            "17 NumLt (line 8)\n"
            "18 BoolOr (line 8)\n"
            "19 ClearBreak (line 8)\n"
            "20 WriteNum (line 14)\n"
            "21 WriteLine (line 14)\n"
            "22 End\n");
}

// A block compiled at its first entry is a placeholder that becomes a jump to the block's
// own code, which ends with a jump back to what follows the placeholder; a loop around it
// has its break path, where a break in a block compiled later jumps. The listing compiles
// every block first and numbers their code after the program's.
TEST_F(PreparedTest, TheListingShowsBlocksCompiledAtTheirFirstEntry) {
  const std::string source =
      "ALGORITMO T\nDECLARE\nA NUMERICO\nFIM_DECLARE\nENQUANTO A < 3\nA <- A + 1\nSE A = 2 ENTAO\n"
      "INTERROMPA\nFIM_SE\nFIM_ENQUANTO\nESCREVA A\nFIM_ALGORITMO.\n";
  const LazyBlocksForTest every(0);
  TwinRecord run = TwinRun(source, "", kFullDialect, TwinMode::Prepared);
  ASSERT_TRUE(run.accepted);
  EXPECT_EQ(run.output, "2\n");
  EXPECT_EQ(ListProgram(CompileProgram(ProgramRoot)),
            "0 JumpUnlessLt -> 6 (line 5)\n"
            "1 Jump -> 9 (line 5)\n"
            "2 JumpIfLt -> 1 (line 5)\n"
            "3 Jump -> 6 (line 5)\n"
            "4 NumLt (line 5)\n"
            "5 ClearBreak (line 5)\n"
            "6 WriteNum (line 11)\n"
            "7 WriteLine (line 11)\n"
            "8 End\n"
            "9 NumAdd (line 6)\n"
            "10 JumpUnlessEq -> 12 (line 7)\n"
            "11 Jump -> 13 (line 7)\n"
            "12 Jump -> 2 (line 5)\n"
            "13 SetBreak -> 4 (line 8)\n"
            "14 Jump -> 12 (line 7)\n");
}

}  // namespace
