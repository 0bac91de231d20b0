// The grading side of alg corrige: matching rules, marks, natural order, case settings, the CSV
// cells, the report reader of --juntar and the students' names of the feedback files.
#include "teach/feedback.h"
#include "teach/grading.h"
#include "teach/teach_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using teach::Matching;
using teach::RuleKind;

Matching Rule(const char* text) {
  Matching m;
  EXPECT_TRUE(teach::ParseRule(text, m)) << text;
  return m;
}

TEST(Grading, RulesGiveTheirCredit) {
  struct Row {
    const char* rule;
    bool partial;
    std::vector<std::string> accepted;  // cp850, marks as "?\b"
    std::string got;
    double credit;
  } rows[] = {
      {"exata", false, {"?\bSoma: 5\n"}, "?\bSoma: 5\n", 1},
      {"exata", false, {"?\bSoma: 5\n"}, "?\bSoma: 5 \n", 0},
      {"exata", false, {"Soma: 5\n"}, "?\b?\bSoma: 5\n", 1},      // no mark written: marks do not count
      {"exata", false, {"?\bSoma: 5\n"}, "?\b?\bSoma: 5\n", 0},   // one written: all count
      {"exata", false, {"x\n", "Soma: 5\n"}, "Soma: 5\n", 1},     // a second accepted output
      {"flexivel", false, {"?\bMaior de idade\n"}, "maior de idade  \n\n", 1},
      {"flexivel", false, {"\x90le\n"}, "\x82le\n", 1},             // "Éle" and "éle" in cp850
      {"numeros 0,01", false, {"Média: 5.33\n"}, "Média: 5.3333\n", 1},
      {"numeros 0,01", false, {"Média: 5.33\n"}, "Média: 5.3\n", 0},
      {"numeros", false, {"x=7,5 e -2\n"}, "x=7.50 e -2.0\n", 1},
      {"numeros", false, {"3-2\n"}, "3-2\n", 1},
      {"numeros", false, {"Total: 10\n"}, "Soma: 10\n", 0},
      {"palavras", false, {"a b\nc\n"}, "a  b c", 1},
      {"palavras", true, {"a b c d\n"}, "a b x d\n", 0.75},
      {"palavras", true, {"a b\n"}, "a b c d\n", 0.5},               // over the larger count
      {"palavras", false, {"a b c d\n"}, "a b x d\n", 0},
      {"regex", false, {"M\x82" "dia: 7[.,]5\\n\n"}, "?\bM\x82" "dia: 7,5\n", 1},
      {"regex", false, {"[0-9]+\n"}, "12a", 0},
      {"regex", false, {"(\n"}, "x", 0},                              // an invalid expression fails, saying so
      // The file's last line end matches the output's last one: a file written line for line.
      {"regex", false, {"Soma: [0-9]+\nMaior: [0-9]+\n"}, "Soma: 5\nMaior: 3\n", 1},
      {"regex", false, {"Soma: [0-9]+\nMaior: [0-9]+\n"}, "Soma: 5\nMaior: 3", 1},
      {"regex", false, {"Soma: [0-9]+\nMaior: [0-9]+\n"}, "Soma: 5\nMaior: 3\n\n", 0},
      {"regex", false, {"a|b\n"}, "b\n", 1},                           // the line end is outside the choice
      {"regex", false, {"a|b\n"}, "a\nb\n", 0},
      {"regex", false, {"[0-9]+"}, "12\n", 0},                         // no line end in the file: none in the output
  };
  for (const auto& r : rows) {
    teach::Verdict v = teach::Compare(Rule(r.rule), r.partial, r.accepted, r.got);
    EXPECT_DOUBLE_EQ(v.Credit, r.credit) << r.rule << " on " << r.got;
    EXPECT_EQ(v.Diff.empty(), r.credit == 1) << r.rule << " on " << r.got << ": " << v.Diff;
  }
  EXPECT_NE(teach::Compare(Rule("regex"), false, {"(\n"}, "x").Diff.find("inválida"), std::string::npos);
}

TEST(Grading, WrittenMarksAreOneMark) {
  for (const char* written : {"«?»x", "?␈x", "?\bx"}) EXPECT_EQ(teach::ExpectedFromFile(written), "?\bx") << written;
  EXPECT_EQ(teach::ExpectedFromFile("Olá\r\n"), "Ol\xA0\n");
  EXPECT_EQ(teach::SaidaFile("?\b?\bSoma\n"), "«?»«?»Soma\n");
  EXPECT_EQ(teach::ShowLine("?\ba\x1b[2J\tb"), "«?»a\\x1b[2J\\x09b");
}

