// The similarity of alg corrige --semelhanca: the scan of a text outside a run, the winnowing
// of normalised tokens (identical, renamed, reformatted, independent programs) and the report's
// escaping of what the programs hold.
#include "teach/similarity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer/keywords.h"
#include "lexer/scan_text.h"
#include "platform/console.h"

namespace {

const char* const kOriginal =
    "ALGORITMO SOMA\n"
    "DECLARE\n"
    "N, I, X, S NUMERICO\n"
    "FIM_DECLARE\n"
    "ESCREVA \"Quantos?\"\n"
    "LEIA N\n"
    "S <- 0\n"
    "PARA I DE 1 ATE N\n"
    "  LEIA X\n"
    "  S <- S + X\n"
    "FIM_PARA\n"
    "SE S > 100 ENTAO\n"
    "  ESCREVA \"Grande: \", S\n"
    "SENAO\n"
    "  ESCREVA \"Pequena: \", S\n"
    "FIM_SE\n"
    "FIM_ALGORITMO.\n";

double Share(const std::string& a, const std::string& b) {
  return teach::Similarity(teach::Winnow(teach::NormalisedTokens(a, false)),
                           teach::Winnow(teach::NormalisedTokens(b, false)));
}

TEST(Similarity, TableOfPairs) {
  struct Row {
    const char* what;
    std::string other;
    double least, most;
  };
  const Row rows[] = {
      {"identical", kOriginal, 1.0, 1.0},
      {"renamed, other texts and constants",
       "ALGORITMO TOTAL\nDECLARE\nQTD, K, VALOR, ACUM NUMERICO\nFIM_DECLARE\nESCREVA \"Digite N\"\nLEIA QTD\n"
       "ACUM <- 0\nPARA K DE 1 ATE QTD\n  LEIA VALOR\n  ACUM <- ACUM + VALOR\nFIM_PARA\nSE ACUM > 50 ENTAO\n"
       "  ESCREVA \"muito: \", ACUM\nSENAO\n  ESCREVA \"pouco: \", ACUM\nFIM_SE\nFIM_ALGORITMO.\n",
       1.0, 1.0},
      {"reindented, comments, blank lines, CR LF",
       "ALGORITMO SOMA\r\n{ soma de N numeros }\r\nDECLARE\r\nN, I, X, S NUMERICO\r\nFIM_DECLARE\r\n\r\n"
       "ESCREVA \"Quantos?\"\r\nLEIA N\r\n(* o acumulador *)\r\n        S <- 0\r\nPARA I DE 1 ATE N\r\n"
       "LEIA X { um }\r\nS <- S + X\r\nFIM_PARA\r\n\r\n\r\nSE S > 100 ENTAO\r\n\t\tESCREVA \"Grande: \", S\r\n"
       "SENAO\r\nESCREVA \"Pequena: \", S\r\nFIM_SE\r\nFIM_ALGORITMO.\r\n",
       1.0, 1.0},
      {"an independent solution of the same exercise",
       "ALGORITMO SOMA\nDECLARE\nCONT, TOTAL, LIDO NUMERICO\nFIM_DECLARE\nTOTAL <- 0\nCONT <- 0\nREPITA\n"
       "  ESCREVA \"Numero (0 para):\"\n  LEIA LIDO\n  TOTAL <- TOTAL + LIDO\n  CONT <- CONT + 1\n"
       "ATE_QUE LIDO = 0\nESCREVA CONT - 1, \" numeros, soma \", TOTAL\nSE NAO (TOTAL <= 100) ENTAO\n"
       "  ESCREVA \"Grande\"\nFIM_SE\nFIM_ALGORITMO.\n",
       0.0, 0.3},
  };
  for (const Row& r : rows) {
    const double s = Share(kOriginal, r.other);
    EXPECT_GE(s, r.least) << r.what;
    EXPECT_LE(s, r.most) << r.what;
    EXPECT_EQ(s, Share(r.other, kOriginal)) << r.what << ": the share does not depend on the order";
  }
  // Too short for one k-gram: nothing to compare.
  EXPECT_TRUE(teach::Winnow(teach::NormalisedTokens("ALGORITMO A\nFIM_ALGORITMO.\n", false)).empty());
  EXPECT_EQ(Share("ALGORITMO A\nFIM_ALGORITMO.\n", kOriginal), 0.0);
}

TEST(Similarity, WinnowingKeepsOneLeastHashPerWindow) {
  const auto tokens = teach::NormalisedTokens(kOriginal, false);
  const auto prints = teach::Winnow(tokens, 4, 3);
  ASSERT_FALSE(prints.empty());
  // Every window of 3 consecutive k-grams holds a kept position, and positions ascend.
  const std::size_t grams = tokens.size() - 4 + 1;
  for (std::size_t start = 0; start + 3 <= grams; ++start) {
    bool held = false;
    for (const auto& f : prints) held = held || (f.Position >= start && f.Position < start + 3);
    EXPECT_TRUE(held) << "window at " << start;
  }
  for (std::size_t i = 1; i < prints.size(); ++i) EXPECT_LT(prints[i - 1].Position, prints[i].Position);
  // The model's fingerprints count in neither program.
  const auto all = teach::Winnow(tokens);
  EXPECT_EQ(teach::Similarity(all, all, all), 0.0);
}

// The normalised stream follows the dialect's reserved words, writes nothing, and keeps what was
// read before a limit of the scanner (a string running on past its line), which a rejected
// program can reach in a whole-text scan.
TEST(Similarity, NormalisedStreamOfTheDialectAndPastALimit) {
  EXPECT_EQ(teach::NormalisedTokens("PARA", true).front().Code, IDENT);
  EXPECT_EQ(teach::NormalisedTokens("PARA", false).front().Code, PARA);
  const auto line_breaks = teach::NormalisedTokens("A <- 1\n\n{ c }\nB <- 2.5 \"t\"", false);
  std::vector<int> codes;
  for (const auto& t : line_breaks) codes.push_back(t.Code);
  EXPECT_EQ(codes, (std::vector<int>{IDENT, ASSIGN, INT_CONST, IDENT, ASSIGN, INT_CONST, STRING_CONST}));
  EXPECT_EQ(line_breaks[3].Line, 4u);
  const std::string long_text = "ESCREVA \"" + std::string(200, 'a') + "\n" + std::string(200, 'b') + "\"\n";
  ASSERT_TRUE(ScanText(long_text, kFullKeywords).Limit);
  EXPECT_EQ(teach::NormalisedTokens(long_text, false).front().Code, ESCREVA);
  EXPECT_EQ(ConsoleBytesWritten(), 0u);
}

TEST(Similarity, ReportShowsControlBytesAndMarkupVisibly) {
  std::string hostile = kOriginal;
  hostile.replace(hostile.find("\"Quantos?\""), 10, "\"<script>\x1b[2J&\x07\"");
  std::vector<teach::ClassProgram> programs = {
      {"a<b>\x1b.alg", kOriginal, true},
      {"c&d.alg", hostile, true},
      {"sumiu.alg", "", false},
  };
  const teach::SimilarityResult r = teach::CompareClass(programs, false);
  EXPECT_EQ(r.Above, 1u);
  EXPECT_NE(r.Html.find("a&lt;b&gt;\\x1b.alg e c&amp;d.alg: 100%"), std::string::npos) << r.Html;
  EXPECT_NE(r.Html.find("&lt;script&gt;\\x1b[2J&amp;\\x07"), std::string::npos) << r.Html;
  EXPECT_EQ(r.Html.find("<script>"), std::string::npos);
  EXPECT_EQ(r.Html.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.Html.find('\x07'), std::string::npos);
  EXPECT_NE(r.Html.find("sumiu.alg (não foi possível ler o arquivo)"), std::string::npos);
  EXPECT_NE(r.Html.find("linhas 1 a 17"), std::string::npos) << "the whole program is one shared run";
}

}  // namespace
