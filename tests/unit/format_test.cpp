// The formatter (companion/format/): a table of small programs before and after, one or more
// per rule of the style and per place of a comment; the texts it refuses; and the corpus:
// every example, every program case and every generated twin program, formatted, must be read
// and run as the original (the same acceptance, output, end and PROG.DMP byte for byte), and
// formatting the result again changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/program_gen.h"
#include "../support/twin_run.h"
#include "format/format.h"

namespace {

namespace fs = std::filesystem;
using formatter::Dialect;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const ::Dialect& InterpreterOf(Dialect d) { return d == Dialect::Lite ? kLiteDialect : kFullDialect; }

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override { FatalExitHook = ThrowTwinStop; }
  void TearDown() override { FatalExitHook = nullptr; }

  // The formatted program is read and run as the original: false when it is not (the
  // failure says how); `accepted` tells whether the original was accepted.
  static bool SameRun(const std::string& before, const std::string& after, const std::string& typed, Dialect d,
                      const std::string& label, bool& accepted) {
    const TwinRecord a = TwinRun(before, typed, InterpreterOf(d), TwinMode::Prepared);
    const TwinRecord b = TwinRun(after, typed, InterpreterOf(d), TwinMode::Prepared);
    accepted = a.accepted;
    EXPECT_EQ(a.accepted, b.accepted) << label << "\n" << before << "----\n" << after;
    if (!a.accepted || !b.accepted) return a.accepted == b.accepted;
    EXPECT_EQ(a.status, b.status) << label;
    EXPECT_EQ(a.output, b.output) << label;
    EXPECT_TRUE(a.dump == b.dump) << label << ": the dumps differ\n" << before << "----\n" << after;
    return a.status == b.status && a.output == b.output && a.dump == b.dump;
  }
};

struct Case {
  const char* rule;
  const char* before;
  const char* after;
  Dialect dialect = Dialect::Full;
};

// The head and the end of a program around the commands of a case.
std::string Program(const std::string& body) {
  return "ALGORITMO T\nDECLARE\nX, Y NUMERICO\nI NUMERICO\nS LITERAL[30]\nFIM_DECLARE\n" + body + "FIM_ALGORITMO.\n";
}