TEST(Grading, NaturalOrder) {
  const char* in_order[] = {"", "a", "n0", "n1", "n2", "n3", "n10", "n010x", "n11", "na", "o"};
  for (std::size_t i = 0; i + 1 < std::size(in_order); ++i) {
    EXPECT_TRUE(teach::NaturalLess(in_order[i], in_order[i + 1])) << in_order[i] << " < " << in_order[i + 1];
    EXPECT_FALSE(teach::NaturalLess(in_order[i + 1], in_order[i])) << in_order[i + 1] << " < " << in_order[i];
  }
  EXPECT_FALSE(teach::NaturalLess("n2", "n2"));
}

TEST(Grading, CaseSettings) {
  teach::CaseSettings s;
  std::string why;
  ASSERT_TRUE(teach::ParseCaseSettings("# x\n\npeso: 2,5\nregra: numeros 0,1\nparcial: sim\ntempo: 0,5\nmensagem: Olá: sim\n",
                                       "c.caso", s, why))
      << why;
  EXPECT_DOUBLE_EQ(s.Weight, 2.5);
  EXPECT_EQ(s.Rule.Kind, RuleKind::rkNumbers);
  EXPECT_DOUBLE_EQ(s.Rule.Tolerance, 0.1);
  EXPECT_TRUE(s.Partial && s.HasRule);
  EXPECT_DOUBLE_EQ(s.Seconds, 0.5);
  EXPECT_EQ(s.Message, "Olá: sim");
  EXPECT_FALSE(s.Hidden);
  for (const char* yes : {"oculto: sim\n", "oculto:sim\npeso: 2\n"}) {
    teach::CaseSettings h;
    ASSERT_TRUE(teach::ParseCaseSettings(yes, "c.caso", h, why)) << why;
    EXPECT_TRUE(h.Hidden) << yes;
  }
  teach::CaseSettings shown;
  ASSERT_TRUE(teach::ParseCaseSettings("oculto: nao\n", "c.caso", shown, why)) << why;
  EXPECT_FALSE(shown.Hidden);
  struct Bad {
    const char* text;
    const char* why;
  } bad[] = {{"peso 2\n", "c.caso, linha 1: falta o \":\""},
             {"\npeso: -1\n", "c.caso, linha 2: peso inválido"},
             {"regra: igual\n", "regra desconhecida: igual"},
             {"tempo: 0\n", "tempo inválido"},
             {"parcial: talvez\n", "parcial é sim ou nao"},
             {"oculto: 1\n", "c.caso, linha 1: oculto é sim ou nao: 1"},
             {"nota: 3\n", "chave desconhecida: nota"}};
  for (const auto& b : bad) {
    teach::CaseSettings t;
    EXPECT_FALSE(teach::ParseCaseSettings(b.text, "c.caso", t, why)) << b.text;
    EXPECT_NE(why.find(b.why), std::string::npos) << why;
  }
}

TEST(Grading, LongLinesAreCutAroundTheDifference) {
  std::string e(40000, 'a'), g = e;
  g[30000] = 'b';
  std::string d = teach::LineDiff(e + "\n", g + "\n", e + "\n", g + "\n");
  EXPECT_LT(d.size(), 400u) << d;
  EXPECT_NE(d.find("(linha de 40000 caracteres)"), std::string::npos) << d;
  // The caret stands under the b.
  std::size_t got = d.find("obtido:");
  std::size_t b = d.find("ab", got) + 1, caret = d.find('^');
  ASSERT_NE(caret, std::string::npos);
  std::size_t line_start = d.rfind('\n', got) + 1, caret_start = d.rfind('\n', caret) + 1;
  // Columns in characters: "…" is one character of three bytes.
  EXPECT_EQ(caret - caret_start, b - line_start - 2) << d;
}

TEST(Grading, CsvCellsAreTextAndReadBack) {
  for (const char* text : {"=HYPERLINK(\"x\")", "+1", "-2", "@SUM(A1)", "\t=1+1", "\r=1+1", "'x", "a,b",
                           "linha 1\nlinha 2", "\\n", "\"aspas\"", ""}) {
    std::string cell = teach::CsvCell(text);
    EXPECT_EQ(cell.find('\n'), std::string::npos) << cell;
    std::size_t at = cell[0] == '"' ? 1 : 0;
    EXPECT_TRUE(cell.size() <= at || std::string("=+-@\t\r").find(cell[at]) == std::string::npos) << cell;
    std::size_t pos = 0;
    auto fields = teach::CsvRecord(cell + "\n", pos);
    ASSERT_EQ(fields.size(), 1u) << cell;
    EXPECT_EQ(teach::CsvCellValue(fields[0]), text) << cell;
  }
}

