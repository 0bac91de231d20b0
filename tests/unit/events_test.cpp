// The event channel at both ends: the interpreters' writer (its texts, its message codes) and
// the companion's reader (its JSON, its summary of a run).
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/encoding.h"
#include "base/events.h"
#include "common/messages.h"
#include "platform/events.h"
#include "platform/messages.h"

namespace {

// Opens the channel on a memory file, runs `write`, and returns what reached the file.
template <class F>
std::string Written(F write) {
  const int fd = ::memfd_create("events-test", 0);
  ::setenv("ALGEXEC_EVENTOS", std::to_string(fd).c_str(), 1);
  ::unsetenv("ALGEXEC_PASSOS");
  events::Open("teste");
  ::unsetenv("ALGEXEC_EVENTOS");
  write();
  events::Finish(0);
  std::string text;
  char buf[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  ::close(fd);
  return text;
}

}  // namespace

// Each row of data/mensagens.tsv, reported the way its kind is, reaches the reader with the
// row's code and text: the generated list is the table, and the writer takes both from it.
TEST(EventWriter, EveryMessageGoesOutWithItsTableRowCodeAndText) {
  std::size_t messages = 0;
  for (const alg::Message& m : alg::MessageTable::Builtin().Rows()) {
    std::string event, text = m.texto;
    std::string written;
    if (m.tipo == "execucao") {
      event = "erro_execucao";
      text.clear();
      written = Written([&] { events::RuntimeError(std::stoi(m.codigo)); });
    } else {
      const MessageRow* row = nullptr;
      for (const MessageRow& r : kMessages)
        if (r.Code == m.codigo) row = &r;
      ASSERT_NE(row, nullptr) << m.codigo << " is not in the generated list";
      const auto id = static_cast<MessageId>(row - kMessages);
      EXPECT_EQ(MessageText(id), enc::Utf8ToCp850(m.texto)) << m.codigo;
      ++messages;
      if (m.tipo == "lexlib") {
        event = "erro_limite";
        written = Written([&] { events::ScannerLimit(id, 7); });
      } else if (m.tipo == "interno") {
        event = "erro_interno";
        written = Written([&] { events::InternalError(id); });
      } else {
        event = "erro_leitura";
        written = Written([&] { events::ReadingError(id, MessageText(id), 7, 0, false, {}, 0); });
      }
    }
    const std::size_t at = written.find("{\"evento\":\"" + event + "\"");
    ASSERT_NE(at, std::string::npos) << written;
    alg::Json e;
    ASSERT_TRUE(alg::ParseJsonLine(written.substr(at, written.find('\n', at) - at), e)) << written;
    EXPECT_EQ(e.Text("codigo"), m.codigo) << written;
    EXPECT_EQ(e.Text("mensagem"), text) << written;
  }
  EXPECT_EQ(messages, kMessageCount);
}

TEST(EventWriter, TextsReachTheReaderAsUtf8WithTheirControls) {
  struct Case {
    std::string cp850;
  };
  const Case cases[] = {
      {"simples"}, {"aspas \" e barra \\"}, {"Vari\xA0vel n\xC6o \x87"},
      {std::string("nulo\0e\x7f", 7)}, {"?\bErro.\n\r\x1b[31m"}, {"\xFF\xE0\xB0\xDB"},
  };
  for (const auto& c : cases) {
    const std::string text = Written([&] {
      events::Begin("teste");
      events::Member("valor", c.cp850);
      events::End();
    });
    alg::RunEvents run = alg::ReadEvents(text);
    ASSERT_TRUE(run.finished) << text;
    // The line of the test event, parsed back.
    const std::size_t at = text.find("{\"evento\":\"teste\"");
    ASSERT_NE(at, std::string::npos) << text;
    alg::Json e;
    ASSERT_TRUE(alg::ParseJsonLine(text.substr(at, text.find('\n', at) - at), e)) << text;
    EXPECT_EQ(e.Text("valor"), enc::Cp850ToUtf8(c.cp850)) << text;
    // No raw control character goes out: every one is escaped.
    for (char ch : text) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << text;
  }
}

TEST(EventReader, JsonLinesParsedOrRefused) {
  struct Case {
    const char* line;
    bool ok;
  };
  const Case cases[] = {
      {R"({"evento":"fim","status":0})", true},
      {R"( { "a" : [ 1 , -2.5e3 , true , false , null , { "b" : [] } ] } )", true},
      {R"({"t":"\u00e9\ud83d\ude00\n\"\\\/"})", true},
      {R"({"evento":"fim"} x)", false},
      {R"({"evento":"fim")", false},
      {R"({"t":"sem fim})", false},
      {"{\"t\":\"a\x01\"}", false},
      {R"({"t":"\x"})", false},
      {R"(["não","objeto"])", false},
      {R"({"a":1,})", false},
      {"", false},
  };
  for (const auto& c : cases) {
    alg::Json v;
    EXPECT_EQ(alg::ParseJsonLine(c.line, v), c.ok) << c.line;
  }
  alg::Json v;
  ASSERT_TRUE(alg::ParseJsonLine(R"({"t":"\u00e9\ud83d\ude00","n":[1,{"m":2}]})", v));
  EXPECT_EQ(v.Text("t"), "é\xF0\x9F\x98\x80");
  ASSERT_NE(v.Get("n"), nullptr);
  EXPECT_EQ(v.Get("n")->items.size(), 2u);
  EXPECT_EQ(v.Get("n")->items[1].Int("m"), 2);
}

