// The companion's pieces: the message table, the reading of an interpreter run and its
// explanation, the trap hints, and the temporary code page 850 copy of a UTF-8 source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "common/explain.h"
#include "common/messages.h"
#include "common/source_copy.h"

namespace {

// Puts a newline after each line, so a test can match a whole line including its end, and a
// verdict without lines gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// The explanation of a run from the lines its event channel carried.
alg::Verdict ExplainEvents(const std::string& events, int status, int signal = 0, bool lite = false,
                           const std::string& source = "") {
  // Builds the facts by hand, with no interpreter and no screen text: the verdict must come from
  // the event lines, the process's status and signal, and the source if one is given. The defaults
  // mean not killed, full interpreter and source not at hand.
  alg::RunFacts f;
  f.events = events;
  f.status = status;
  f.signal = signal;
  f.lite = lite;
  f.source_name = "p.alg";
  f.source_utf8 = source;
  return alg::Explain(f, alg::MessageTable::Builtin());
}

// The channel prefixes are nested: kReading contains kStart and kRunning contains kReading. A test
// picks the phase a run reached by picking a prefix, then appends reports, kDump and End in the
// order the interpreter would write them.
const std::string kStart = "{\"evento\":\"inicio\",\"versao\":1,\"programa\":\"algexec\"}\n";
const std::string kReading = kStart + "{\"evento\":\"fase\",\"fase\":\"leitura\",\"arquivo\":\"p.alg\",\"saida\":33}\n";
const std::string kRunning = kReading + "{\"evento\":\"fase\",\"fase\":\"execucao\",\"variaveis\":[],\"saida\":47}\n";
const std::string kDump = "{\"evento\":\"fase\",\"fase\":\"dump\",\"saida\":60}\n";
std::string End(int status) { return "{\"evento\":\"fim\",\"status\":" + std::to_string(status) + ",\"saida\":90}\n"; }
// The error number goes in twice, as the JSON number "numero" and as the string "codigo". The
// message table is keyed by strings, as in Find("execucao", "200").
std::string Report(int number) {
  return "{\"evento\":\"erro_execucao\",\"numero\":" + std::to_string(number) + ",\"codigo\":\"" +
         std::to_string(number) + "\",\"saida\":60}\n";
}
// A null token leaves the field out, while "" writes an empty token, which stands for the end of
// the file; the explanation treats the two differently. The texts go in without JSON escaping, so
// code, message and token must hold no quotes or backslashes.
std::string ReadingError(const std::string& code, const std::string& message, int line, const char* token) {
  std::string e = "{\"evento\":\"erro_leitura\",\"codigo\":\"" + code + "\",\"mensagem\":\"" + message +
                  "\",\"linha\":" + std::to_string(line);
  if (token != nullptr) e += ",\"token\":\"" + std::string(token) + "\"";
  return e + "}\n";
}

const std::string kPrompt = "Arquivo a ser aberto: ?\b";

}  // namespace

// The header puts acao first, has no significado column and ends in CRLF. The lookup still works
// by column name, and the absent column reads as empty. The second row stops after tipo, so its
// codigo is empty too, and the row is kept.
TEST(MessageTable, ColumnsAreFoundByTheHeader) {
  auto t = alg::MessageTable::Parse("acao\ttipo\tcodigo\ttexto\r\nfaça\texecucao\t200\tRuntime error 200\nx\tsintaxe\n");
  ASSERT_EQ(t.Rows().size(), 2u);
  const alg::Message* m = t.Find("execucao", "200");
  // Asserted rather than expected, because the next checks read through the pointer.
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->acao, "faça");
  EXPECT_EQ(m->significado, "");
  EXPECT_EQ(t.Rows()[1].codigo, "");
}