const Case kCases[] = {
    {"each block indented by two blanks, the closer at its opener's place",
     "PARA I DE 1 ATE 2\nENQUANTO X < 2\nSE X = 1 ENTAO\nX <- 2\nSENAO\nX <- 3\nFIM_SE\nFIM_ENQUANTO\nFIM_PARA\n",
     "PARA I DE 1 ATE 2\n  ENQUANTO X < 2\n    SE X = 1 ENTAO\n      X <- 2\n    SENAO\n      X <- 3\n    FIM_SE\n"
     "  FIM_ENQUANTO\nFIM_PARA\n"},
    {"a wrong indentation is replaced",
     "      REPITA\n X <- X + 1\n            ATE_QUE X > 3\n   REPITA\n\tINTERROMPA\n FIM_REPITA\n",
     "REPITA\n  X <- X + 1\nATE_QUE X > 3\nREPITA\n  INTERROMPA\nFIM_REPITA\n"},
    {"a command after a block's head goes to a line of its own",
     "SE X > 1 ENTAO ESCREVA X\nSENAO ESCREVA Y\nFIM_SE\nREPITA X <- X + 1\nATE_QUE X > 2\n"
     "PARA I DE 1 ATE 2 ESCREVA I\nFIM_PARA\nENQUANTO X < 5 X <- X + 1\nFIM_ENQUANTO\nSE X > 1 ENTAO FIM_SE\n",
     "SE X > 1 ENTAO\n  ESCREVA X\nSENAO\n  ESCREVA Y\nFIM_SE\nREPITA\n  X <- X + 1\nATE_QUE X > 2\n"
     "PARA I DE 1 ATE 2\n  ESCREVA I\nFIM_PARA\nENQUANTO X < 5\n  X <- X + 1\nFIM_ENQUANTO\nSE X > 1 ENTAO\nFIM_SE\n"},
    {"the head's ENTAO alone on the next line joins its head",
     "SE X > 1\nENTAO\nESCREVA X\nFIM_SE\n", "SE X > 1 ENTAO\n  ESCREVA X\nFIM_SE\n"},
    {"reserved words in upper case, names as written",
     "escreva x, Y\nSe x > 0 EnTaO\nleia y\nfim_se\n", "ESCREVA x, Y\nSE x > 0 ENTAO\n  LEIA y\nFIM_SE\n"},
    {"one blank around the operators and after a comma, none inside parentheses",
     "X<-1+2*-3\nY<-(X+1)/-(2-X)\nSE NAO(X>=Y)OU(X<>1)E(Y<=2)ENTAO\nESCREVA X,Y , \"a\"\nFIM_SE\nX <- X - -1\n",
     "X <- 1 + 2 * -3\nY <- (X + 1) / -(2 - X)\nSE NAO (X >= Y) OU (X <> 1) E (Y <= 2) ENTAO\n  ESCREVA X, Y, \"a\"\nFIM_SE\n"
     "X <- X - -1\n"},
    {"texts never change", "S<-\"  se  x<-1 , { nada }\"\nESCREVA   \"a\"\"b\"  ,S\n",
     "S <- \"  se  x<-1 , { nada }\"\nESCREVA \"a\"\"b\", S\n"},
    {"a comment on its own line stays there, at the block's indentation",
     "SE X > 1 ENTAO\n       { dentro do SE }\nESCREVA X\n{ antes do FIM_SE }\nFIM_SE\n   { fora }\n",
     "SE X > 1 ENTAO\n  { dentro do SE }\n  ESCREVA X\n  { antes do FIM_SE }\nFIM_SE\n{ fora }\n"},
    {"a comment after a command stays after it, one blank apart",
     "ESCREVA X{ depois }\nX <- 1     (* o outro jeito *)\nSE X > 1 ENTAO { na cabeça }\nFIM_SE\n",
     "ESCREVA X { depois }\nX <- 1 (* o outro jeito *)\nSE X > 1 ENTAO { na cabeça }\nFIM_SE\n"},
    {"a text between quotes that goes on in the next line is kept", "ESCREVA   \"um\n  dois\"  ,X\n",
     "ESCREVA \"um\n  dois\", X\n"},
    {"a comment inside a command stays between its tokens", "X <- 1 +{ meio }2\n", "X <- 1 + { meio } 2\n"},
    {"a comment of several lines keeps its lines",
     "SE X > 1 ENTAO\n     { uma\n   duas\n         três }\nFIM_SE\n", "SE X > 1 ENTAO\n  { uma\n   duas\n         três }\nFIM_SE\n"},
    {"a command after a block's head, with a comment between",
     "SE X > 1 ENTAO { c } ESCREVA X\nFIM_SE\n", "SE X > 1 ENTAO { c }\n  ESCREVA X\nFIM_SE\n"},
    {"blank lines: a run becomes one, no blanks at line ends",
     "\n\nX <- 1   \n\n\n\nX <- 2\t\n \n\t\n", "\nX <- 1\n\nX <- 2\n\n"},
};

// A case's body becomes a whole program, except the cases written whole.
TEST_F(FormatTest, EachRuleOfTheStyle) {
  for (const Case& c : kCases) {
    const std::string before = Program(c.before), after = Program(c.after);
    const formatter::Result r = formatter::Format(before, c.dialect);
    ASSERT_TRUE(r.ok) << c.rule << ": " << r.why << " (linha " << r.line << ")";
    EXPECT_EQ(r.text, after) << c.rule;
    const formatter::Result again = formatter::Format(r.text, c.dialect);
    ASSERT_TRUE(again.ok) << c.rule;
    EXPECT_EQ(again.text, r.text) << c.rule << ": formatting twice changed it";
    bool accepted = false;
    SameRun(before, r.text, "1\n2\n3\n", c.dialect, c.rule, accepted);
    EXPECT_TRUE(accepted) << c.rule << ": the case is not a correct program";
  }
}