TEST(EventReader, ARunSummedUp) {
  const std::string text =
      "{\"evento\":\"inicio\",\"versao\":1,\"programa\":\"algexec\"}\n"
      "{\"evento\":\"fase\",\"fase\":\"leitura\",\"arquivo\":\"p.alg\",\"saida\":33}\n"
      "{\"evento\":\"fase\",\"fase\":\"execucao\",\"variaveis\":[{\"nome\":\"N\",\"tipo\":\"numerico\",\"valor\":\"0\"}],\"saida\":47}\n"
      "{\"evento\":\"passo\",\"n\":1,\"linha\":5,\"comando\":\"leia\",\"texto\":\"LEIA N\",\"atribuiu\":[{\"nome\":\"N\",\"valor\":\"3\"}],"
      "\"leu\":[\"x\",\"3\"],\"escreveu\":\"?\\u0008Erro.\\n?\\u0008\"}\n"
      "{\"evento\":\"passo\",\"n\":2,\"linha\":6,\"comando\":\"se\",\"texto\":\"SE N > 1 ENTAO\",\"teste\":true,\"novo\":1}\n"
      "{\"evento\":\"desconhecido\",\"x\":1}\n"
      "{\"evento\":\"erro_execucao\",\"numero\":200,\"codigo\":\"200\",\"saida\":60,\"linha\":7,\"comando\":\"N <- 1 / 0\",\"variaveis\":[]}\n"
      "{\"evento\":\"fim\",\"status\":200,\"saida\":92}\n"
      "{\"evento\":\"cortado";
  const alg::RunEvents r = alg::ReadEvents(text);
  EXPECT_EQ(r.version, 1);
  EXPECT_EQ(r.program, "algexec");
  EXPECT_TRUE(r.reading && r.executed && !r.dumped && r.finished);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.output_running, 47);
  EXPECT_EQ(r.output_end, 92);
  ASSERT_EQ(r.declared.size(), 1u);
  EXPECT_EQ(r.declared[0].type, "numerico");
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].read, (std::vector<std::string>{"x", "3"}));
  EXPECT_EQ(r.steps[0].written, "?\bErro.\n?\b");
  ASSERT_EQ(r.steps[0].assigned.size(), 1u);
  EXPECT_EQ(r.steps[0].assigned[0].value, "3");
  EXPECT_TRUE(r.steps[1].has_test && r.steps[1].test);
  EXPECT_FALSE(r.steps[0].has_test);
  EXPECT_TRUE(r.runtime_error);
  EXPECT_EQ(r.error_line, 7);
  EXPECT_EQ(r.error_command, "N <- 1 / 0");
  EXPECT_EQ(r.error_at, 60);
  // Killed: no "fim", so no status is taken from the channel.
  const alg::RunEvents killed = alg::ReadEvents(text.substr(0, text.find("{\"evento\":\"fim\"")));
  EXPECT_FALSE(killed.finished);
}