TEST(Grading, ReportReadBack) {
  teach::ReportPart part;
  part.Part = 2, part.Parts = 3, part.MaxGrade = 100, part.Exercise = "media", part.Options = "--flexivel";
  part.CasesHash = "0123456789abcdef";
  part.Runs.push_back({"=a.alg", "n1", "ok", "", "", 1, 2, ""});
  part.Runs.push_back({"=a.alg", "n2", "saída diferente", "linha 1:\n  esperado: \"x\\y\"", "", 0.5, 1, "-dica"});
  std::string csv = teach::CsvReport(part, {{"=a.alg", 83.33}});
  teach::ReportPart back;
  std::string why;
  ASSERT_TRUE(teach::ParseReport(csv, back, why)) << why;
  EXPECT_EQ(teach::CsvReport(back, {{"=a.alg", 83.33}}), csv);
  ASSERT_EQ(back.Runs.size(), 2u);
  EXPECT_EQ(back.Runs[1].Detail, part.Runs[1].Detail);
  EXPECT_EQ(back.Runs[1].Message, "-dica");
  EXPECT_EQ(back.Part, 2);
  EXPECT_EQ(back.Parts, 3);
  EXPECT_EQ(back.CasesHash, "0123456789abcdef");
  EXPECT_FALSE(back.Partial);
  // A partial report says so on every record, and reads back as partial.
  teach::ReportPart cut = part;
  cut.Partial = true;
  std::string cut_csv = teach::CsvReport(cut, {{"=a.alg", 83.33}});
  EXPECT_NE(cut_csv.find(",parcial,hash_casos\n"), std::string::npos) << cut_csv;
  EXPECT_NE(cut_csv.find(",2/3,sim,0123456789abcdef\n"), std::string::npos) << cut_csv;
  ASSERT_TRUE(teach::ParseReport(cut_csv, back, why)) << why;
  EXPECT_TRUE(back.Partial);

  // A part without programs says which part it is.
  teach::ReportPart empty = part;
  empty.Runs.clear();
  ASSERT_TRUE(teach::ParseReport(teach::CsvReport(empty, {}), back, why)) << why;
  EXPECT_TRUE(back.Runs.empty());
  EXPECT_EQ(back.Part, 2);

  std::string header = csv.substr(0, csv.find('\n') + 1);
  std::string good = csv.substr(header.size(), csv.find('\n', header.size()) + 1 - header.size());
  struct Bad {
    std::string bytes;
    const char* why;
  } bad[] = {{"", "não é um relatório"},
             {"programa,caso,resultado,detalhe\n", "não é um relatório"},
             {header, "nenhum registro"},
             {header + "a,b\n", "linha 2: registro com 2 campos"},
             // a report of the earlier format, without the columns parcial and hash_casos
             {header + "x,y,ok,1,1,10,,,100,media,,1/3\n", "linha 2: registro com 12 campos"},
             {header + good + "x,y,ok,1,1,10,,,100,media,--flexivel,3/3,nao,0123456789abcdef\n",
              "linha 3: registro de outra correção"},
             {header + good + "x,y,ok,1,1,10,,,100,media,--flexivel,2/3,nao,fedcba9876543210\n",
              "linha 3: registro de outra correção"},
             {header + good + "x,y,ok,1,1,10,,,100,media,--flexivel,2/3,sim,0123456789abcdef\n",
              "linha 3: registro de outra correção"},
             {header + "x,y,ok,1,1,10,,,100,media,,1/3,talvez,h\n", "o campo parcial não é sim nem nao"},
             {header + "x,y,ok,1,1,10,,,100,media,,4/3,nao,h\n", "parte inválida"},
             {header + "x,y,ok,2,1,10,,,100,media,,1/3,nao,h\n", "números inválidos"},
             {header + "x,y,ok,1,1,10,,,0,media,,1/3,nao,h\n", "nota máxima inválida"},
             {header + "\"x,y\n", "registro com 1 campos"}};
  for (const auto& b : bad) {
    EXPECT_FALSE(teach::ParseReport(b.bytes, back, why)) << b.bytes;
    EXPECT_NE(why.find(b.why), std::string::npos) << why;
  }
}

}  // namespace

// A student's name: the file name, the folder where file names repeat, the path where both do.
TEST(Grading, StudentNames) {
  struct Row {
    std::vector<std::string> programs, names;
  } rows[] = {
      {{"alunos/ana.alg", "alunos/bia.alg"}, {"ana", "bia"}},
      {{"turma/ana/ex.alg", "turma/bia/ex.alg", "carla.alg"}, {"ana", "bia", "carla"}},
      {{"a/x/ex.alg", "b/x/ex.alg"}, {"a_x_ex", "b_x_ex"}},
      {{"ex.alg", "d/ex.alg"}, {"ex", "d"}},
      {{"ana.alg", "ana.ALG"}, {"ana", "ana-2"}},
  };
  for (const auto& r : rows) EXPECT_EQ(teach::StudentNames(r.programs), r.names) << r.programs[0];
}