// Runtime errors are looked up by their number as text, the other kinds by the message itself. A
// row missing from the built-in table would leave that report without its explanation.
TEST(MessageTable, BuiltinTableCoversEveryReportKind) {
  const auto& t = alg::MessageTable::Builtin();
  for (const char* code : {"2", "3", "5", "100", "101", "200", "203", "205"})
    EXPECT_NE(t.Find("execucao", code), nullptr) << code;
  for (const char* text : {"erro de sintaxe", "Identificador desconhecido", "Tipos incompatíveis",
                           "A expressão precisa ser do tipo lógico", "yyparse stack overflow"})
    EXPECT_NE(t.FindByText("sintaxe", text), nullptr) << text;
  for (const char* text : {"yytext overflow", "input buffer overflow", "too many rules", "match stack overflow"})
    EXPECT_NE(t.FindByText("lexlib", text), nullptr) << text;
  EXPECT_NE(t.FindByText("interno", "Erro interno no procedimento AddVar"), nullptr);
}

// A row matches when its text begins the message. "A expressão precisa ser" begins with both rows'
// texts, and the longer one wins although it comes second, so taking the first match would fail
// here. The kind also has to agree: the same message under "lexlib" finds nothing.
TEST(MessageTable, LongestMatchingTextWins) {
  auto t = alg::MessageTable::Parse("tipo\tcodigo\ttexto\nsintaxe\ta\tA expressão\nsintaxe\tb\tA expressão precisa\n");
  EXPECT_EQ(t.FindByText("sintaxe", "A expressão precisa ser")->codigo, "b");
  EXPECT_EQ(t.FindByText("sintaxe", "A expressão x")->codigo, "a");
  EXPECT_EQ(t.FindByText("lexlib", "A expressão x"), nullptr);
}

// The wanted status is 0 for a program that ran, 1 when no program was run because the source was
// rejected or never read, 2 when the run ended in an error or left no events, and 128 plus the
// signal for a killed process.
TEST(Explain, ExitStatusFollowsThePhase) {
  struct Case {
    const char* name;
    std::string events;
    // These are the status and signal of the process itself, in the order the cases list them. The
    // status inside the "fim" event is separate, and the case without a report on the channel has
    // only this one to go by.
    int status, signal, want;
    const char* says;  // a piece of the explanation, or "" for none at all
  };
  // A rejected source still ends with process status 0, so the wanted 1 has to come from this
  // event, or from the lack of an "execucao" phase when no reading error was written.
  const std::string syntax = ReadingError("erro_de_sintaxe", "erro de sintaxe", 2, "X");
  // The same number means different things by phase. Error 5 straight after kStart says the source
  // could not be opened, but after kDump it says PROG.DMP could not be written. Error 203 after
  // kReading happened while reading, and 200 after kRunning while executing. A failed dump write
  // also outranks an earlier syntax error: that case wants 2, not 1.
  const Case cases[] = {
      {"ran", kRunning + kDump + End(0), 0, 0, 0, ""},
      {"ran, lite", kRunning + kDump + End(0), 0, 0, 0, ""},
      {"rejected", kReading + syntax + kDump + End(0), 0, 0, 1, "erro na linha 2"},
      // Whatever the screen shows, the channel says the program ran: a run that printed the
      // reading phase's lines, or one whose screen had a line between the phase lines (as
      // text typed ahead on a terminal can put there), is a run.
      {"program writes the phase lines", kRunning + kDump + End(0), 0, 0, 0, ""},
      {"rejected, no report line", kReading + kDump + End(0), 0, 0, 1, "o programa não foi executado"},
      {"no name read", kStart + Report(100) + End(100), 100, 0, 2, "a entrada acabou no pedido do nome do arquivo"},
      {"no name read, channel", kStart + End(0), 0, 0, 1, "sem ler um programa"},
      {"nothing on the channel", "", 0, 0, 2, "canal de eventos ficou vazio"},
      {"not found", kStart + Report(2) + End(2), 2, 0, 2, "\"p.alg\" não pôde ser aberto"},
      {"access denied", kStart + Report(5) + End(5), 5, 0, 2, "não pôde ser aberto"},
      {"dump not written", kRunning + kDump + Report(5) + End(5), 5, 0, 2, "PROG.DMP não pôde ser escrito"},
      {"dump write fails", kReading + syntax + kDump + Report(101) + End(101), 101, 0, 2,
       "PROG.DMP não pôde ser escrito"},
      {"division by zero", kRunning + Report(200) + End(200), 200, 0, 2, "durante a execução (Runtime error 200)"},
      {"heap while reading", kReading + Report(203) + End(203), 203, 0, 2, "durante a leitura"},
      {"scanner limit",
       kReading + "{\"evento\":\"erro_limite\",\"codigo\":\"yytext_overflow\",\"mensagem\":\"yytext overflow\",\"linha\":3}\n" + End(1),
       1, 0, 2, "(yytext overflow)"},
      {"internal error",
       kReading +
           "{\"evento\":\"erro_interno\",\"codigo\":\"erro_interno_addvar\",\"mensagem\":\"Erro interno no procedimento AddVar\"}\n" +
           End(255),
       255, 0, 2, "Erro interno no procedimento AddVar"},
      {"no report on the channel", kRunning, 101, 0, 2, "código 101: "},
      {"killed", kRunning, 0, 15, 128 + 15, "sinal 15"},
  };
  for (const auto& c : cases) {
    alg::Verdict v = ExplainEvents(c.events, c.status, c.signal);
    EXPECT_EQ(v.exit_status, c.want) << c.name;
    std::string text = Joined(v.lines);
    // The empty case needs its own check: find("") succeeds on any text, so the search below would
    // pass whatever was printed.
    if (*c.says == '\0') EXPECT_EQ(text, "") << c.name;
    else EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ":\n" << text;
  }
}