TEST_F(FormatTest, WholeTexts) {
  const struct {
    const char* rule;
    std::string before, after;
    Dialect dialect;
  } cases[] = {
      {"comments at the program's ends, blank lines at the text's end dropped",
       "algoritmo t { nome }\n     { cabeçalho }\nfim_algoritmo.  { fim }\n\n\n{ depois }\n\n\n",
       "ALGORITMO t { nome }\n{ cabeçalho }\nFIM_ALGORITMO. { fim }\n\n{ depois }\n", Dialect::Full},
      {"the line ends are the text's own", "ALGORITMO T\r\nDECLARE\r\nX NUMERICO\r\nFIM_DECLARE\r\nSE X=0 ENTAO\r\nX<-1\r\nFIM_SE\r\nFIM_ALGORITMO.",
       "ALGORITMO T\r\nDECLARE\r\nX NUMERICO\r\nFIM_DECLARE\r\nSE X = 0 ENTAO\r\n  X <- 1\r\nFIM_SE\r\nFIM_ALGORITMO.\r\n",
       Dialect::Full},
      {"the other spelling of a reserved word", "ALGORITMO T\nDECLARE\nX real\nFIM_DECLARE\nFIM_ALGORITMO.\n",
       "ALGORITMO T\nDECLARE\nX REAL\nFIM_DECLARE\nFIM_ALGORITMO.\n", Dialect::Full},
      {"in the reduced dialect the words of the counted loop are names",
       "ALGORITMO T\nDECLARE\npara, passo NUMERICO\nFIM_DECLARE\npara<-1\nREPITA passo<-para\nATE_QUE passo>0\nFIM_ALGORITMO.\n",
       "ALGORITMO T\nDECLARE\npara, passo NUMERICO\nFIM_DECLARE\npara <- 1\nREPITA\n  passo <- para\nATE_QUE passo > 0\nFIM_ALGORITMO.\n",
       Dialect::Lite},
  };
  for (const auto& c : cases) {
    const formatter::Result r = formatter::Format(c.before, c.dialect);
    ASSERT_TRUE(r.ok) << c.rule << ": " << r.why;
    EXPECT_EQ(r.text, c.after) << c.rule;
    EXPECT_EQ(formatter::Format(r.text, c.dialect).text, r.text) << c.rule;
    bool accepted = false;
    SameRun(c.before, r.text, "", c.dialect, c.rule, accepted);
    EXPECT_TRUE(accepted) << c.rule;
  }
}

// What the formatter cannot keep as the interpreter reads it: it says why and where, and
// gives no text.
TEST_F(FormatTest, RefusesWhatItCannotKeep) {
  const struct {
    std::string text;
    std::string why;
    std::uint64_t line;
  } cases[] = {
      {"ALGORITMO T\nX <- 1 { sem fim\nFIM_ALGORITMO.\n", "comentário que não termina", 2},
      {"ALGORITMO T\nESCREVA \"" + std::string(250, 'a') + "\"\nFIM_ALGORITMO.\n", "255", 2},
      {"ALGORITMO T\nX <- 1 # 2\nFIM_ALGORITMO.\n", "caractere", 2},
      {"ALGORITMO T\nX <- 1\n" + std::string(1, '\0') + "\nFIM_ALGORITMO.\n", "nulo", 3},
      {"ALGORITMO T\nX <- 1\n\x1a\nFIM_ALGORITMO.\n", "26", 3},
      {"ALGORITMO T\nSE X ENTAO\nPARA I DE 1 ATE 2\nFIM_SE\nFIM_ALGORITMO.\n", "bloco aberto na linha 3", 4},
      {"ALGORITMO T\nFIM_PARA\nFIM_ALGORITMO.\n", "sem bloco aberto", 2},
      {"ALGORITMO T\nSENAO\nFIM_ALGORITMO.\n", "fora de um bloco", 2},
      {"ALGORITMO T\nENQUANTO X\nX <- 1\nFIM_ALGORITMO.\n", "não se fecha", 2},
      {"ALGORITMO T\nDECLARE\n\f\nFIM_DECLARE\nFIM_ALGORITMO.\n", "avanço de página", 3},
      // Blank lines before the program are a line break token, which the layout drops.
      {"\n\nALGORITMO T\nFIM_ALGORITMO.\n", "mudaria a leitura", 3},
      // A line that the indentation would take over 255 characters.
      {"ALGORITMO T\nSE X ENTAO\nS <- \"" + std::string(247, 'a') + "\"\nFIM_SE\nFIM_ALGORITMO.\n", "255", 0},
  };
  for (const auto& c : cases) {
    const formatter::Result r = formatter::Format(c.text, Dialect::Full);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_TRUE(r.text.empty());
    EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
    EXPECT_EQ(r.line, c.line) << r.why;
  }
}

// Formats one source in the dialect; counts it in `formatted` when it was, and checks that the
// result reads and runs as the original and is stable.
std::vector<std::string> refusals;

