// The diagnosis library's own parts: the keyword table, the texts, reading the channel's lines,
// wrapping and the caret, the warnings before a run and the advice after a refused answer.
// The causes themselves are measured on the corpus (tests/diagnostics).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>
#include <sstream>

#include "diag/diag.h"
#include "diag/scan.h"
#include "diag/texts.h"
#include "diag/vocabulary.h"
#include "lexer/keywords.h"

namespace {

TEST(DiagScan, KeywordsFollowTheDialect) {
  struct Case {
    const char* word;
    bool full, lite;
  } cases[] = {{"ATE_QUE", true, true}, {"ATE", true, false}, {"PASSO", true, false}, {"ENQUANTO", true, true},
               {"SINAL", true, true},   {"LETRA", true, true}, {"FIM_SUB_ROTINA", false, false},
               {"ALGORITMOS", false, false}, {"XOR", true, true}, {"ABRA", true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(diag::IsKeyword(c.word, diag::Dialect::Full), c.full) << c.word;
    EXPECT_EQ(diag::IsKeyword(c.word, diag::Dialect::Lite), c.lite) << c.word;
  }
}

// The explanations read with the reserved words of each interpreter: every word that it
// reserves, and no word that the reduced one leaves free.
TEST(DiagScan, KeywordsAreTheInterpretersOwn) {
  auto reserved = [](const KeywordTable& t, std::string_view w) {
    for (int i = 0; i < t.Count; ++i)
      if (w == t.Entries[i].Word) return true;
    return false;
  };
  ASSERT_GT(kFullKeywords.Count, kLiteKeywords.Count);
  for (int i = 0; i < kFullKeywords.Count; ++i) {
    const std::string_view w = kFullKeywords.Entries[i].Word;
    EXPECT_TRUE(diag::IsKeyword(w, diag::Dialect::Full)) << w;
    EXPECT_EQ(diag::IsKeyword(w, diag::Dialect::Lite), reserved(kLiteKeywords, w)) << w;
  }
}

// The word lists come from the grammar (through the language's description) and the command list.
TEST(DiagVocabulary, WordListsFollowTheGrammarAndTheCommands) {
  for (const char* w : {"SINAL", "LETRA", "ABRA", "SENAO_SE", "INTEIRO"}) EXPECT_TRUE(diag::IsUnusedKeyword(w)) << w;
  for (const char* w : {"SE", "REAL", "DE", "PASSO", "XOR", "FOO"}) EXPECT_FALSE(diag::IsUnusedKeyword(w)) << w;
  for (const char* w : {"ALGORITMO", "FIM_DECLARE", "SENAO", "ENTAO", "ATE_QUE", "INTERROMPA"})
    EXPECT_TRUE(diag::BeginsLine(w)) << w;
  for (const char* w : {"DE", "NUMERICO", "NAO", "ATE", "PASSO", "SINAL"}) EXPECT_FALSE(diag::BeginsLine(w)) << w;
  for (const char* w : {"REPITA", "INTERROMPA", "FIM_SE", "SENAO", "LITERAL"}) EXPECT_TRUE(diag::EndsLine(w)) << w;
  for (const char* w : {"ATE_QUE", "FIM_ALGORITMO", "ESCREVA", "SE", "E"}) EXPECT_FALSE(diag::EndsLine(w)) << w;
  auto after_break = [](diag::Dialect d, std::string_view w) {
    const auto& words = diag::WordsAfterBreak(d);
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  for (const char* w : {"PARA", "FIM_PARA", "ENQUANTO", "FIM_ENQUANTO"}) {
    EXPECT_TRUE(after_break(diag::Dialect::Full, w)) << w;
    EXPECT_FALSE(after_break(diag::Dialect::Lite, w)) << w;
    EXPECT_TRUE(diag::MissingFromLite(w)) << w;
  }
  EXPECT_TRUE(after_break(diag::Dialect::Lite, "FIM_SE"));
  EXPECT_FALSE(after_break(diag::Dialect::Full, "ALGORITMO"));  // only at the start of the program
  EXPECT_FALSE(diag::MissingFromLite("REPITA"));
  // Every command's word and closers begin a line; the blocks are the commands that have closers.
  for (CommandKind k : {ckRead, ckWrite, ckFor, ckIf, ckRepeat, ckWhile, ckBreak}) {
    EXPECT_TRUE(diag::BeginsLine(CommandWord(k))) << CommandWord(k);
    EXPECT_TRUE(diag::IsCommandWord(CommandWord(k))) << CommandWord(k);
    EXPECT_EQ(diag::OpensBlock(CommandWord(k)), !CommandClosers(k).empty()) << CommandWord(k);
  }
  EXPECT_EQ(diag::CloserOf("REPITA"), "FIM_REPITA");
  EXPECT_EQ(diag::OpenerOf("ATE_QUE"), "REPITA");
  EXPECT_EQ(diag::OpenerOf("SENAO"), "SE");
  EXPECT_EQ(diag::CloserOf("DECLARE"), "FIM_DECLARE");
  EXPECT_EQ(diag::OpenerOf("FIM_ALGORITMO"), "");
  EXPECT_FALSE(diag::IsCommandWord("SENAO"));
}

TEST(DiagScan, LinesAndTokensAsTheInterpreterCountsThem) {
  // A break before blank lines is reported on the line before the next text; a literal may
  // span lines; an accented letter splits a word.
  diag::Source s = diag::Scan("ALGORITMO\r\nX <- \"a\nb\"\n\n\nMÉDIA\n", diag::Dialect::Full);
  ASSERT_EQ(s.lines.size(), 6u);
  std::vector<std::string> texts;
  for (const diag::Token& t : s.tokens) texts.push_back(t.kind == diag::Tk::Newline ? "NL" : t.text);
  std::vector<std::string> want = {"ALGORITMO", "NL", "X", "<-", "\"a\nb\"", "NL", "M", "É", "DIA", "NL", ""};
  EXPECT_EQ(texts, want);
  EXPECT_EQ(s.tokens[4].line, 2);
  EXPECT_EQ(s.tokens[4].end_line, 3);
  EXPECT_EQ(s.tokens[5].reported, 5);  // the break after line 3 counts lines 4 and 5 too
  EXPECT_TRUE(s.tokens[7].glued);
}

// A run stops at the scanner's limit; the reading goes on after the match that reached it, for
// what follows an earlier error: a literal to its closing quote, an unclosed quote alone.
TEST(DiagScan, ReadsOnPastTheScannersLimit) {
  const std::string head = "X <- \"" + std::string(200, 'a') + "\n" + std::string(100, 'b');
  diag::Source closed = diag::Scan(head + "\" + Y\nZ", diag::Dialect::Full);
  ASSERT_GE(closed.tokens.size(), 6u);
  EXPECT_EQ(closed.tokens[2].kind, diag::Tk::Str);
  EXPECT_TRUE(closed.tokens[2].overflow);
  EXPECT_EQ(closed.tokens[2].end_line, 2);
  EXPECT_EQ(closed.tokens[3].text, "+");
  EXPECT_EQ(closed.tokens[4].text, "Y");
  EXPECT_EQ(closed.tokens[4].col, 105);
  EXPECT_EQ(closed.tokens.back().kind, diag::Tk::End);

  diag::Source open = diag::Scan(head, diag::Dialect::Full);
  ASSERT_GE(open.tokens.size(), 4u);
  EXPECT_EQ(open.tokens[2].kind, diag::Tk::Bad);
  EXPECT_TRUE(open.tokens[2].unclosed_quote && open.tokens[2].overflow);
  EXPECT_EQ(open.tokens[3].text, std::string(200, 'a'));
  EXPECT_EQ(open.tokens[3].line, 1);
  EXPECT_EQ(open.tokens[3].col, 7);

  diag::Source comment = diag::Scan("ALGORITMO\n  { sem fim\nX", diag::Dialect::Full);
  EXPECT_TRUE(comment.comment_open);
  EXPECT_EQ(comment.comment_line, 2);
  EXPECT_EQ(comment.comment_col, 3);
  diag::Source nul = diag::Scan(std::string("A\nB \0 C\n", 9), diag::Dialect::Full);
  EXPECT_EQ(nul.nul_line, 2);
  EXPECT_EQ(nul.nul_col, 3);
}

TEST(DiagTexts, EveryCauseTheCodeNamesHasARow) {
  std::string code;
  for (const auto& file : std::filesystem::directory_iterator(ALG_DIAG_SOURCES)) {
    if (file.path().extension() != ".cpp") continue;
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    code += text.str();
  }
  ASSERT_FALSE(code.empty());
  // Every At("code", ...), Make("code", ...) and FindText("code") of the sources.
  std::set<std::string> seen;
  for (std::string_view call : {"At(\"", "Make(\"", "FindText(\""}) {
    for (std::size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
      std::size_t begin = at + call.size(), end = begin;
      while (end < code.size() && ((code[end] >= 'a' && code[end] <= 'z') || code[end] == '_')) ++end;
      if (end > begin && end < code.size() && code[end] == '"') seen.insert(code.substr(begin, end - begin));
    }
  }
  EXPECT_GT(seen.size(), 50u);
  for (const std::string& c : seen) {
    const diag::TextRow* row = diag::FindText(c);
    ASSERT_NE(row, nullptr) << c << " has no row in data/diagnosticos.tsv";
    EXPECT_FALSE(row->causa.empty()) << c;
  }
  std::set<std::string> codes;
  for (const diag::TextRow& r : diag::AllTexts()) EXPECT_TRUE(codes.insert(r.codigo).second) << "twice: " << r.codigo;
}

TEST(DiagEvent, ReadsTheChannelLines) {
  std::string channel =
      "{\"evento\":\"inicio\",\"versao\":1,\"programa\":\"algexec\"}\n"
      "{\"evento\":\"fase\",\"fase\":\"execucao\"}\n"
      "{\"evento\":\"erro_execucao\",\"numero\":200,\"codigo\":\"200\",\"linha\":12,\"comando\":\"M <- S / N\","
      "\"variaveis\":[{\"nome\":\"S\",\"tipo\":\"numerico\",\"valor\":\"10\"},{\"nome\":\"T\",\"tipo\":\"literal\","
      "\"valor\":\"a\\\"b\\u00e9\"}]}\n"
      "{\"evento\":\"fim\",\"status\":200}\n";
  diag::Event e = diag::FirstError(channel);
  EXPECT_EQ(e.evento, "erro_execucao");
  EXPECT_EQ(e.numero, 200);
  EXPECT_EQ(e.linha, 12);
  EXPECT_EQ(e.comando, "M <- S / N");
  ASSERT_EQ(e.variaveis.size(), 2u);
  EXPECT_EQ(e.variaveis[1].valor, "a\"b\xC3\xA9");

  // One line, without its end, as the page gives it.
  diag::Event r = diag::FirstError("{\"evento\":\"erro_leitura\",\"codigo\":\"erro_de_sintaxe\",\"linha\":3,\"token\":\"\"}");
  EXPECT_EQ(r.evento, "erro_leitura");
  EXPECT_EQ(r.linha, 3);
  EXPECT_TRUE(r.tem_token);
  EXPECT_TRUE(r.token.empty());
  r = diag::FirstError("{\"evento\":\"erro_leitura\",\"linha\":3}");
  EXPECT_EQ(r.evento, "erro_leitura");
  EXPECT_FALSE(r.tem_token);
  for (const char* bad : {"", "{", "{}", "[1]", "{\"evento\":", "{\"evento\":\"x\""}) EXPECT_TRUE(diag::FirstError(bad).evento.empty()) << bad;
  EXPECT_TRUE(diag::FirstError("nada\n{\"evento\":\"fim\"}\n").evento.empty());
}

TEST(DiagRender, WrapsWithoutBreakingWordsAndPutsTheCaretUnderTheColumn) {
  const std::string text = "a condição do SE precisa ser uma comparação ou um valor lógico, e X (NUMERICO) não é.";
  for (std::size_t width : {30u, 45u, 80u}) {
    std::vector<std::string> lines = diag::Wrap(text, width, 2);
    std::string joined;
    for (const std::string& l : lines) {
      std::size_t chars = 0;
      for (char c : l) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      EXPECT_LE(chars, width) << l;
      if (!joined.empty()) joined += ' ';
      joined.append(l, l.find_first_not_of(' '));
    }
    EXPECT_EQ(joined, text) << width;
  }
  diag::Diagnosis d;
  d.found = true;
  d.line = 7;
  d.column = 6;
  d.source_line = "\tSE é > 0";
  d.cause = "causa.";
  std::vector<std::string> out = diag::Render(d, 80);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "alg: linha 7: causa.");
  EXPECT_EQ(out[1], "  7 | \tSE é > 0");
  EXPECT_EQ(out[2], "    | \t    ^");
}

TEST(DiagWarnings, CutLinesAndLiteralSizes) {
  auto program = [](const std::string& body) { return "ALGORITMO\n" + body + "\nFIM_ALGORITMO.\n"; };
  struct Case {
    std::string body;
    std::size_t warnings;
    long column;
  } cases[] = {{"X <- 1" + std::string(249, ' '), 0, 0},
               {"X <- 1" + std::string(250, ' '), 1, 256},
               {"ESCREVA \"" + std::string(300, 'a') + "\"", 1, 256},
               {"DECLARE\nT LITERAL[255]\nFIM_DECLARE", 0, 0},
               {"DECLARE\nT LITERAL[256]\nFIM_DECLARE", 1, 11},
               {"DECLARE\nT LITERAL [ 999 ]\nFIM_DECLARE", 1, 13}};
  for (const Case& c : cases) {
    std::vector<diag::Diagnosis> w = diag::Warnings(program(c.body));
    ASSERT_EQ(w.size(), c.warnings) << c.body.substr(0, 40);
    if (c.warnings > 0) {
      EXPECT_EQ(w[0].column, c.column) << c.body.substr(0, 40);
      EXPECT_NE(w[0].cause.find("255"), std::string::npos);
    }
  }
}

TEST(DiagAnswer, TheRuleForWhatWasTyped) {
  struct Case {
    const char* typed;
    bool logical;
    const char* says;
  } cases[] = {{"6,5", false, "use ponto, 6.5"},       {"6 8", false, "um número por linha"},
               {"", false, "linha vazia"},           {"seis", false, "não é um número"},
               {"12 ", false, "um número por linha"}, {"1", true, "S (sim) ou N (não)"}};
  for (const Case& c : cases) {
    std::string advice = diag::AnswerAdvice(c.typed, c.logical);
    EXPECT_NE(advice.find(c.says), std::string::npos) << c.typed << ": " << advice;
  }
}

TEST(DiagDiagnose, AColumnInTheEventChoosesTheToken) {
  // Two = on the line: with the column, the second one; the cause is the doubled sign.
  const std::string src = "ALGORITMO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nSE X == 1 ENTAO\nFIM_SE\nFIM_ALGORITMO.\n";
  diag::Event e;
  e.evento = "erro_leitura";
  e.codigo = "erro_de_sintaxe";
  e.linha = 5;
  e.coluna = 7;
  e.tem_token = true;
  e.token = "=";
  diag::Diagnosis d = diag::Diagnose(src, diag::Dialect::Full, e);
  EXPECT_TRUE(d.found);
  EXPECT_EQ(d.code, "igual_duplo");
  EXPECT_EQ(d.fixed_line, "SE X = 1 ENTAO");
  // An event the library does not know gives no cause and no text.
  e.evento = "passo";
  d = diag::Diagnose(src, diag::Dialect::Full, e);
  EXPECT_FALSE(d.found);
  EXPECT_TRUE(d.cause.empty());
}

}  // namespace