// The faulty line is the fifth, the one number given in the event. With the source at hand the
// explanation quotes that line and offers a corrected one; without it, it falls back to the
// table's meaning for the code.
TEST(Explain, RejectedSourceQuotesItsLineAndTheMeaning) {
  std::string src = "ALGORITMO T\nDECLARE\nX NUMERICO\nFIM_DECLARE\nSE X + 1 > 5 ENTAO\r\n";
  const std::string events =
      kReading + ReadingError("tipos_incompativeis", "Tipos incompatíveis", 5, "ENTAO") + kDump + End(0);
  std::string text = Joined(ExplainEvents(events, 0, 0, false, src).lines);
  // The source line ends in CRLF, and the newline expected right after ENTAO means the carriage
  // return must not reach the quoted line.
  EXPECT_NE(text.find("  5 | SE X + 1 > 5 ENTAO\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SE (X + 1) > 5 ENTAO"), std::string::npos) << text;
  // Without the source at hand: the report's line and the table's meaning.
  text = Joined(ExplainEvents(events, 0).lines);
  // The meaning is taken from the built-in table, so rewording the table does not break this test.
  const alg::Message* m = alg::MessageTable::Builtin().Find("sintaxe", "tipos_incompativeis");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(text.find("alg: erro na linha 5: " + m->significado), std::string::npos) << text;
}

// A code without a row falls back to the event's own message, closed with a full stop. The empty
// token is what makes the explanation speak of the end of the file.
TEST(Explain, UnknownMessageIsShownAndEarlyEndIsNamed) {
  alg::Verdict v = ExplainEvents(kReading + ReadingError("desconhecido", "Variável nova", 9, "") + kDump + End(0), 0);
  std::string text = Joined(v.lines);
  EXPECT_NE(text.find("alg: erro na linha 9: Variável nova."), std::string::npos) << text;
  EXPECT_NE(text.find("no fim do arquivo"), std::string::npos) << text;
}