void Check(const std::string& source, const std::string& typed, Dialect d, const std::string& label, int& formatted,
           int& refused, int& rejected) {
  // As alg formata and the page do: a program the interpreter rejects is not formatted (its
  // error's line could move, and the formatter's scan must meet no scanner limit).
  const TwinRecord a = TwinRun(source, typed, InterpreterOf(d), TwinMode::Prepared);
  if (!a.accepted) {
    ++rejected;
    return;
  }
  const formatter::Result r = formatter::Format(source, d);
  if (!r.ok) {
    ++refused;
    refusals.push_back(label + ": " + r.why);
    return;
  }
  const formatter::Result again = formatter::Format(r.text, d);
  EXPECT_TRUE(again.ok && again.text == r.text) << label << ": formatting twice changed it\n" << r.text;
  const TwinRecord b = TwinRun(r.text, typed, InterpreterOf(d), TwinMode::Prepared);
  EXPECT_TRUE(b.accepted) << label << "\n" << r.text;
  EXPECT_EQ(a.status, b.status) << label;
  EXPECT_EQ(a.output, b.output) << label;
  EXPECT_TRUE(a.dump == b.dump) << label << ": the dumps differ\n" << r.text;
  ++formatted;
}

TEST_F(FormatTest, EveryExampleAndProgramCaseRunsAsBefore) {
  int formatted = 0, refused = 0, rejected = 0;
  const fs::path top = ALG_SOURCE_DIR;
  std::vector<fs::path> examples;
  for (const auto& e : fs::directory_iterator(top / "examples"))
    if (e.path().extension() == ".alg") examples.push_back(e.path());
  std::sort(examples.begin(), examples.end());
  for (const fs::path& e : examples) {
    const std::string source = Slurp(e);
    for (Dialect d : {Dialect::Full, Dialect::Lite}) {
      const int before = formatted;
      Check(source, "7\n3\n0\n5\n1\n", d, e.filename().string(), formatted, refused, rejected);
      // The examples are written in the formatter's style.
      const formatter::Result r = formatter::Format(source, d);
      if (formatted > before) {
        EXPECT_EQ(r.text, source) << e.filename() << " is not in the formatter's style";
      }
    }
  }
  EXPECT_GE(formatted, static_cast<int>(examples.size())) << "every example reads in the full language";

  std::vector<fs::path> dirs;
  for (const auto& subject : fs::directory_iterator(top / "tests" / "programs"))
    if (subject.is_directory())
      for (const auto& entry : fs::directory_iterator(subject.path())) dirs.push_back(entry.path());
  std::sort(dirs.begin(), dirs.end());
  int sources = 0;
  for (const fs::path& dir : dirs) {
    // Every source of the case's files, with what the case types when it is the one its
    // input names.
    std::string name, typed;
    if (fs::exists(dir / "input")) {
      const std::string all = Slurp(dir / "input");
      const std::size_t eol = all.find('\n');
      name = all.substr(0, eol);
      if (!name.empty() && name.back() == '\r') name.pop_back();
      typed = eol == std::string::npos ? std::string() : all.substr(eol + 1);
    }
    std::vector<std::pair<std::string, std::string>> sources_here;  // source, typed
    if (fs::is_directory(dir / "files"))
      for (const auto& f : fs::directory_iterator(dir / "files"))
        if (f.is_regular_file() && (f.path().extension() == ".alg" || f.path().filename() == name))
          sources_here.push_back({Slurp(f.path()), f.path().filename() == name ? typed : std::string()});
    if (fs::exists(dir / "input") && name.empty()) sources_here.push_back({typed, std::string()});
    for (const auto& [source, input] : sources_here) {
      ++sources;
      for (Dialect d : {Dialect::Full, Dialect::Lite})
        Check(source, input, d, dir.string() + (d == Dialect::Lite ? " (lite)" : ""), formatted, refused, rejected);
    }
  }
  std::printf("corpus: %d sources; %d formatted and run alike, %d rejected by the interpreter, %d refused\n", sources,
              formatted, rejected, refused);
  for (const std::string& why : refusals) std::printf("  refused: %s\n", why.c_str());
  // The cases hold over a hundred sources; most of the accepted ones are formatted.
  EXPECT_GE(sources, 100);
  EXPECT_GE(formatted, 90);
}

TEST_F(FormatTest, EveryGeneratedTwinProgramRunsAsBefore) {
  int formatted = 0, refused = 0, rejected = 0;
  refusals.clear();
  for (const gen::Program& p : gen::AllPrograms()) {
    Check(p.source, "", Dialect::Full, p.label, formatted, refused, rejected);
    // Generated programs are correct: none is rejected, and only a line that the blanks
    // around the operators would take past the reader's limit is refused.
    ASSERT_EQ(rejected, 0) << p.label << "\n" << p.source;
  }
  for (const std::string& why : refusals) EXPECT_NE(why.find("255"), std::string::npos) << why;
  std::printf("generated: %d formatted and run alike, %d refused for a line too long\n", formatted, refused);
  EXPECT_GE(formatted, 1000);
}

}  // namespace