// An unclosed comment produces two reading errors, the scanner's and then a syntax error at the
// end of the file. The first one has to lead the explanation, and its row is under "leitura", not
// "sintaxe".
TEST(Explain, UnterminatedCommentIsTheScannersReport) {
  alg::Verdict v = ExplainEvents(
      kReading +
          ReadingError("comentario_nao_terminado", "fim-de-arquivo inesperado dentro de um comentário na linha 3", 3, nullptr) +
          ReadingError("erro_de_sintaxe", "erro de sintaxe", 3, "") + kDump + End(0),
      0);
  const alg::Message* m = alg::MessageTable::Builtin().Find("leitura", "comentario_nao_terminado");
  ASSERT_NE(m, nullptr);
  std::string text = Joined(v.lines);
  EXPECT_EQ(v.exit_status, 1);
  // Position 0 means the comment's meaning opens the text; finding it further down, after the
  // syntax error, would not do.
  EXPECT_EQ(text.find("alg: " + m->significado), 0u) << text;
  EXPECT_NE(text.find("alg: erro na linha 3"), std::string::npos) << text;
}

// The loop feeds 20000 lines of 18 bytes, 360000 in all, far over the 80000 that head and tail may
// hold together. The middle is dropped, but the last 32 bytes, exactly the runtime error line,
// must survive. The verdict is then built from events alone, so the cut cannot affect it.
TEST(Explain, LongRunKeepsTheEndOfTheOutput) {
  alg::Transcript t;
  t.Feed("Arquivo a ser aberto: ?\bLendo...\nExecutando...\n");
  for (int i = 0; i < 20000; ++i) t.Feed("linha do programa\n");
  t.Feed("Runtime error 205 at 0x00000000\n");
  EXPECT_TRUE(t.Cut());
  EXPECT_LE(t.Head().size() + t.Tail().size(), 80000u);
  EXPECT_EQ(t.Tail().substr(t.Tail().size() - 32), "Runtime error 205 at 0x00000000\n");
  alg::Verdict v = ExplainEvents(kRunning + Report(205) + End(205), 205);
  EXPECT_EQ(v.exit_status, 2);
  EXPECT_NE(Joined(v.lines).find("durante a execução (Runtime error 205)"), std::string::npos);
}

// Traps sit beside lines that resemble them: "SE X <-1" is a comparison with minus one while "X <-
// A + 1" is an assignment, and "" alone is not an empty text while a doubled quote inside a
// literal is fine. Accents and loop words within literals or comments give no hint, and ENQUANTO
// gives one only for the reduced interpreter.
TEST(TrapHints, KnownTrapsAndTheirLookalikes) {
  struct Case {
    const char* line;
    bool lite;
    const char* hint;  // a piece of the one hint expected, or nullptr for none
  };
  const Case cases[] = {
      {"SE A + 1 > 5 ENTAO", false, "(A + 1) > 5"},
      {"SE A > 0 E B > 0 ENTAO", false, "(A > 0) E (B > 0)"},
      {"SE (A + 1) > 5 ENTAO", false, nullptr},
      {"X <- A + 1", false, nullptr},
      {"SE X <-1 ENTAO", false, "X < -1"},
      {"N <- \"\"", false, "não é um texto vazio"},
      {"N <- \"a\"\"b\"", false, nullptr},
      {"ESCREVA \"preço\" (* ação *)", false, nullptr},
      {"PREÇO <- 3", false, "acentuadas"},
      {"ENQUANTO X ", true, "algexec-lite não tem"},
      {"ENQUANTO X ", false, nullptr},
      {"ESCREVA \"PARA\"", true, nullptr},
  };
  for (const auto& c : cases) {
    auto hints = alg::TrapHints(c.line, c.lite);
    if (c.hint == nullptr) {
      EXPECT_TRUE(hints.empty()) << c.line << ": " << Joined(hints);
    } else {
      // Exactly one hint is required, so a line that sets off a second rule fails as well.
      ASSERT_EQ(hints.size(), 1u) << c.line << ": " << Joined(hints);
      EXPECT_NE(hints[0].find(c.hint), std::string::npos) << c.line << ": " << hints[0];
    }
  }
}

// A "?" followed by a backspace ends a piece just as a line break does. The "?" stays, the
// backspace and CRLF go, and the last piece is kept without any terminator.
TEST(SplitScreenLines, PromptsEndAPiece) {
  EXPECT_EQ(alg::SplitScreenLines("Arquivo a ser aberto: ?\bLendo...\r\n?\bx"),
            (std::vector<std::string>{"Arquivo a ser aberto: ?", "Lendo...", "?", "x"}));
}

// Each test gets its own new directory under /tmp, removed with its contents afterwards, so files
// from one test cannot be seen by another.
class SourceCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/alg-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    // Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
    // statement, so the file is complete before its path is returned; writing the same name again
    // replaces the contents.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::string s;
    EXPECT_TRUE(alg::ReadWholeFile(path, s)) << path;
    return s;
  }
  std::string dir_;
};

TEST_F(SourceCopy, Utf8SourceBecomesATemporaryCp850Copy) {
  std::string path = Write("p.alg", "\xEF\xBB\xBF" "ESCREVA \"João\"\nESCREVA \"5€ “x”\"\n");
  // Declared outside the inner block so that the copy's name is still known after the
  // PreparedSource that owns the file has been destroyed.
  std::string copy;
  {
    alg::PreparedSource p = alg::PrepareSource(path, alg::SourceReading::Auto);
    ASSERT_TRUE(p.converted);
    EXPECT_TRUE(p.dropped_bom);
    EXPECT_NE(p.open_name, path);
    // The copy lies in another directory but keeps the base name.
    EXPECT_EQ(p.open_name.substr(p.open_name.rfind('/')), "/p.alg");
    EXPECT_EQ(Read(p.open_name), "ESCREVA \"Jo\xC6o\"\nESCREVA \"5? ?x?\"\n");
    EXPECT_EQ(p.unmapped_lines, (std::vector<std::size_t>{2, 2, 2}));
    copy = p.open_name;
  }
  EXPECT_NE(access(copy.c_str(), F_OK), 0) << "the copy outlives its owner";
  // The directory made for the copy has to go along with it.
  EXPECT_NE(access(copy.substr(0, copy.rfind('/')).c_str(), F_OK), 0);
}

// In Auto, C6 followed by "o" is not valid UTF-8, so the file is taken as code page 850 already,
// and pure ASCII needs no copy. An explicit reading overrides the guess both ways: Cp850 leaves
// real UTF-8 alone, and Utf8 converts even invalid bytes.
TEST_F(SourceCopy, OtherSourcesAreUsedAsTheyAre) {
  struct Case {
    const char* bytes;
    alg::SourceReading reading;
    bool converted;
  };
  const Case cases[] = {
      {"ESCREVA \"Jo\xC6o\"\n", alg::SourceReading::Auto, false},  // code page 850 already
      {"ESCREVA \"ascii\"\n", alg::SourceReading::Auto, false},
      {"ESCREVA \"João\"\n", alg::SourceReading::Cp850, false},
      {"ESCREVA \"Jo\xC6o\"\n", alg::SourceReading::Utf8, true},
  };
  for (const auto& c : cases) {
    std::string path = Write("q.alg", c.bytes);
    alg::PreparedSource p = alg::PrepareSource(path, c.reading);
    EXPECT_EQ(p.converted, c.converted) << c.bytes;
    if (!c.converted) {
      EXPECT_EQ(p.open_name, path);
    }
  }
  // A file that cannot be read is not converted even when Utf8 is forced, and its own path comes
  // back as the name to open.
  alg::PreparedSource missing = alg::PrepareSource(dir_ + "/nada.alg", alg::SourceReading::Utf8);
  EXPECT_FALSE(missing.converted);
  EXPECT_EQ(missing.open_name, dir_ + "/nada.alg");
}
