// The scanner: reserved words, the longest-match rules and their actions, line input, the
// limits that stop the program, the unterminated-comment message, and the scan of a text
// outside a run (ScanText).
//
// Each source text is scanned to END_OF_INPUT through a real source file, and the tokens are
// written as one line: "@N" where LineNumber changes to N, then per token its name, ":text"
// when yytext is not the token's fixed spelling, and "=value" for the tokens that carry one
// (StrVal; IntVal, with "/RealVal" when the two differ; RealVal). In texts and values a
// backslash is "\\", a space "\s", LF "\n", CR "\r" and other bytes outside 33..126 "\xhh".
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "lexer/keywords.h"
#include "lexer/scan_text.h"
#include "lexer/scanner.h"
#include "platform/console.h"
#include "test_util.h"

namespace {

struct Case {
  std::string source;
  std::string tokens;
};

std::string Escape(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\\') out += "\\\\";
    else if (c == ' ') out += "\\s";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c >= 33 && c <= 126) out += static_cast<char>(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string Shortest(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

std::string WordOf(Token code) {
  for (int i = 0; i < kFullKeywords.Count; ++i)
    if (kFullKeywords.Entries[i].Code == code) return kFullKeywords.Entries[i].Word;
  return "";
}

// Name and fixed spelling ("" for none) of every token that is not a reserved word.
struct TokenInfo {
  Token code;
  const char* name;
  const char* spelling;
};
constexpr TokenInfo kTokenInfo[] = {
    {END_OF_INPUT, "END", ""},   {IDENT, "IDENT", nullptr},   {ASSIGN, "ASSIGN", "<-"},
    {STRING_CONST, "STRING_CONST", nullptr}, {COLON, "COLON", ":"}, {COMMA, "COMMA", ","},
    {INT_CONST, "INT_CONST", nullptr}, {DOT, "DOT", "."},     {DOTDOT, "DOTDOT", ".."},
    {EQ, "EQ", "="},             {GE, "GE", ">="},            {GT, "GT", ">"},
    {LBRACKET, "LBRACKET", "["}, {LE, "LE", "<="},            {LPAREN, "LPAREN", "("},
    {LT, "LT", "<"},             {MINUS, "MINUS", "-"},       {NE, "NE", "<>"},
    {PLUS, "PLUS", "+"},         {RBRACKET, "RBRACKET", "]"}, {REAL_CONST, "REAL_CONST", nullptr},
    {RPAREN, "RPAREN", ")"},     {SEMICOLON, "SEMICOLON", ";"}, {SLASH, "SLASH", "/"},
    {STAR, "STAR", "*"},         {STARSTAR, "STARSTAR", "**"}, {ARROW, "ARROW", nullptr},
    {NEWLINE, "NEWLINE", "\n"},  {BAD_CHAR, "BAD_CHAR", nullptr},
};

std::string Describe(Token t) {
  std::string out;
  const char* spelling = nullptr;
  bool known = false;
  for (const TokenInfo& info : kTokenInfo) {
    if (info.code != t) continue;
    out = info.name;
    spelling = info.spelling;
    known = true;
  }
  if (!known) out = WordOf(t);
  if (out.empty()) {
    out = "CODE";
    out += std::to_string(static_cast<int>(t));
  }
  if (spelling == nullptr || yytext.view() != spelling) out += ":" + Escape(yytext.view());
  bool word = t == IDENT || (t >= kFirstToken && t <= LETRA);
  if (word || t == STRING_CONST) out += "=" + Escape(TokenValue.StrVal.view());
  if (t == INT_CONST) {
    out += "=";
    out += std::to_string(TokenValue.IntVal);
    if (TokenValue.RealVal != TokenValue.IntVal) out += "/" + Shortest(TokenValue.RealVal);
  }
  if (t == REAL_CONST) out += "=" + Shortest(TokenValue.RealVal);
  return out;
}

// A source text written to a file of its own and opened as the scanner's SourceFile.
class SourceText {
 public:
  SourceText(const std::string& text, const std::string& stem) : path_(TempPath(stem)) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    stream_ = OpenSourceFile(path_);
    std::remove(path_.c_str());  // the open stream keeps the text; no file is left behind
  }
  ~SourceText() {
    if (SourceFile == stream_) CloseSourceFile(SourceFile);
  }
  InputStream* stream() { return stream_; }

 private:
  std::string path_;
  InputStream* stream_;  // freed when it is closed, by the scanner at the end or here
};

// Scans from the current state to END_OF_INPUT and describes the tokens.
std::string ScanRest() {
  std::string out;
  LineCount line = ~LineCount{0};  // no line yet
  for (int count = 0; count < 100000; ++count) {
    Token t = NextToken();
    if (LineNumber != line) {
      line = LineNumber;
      out += '@';
      out += std::to_string(line);
      out += ' ';
    }
    out += Describe(t);
    if (t == END_OF_INPUT) {
      EXPECT_EQ(SourceFile, nullptr) << "the end of input closes the source";
      return out;
    }
    out += " ";
  }
  ADD_FAILURE() << "no END_OF_INPUT after 100000 tokens";
  return out;
}

std::string Scan(const std::string& text, const KeywordTable& words = kFullKeywords) {
  SourceText src(text, "lexer-src");
  SourceFile = src.stream();
  Keywords = &words;
  ResetScanner();
  return ScanRest();
}

void ExpectTokens(const std::vector<Case>& cases, const KeywordTable& words = kFullKeywords) {
  for (const Case& c : cases) EXPECT_EQ(Scan(c.source, words), c.tokens) << "source: " << Escape(c.source);
}

// Runs fn with standard output going to a file, and returns what was written.
template <typename F>
std::string CaptureStdout(F fn) {
  std::fflush(stdout);
  ConsoleFlush();
  std::string path = TempPath("lexer-stdout");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  int saved = ::dup(1);
  ::dup2(::fileno(f), 1);
  fn();
  ConsoleFlush();
  ::dup2(saved, 1);
  ::close(saved);
  std::fclose(f);
  std::string out = ReadFile(path);
  std::remove(path.c_str());
  return out;
}

// The binary search against a plain linear scan of the same table.
bool LinearLookup(const KeywordTable& table, std::string_view word, Token& code) {
  for (int i = 0; i < table.Count; ++i)
    if (word == table.Entries[i].Word) {
      code = table.Entries[i].Code;
      return true;
    }
  return false;
}

TEST(Keywords, BinarySearchAgreesWithTheTable) {
  for (const KeywordTable* table : {&kFullKeywords, &kLiteKeywords}) {
    std::vector<std::string> probes = {"", "A", "AAAA", "ZZZZ", "_", "\xff", "ATE_QUEX", "ABRA\x01"};
    for (int i = 0; i < table->Count; ++i) {
      std::string w = table->Entries[i].Word;
      std::string lower = w;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      probes.insert(probes.end(), {w, w + "A", w + "_", w.substr(0, w.size() - 1), lower});
    }
    for (const std::string& p : probes) {
      Token want = IDENT, got = IDENT;
      bool expected = LinearLookup(*table, p, want);
      ASSERT_EQ(LookupKeyword(*table, p, got), expected) << Escape(p);
      if (expected) {
        EXPECT_EQ(got, want) << p;
      }
    }
  }
  Token code = IDENT;
  ASSERT_TRUE(LookupKeyword(kFullKeywords, "REAL", code));
  EXPECT_EQ(code, NUMERICO);
  ASSERT_TRUE(LookupKeyword(kFullKeywords, "FIM_SUBROTINA", code));
  EXPECT_EQ(code, FIM_SUBROTINA);
}

TEST(Scanner, IdentifiersAndReservedWords) {
  ExpectTokens({
      {"real Real REAL numerico Numerico",
       "@1 NUMERICO:real=REAL NUMERICO:Real=REAL NUMERICO:REAL=REAL NUMERICO:numerico=NUMERICO "
       "NUMERICO:Numerico=NUMERICO NEWLINE END"},
      {"FIM_SUBROTINA FIM_SUB_ROTINA SUBROTINA Sub_Rotina",
       "@1 FIM_SUBROTINA:FIM_SUBROTINA=FIM_SUBROTINA IDENT:FIM_SUB_ROTINA=FIM_SUB_ROTINA "
       "IDENT:SUBROTINA=SUBROTINA SUB_ROTINA:Sub_Rotina=SUB_ROTINA NEWLINE END"},
      {"e E E_ _E ALGORITMOS algoritmo FIM_ALGORITMOX",
       "@1 E:e=E E:E=E IDENT:E_=E_ IDENT:_E=_E IDENT:ALGORITMOS=ALGORITMOS "
       "ALGORITMO:algoritmo=ALGORITMO IDENT:FIM_ALGORITMOX=FIM_ALGORITMOX NEWLINE END"},
      {"Contador contador CONTADOR x1_y2",
       "@1 IDENT:Contador=CONTADOR IDENT:contador=CONTADOR IDENT:CONTADOR=CONTADOR "
       "IDENT:x1_y2=X1_Y2 NEWLINE END"},
      {"ate Ate_Que ate_que_ para passo fim_para enquanto",
       "@1 ATE:ate=ATE ATE_QUE:Ate_Que=ATE_QUE IDENT:ate_que_=ATE_QUE_ PARA:para=PARA "
       "PASSO:passo=PASSO FIM_PARA:fim_para=FIM_PARA ENQUANTO:enquanto=ENQUANTO NEWLINE END"},
  });
}

TEST(Scanner, LiteDialectFreesTheCountedLoopWords) {
  ExpectTokens({{"para passo ate fim_para enquanto fim_enquanto ate_que",
                 "@1 IDENT:para=PARA IDENT:passo=PASSO IDENT:ate=ATE IDENT:fim_para=FIM_PARA "
                 "ENQUANTO:enquanto=ENQUANTO FIM_ENQUANTO:fim_enquanto=FIM_ENQUANTO "
                 "ATE_QUE:ate_que=ATE_QUE NEWLINE END"}},
               kLiteKeywords);
}

TEST(Scanner, OperatorsAndLongestMatch) {
  ExpectTokens({
      {"x<-1", "@1 IDENT:x=X ASSIGN INT_CONST:1=1 NEWLINE END"},
      {"x < -1", "@1 IDENT:x=X LT MINUS INT_CONST:1=1 NEWLINE END"},
      {"a<>b<=c>=d=e", "@1 IDENT:a=A NE IDENT:b=B LE IDENT:c=C GE IDENT:d=D EQ E:e=E NEWLINE END"},
      {"1..10", "@1 INT_CONST:1=1 DOTDOT INT_CONST:10=10 NEWLINE END"},
      {"1.5.3", "@1 REAL_CONST:1.5=1.5 DOT INT_CONST:3=3 NEWLINE END"},
      {"12. .5 1...2", "@1 INT_CONST:12=12 DOT DOT INT_CONST:5=5 INT_CONST:1=1 DOTDOT DOT INT_CONST:2=2 NEWLINE END"},
      {"12abc", "@1 INT_CONST:12=12 IDENT:abc=ABC NEWLINE END"},
      {"** *** * *", "@1 STARSTAR STARSTAR STAR STAR STAR NEWLINE END"},
      {"-> ^ - > <<-<=>", "@1 ARROW:-> ARROW:^ MINUS GT LT ASSIGN LE GT NEWLINE END"},
      {":,[]();/+", "@1 COLON COMMA LBRACKET RBRACKET LPAREN RPAREN SEMICOLON SLASH PLUS NEWLINE END"},
      {"(* c *)x ( *y", "@1 IDENT:x=X LPAREN STAR IDENT:y=Y NEWLINE END"},
      {"x\ty\fz", "@1 IDENT:x=X IDENT:y=Y IDENT:z=Z NEWLINE END"},
      {"}#!?$@~\\'`", "@1 BAD_CHAR:} BAD_CHAR:# BAD_CHAR:! BAD_CHAR:? BAD_CHAR:$ BAD_CHAR:@ "
                      "BAD_CHAR:~ BAD_CHAR:\\\\ BAD_CHAR:' BAD_CHAR:` NEWLINE END"},
      {"ma\x87" "a \x80\xff\x01", "@1 IDENT:ma=MA BAD_CHAR:\\x87 IDENT:a=A BAD_CHAR:\\x80 BAD_CHAR:\\xff "
                                  "BAD_CHAR:\\x01 NEWLINE END"},
  });
}

TEST(Scanner, NumberValues) {
  ExpectTokens({
      {"0 007 32767 32768 40000 65536",
       "@1 INT_CONST:0=0 INT_CONST:007=7 INT_CONST:32767=32767 INT_CONST:32768=32768 "
       "INT_CONST:40000=40000 INT_CONST:65536=65536 NEWLINE END"},
      // Above 32 bits IntVal saturates while RealVal keeps the value, correctly rounded.
      {"2147483647 2147483648 99999999999999999999 18446744073709551617 9007199254740993",
       "@1 INT_CONST:2147483647=2147483647 INT_CONST:2147483648=2147483647/2147483648 "
       "INT_CONST:99999999999999999999=2147483647/1e+20 "
       "INT_CONST:18446744073709551617=2147483647/18446744073709551616 "
       "INT_CONST:9007199254740993=2147483647/9007199254740992 NEWLINE END"},
      {"0.1 3.25 123.456 0.30000000000000004",
       "@1 REAL_CONST:0.1=0.1 REAL_CONST:3.25=3.25 REAL_CONST:123.456=123.456 "
       "REAL_CONST:0.30000000000000004=0.30000000000000004 NEWLINE END"},
      // Halfway between two doubles rounds to even; a little above it rounds up.
      {"9007199254740993.0 9007199254740993.00000000001",
       "@1 REAL_CONST:9007199254740993.0=9007199254740992 "
       "REAL_CONST:9007199254740993.00000000001=9007199254740994 NEWLINE END"},
  });
}

TEST(Scanner, StringLiterals) {
  ExpectTokens({
      {R"("abc" "a""b" """")", R"(@1 STRING_CONST:"abc"=abc STRING_CONST:"a""b"=a"b STRING_CONST:""""=" NEWLINE END)"},
      {R"("\x41\x6a" "\x6A" "\x4" "\x" "\x4g")",
       R"(@1 STRING_CONST:"\\x41\\x6a"=Aj STRING_CONST:"\\x6A"=j STRING_CONST:"\\x4"=\x04 )"
       R"(STRING_CONST:"\\x"=\x00 STRING_CONST:"\\x4g"=@ NEWLINE END)"},
      {R"("\q" "\\" "\n" "\b\r" "\\n")",
       R"(@1 STRING_CONST:"\\q"=\\q STRING_CONST:"\\\\"=\\ STRING_CONST:"\\n"=\n\r )"
       R"(STRING_CONST:"\\b\\r"=\x08\r STRING_CONST:"\\\\n"=\\n NEWLINE END)"},
      // A backslash does not protect a double quote; after a backslash that starts no escape
      // the next character may start a pair.
      {R"("a\"b")", R"(@1 STRING_CONST:"a\\"=a\\ IDENT:b=B BAD_CHAR:" NEWLINE END)"},
      {R"("\""")", R"(@1 STRING_CONST:"\\"""=\\" NEWLINE END)"},
      {R"(" a b " "a""")", R"(@1 STRING_CONST:"\sa\sb\s"=\sa\sb\s STRING_CONST:"a"""=a" NEWLINE END)"},
      {"\"a\x87\xc6o\"", R"(@1 STRING_CONST:"a\x87\xc6o"=a\x87\xc6o NEWLINE END)"},
      // Across a line break: the content holds one line feed, LineNumber is the second line.
      {"\"ab\r\ncd\" x", R"(@2 STRING_CONST:"ab\ncd"=ab\ncd IDENT:x=X NEWLINE END)"},
      // Two quotes that a third does not follow are no empty literal.
      {R"("" "a")", R"(@1 BAD_CHAR:" STRING_CONST:"\s"=\s IDENT:a=A BAD_CHAR:" NEWLINE END)"},
  });
}

TEST(Scanner, UnclosedQuoteIsRescannedAfterTheQuote) {
  ExpectTokens({
      // The scan ahead read line 2; putting it back does not lower LineNumber.
      {"x \"bc\nd f\n", "@1 IDENT:x=X @2 BAD_CHAR:\" IDENT:bc=BC NEWLINE IDENT:d=D IDENT:f=F NEWLINE END"},
      {"\"\"x", "@1 BAD_CHAR:\" BAD_CHAR:\" IDENT:x=X NEWLINE END"},
      {std::string("\"ab\0cd\"\n", 8), "@1 BAD_CHAR:\" IDENT:ab=AB END"},
  });
}

TEST(Scanner, LineBreaksBlanksAndComments) {
  ExpectTokens({
      {"a\n\n\n\nb", "@1 IDENT:a=A @5 NEWLINE IDENT:b=B NEWLINE END"},
      {"a\n  \t \n\tb", "@1 IDENT:a=A @3 NEWLINE IDENT:b=B NEWLINE END"},
      // A form feed is a blank, but does not continue the run of blank lines.
      {"a\n\f\nb", "@1 IDENT:a=A @2 NEWLINE @3 NEWLINE IDENT:b=B NEWLINE END"},
      // A comment-only line counts as a blank line; a comment before text joins the lines.
      {"a\n{ c }\nb", "@1 IDENT:a=A @3 NEWLINE IDENT:b=B NEWLINE END"},
      {"a\n(* c *)\nb", "@1 IDENT:a=A @3 NEWLINE IDENT:b=B NEWLINE END"},
      {"a\n{c} b\n", "@1 IDENT:a=A @2 IDENT:b=B NEWLINE END"},
      {"a\n  (*c*)b", "@1 IDENT:a=A @2 IDENT:b=B NEWLINE END"},
      {"a(*b*){c}\nd", "@1 IDENT:a=A @2 NEWLINE IDENT:d=D NEWLINE END"},
      // "(" at the start of a line, with or without anything after it.
      {"a\n(b)", "@1 IDENT:a=A @2 NEWLINE LPAREN IDENT:b=B RPAREN NEWLINE END"},
      {"a\n (", "@1 IDENT:a=A @2 NEWLINE LPAREN NEWLINE END"},
      // Either closer ends either comment; no nesting.
      {"{ x *) y (* z } w", "@1 IDENT:y=Y IDENT:w=W NEWLINE END"},
      {"{ a **) b { (* } c x{a}y", "@1 IDENT:b=B IDENT:c=C IDENT:x=X IDENT:y=Y NEWLINE END"},
      {"{ a\nb\n} c", "@3 IDENT:c=C NEWLINE END"},
      {"", "@0 END"},
      {"\n", "@1 NEWLINE END"},
      {"   ", "@1 NEWLINE END"},
      {"\n\nx", "@3 NEWLINE IDENT:x=X NEWLINE END"},
  });
}

TEST(Scanner, LineInput) {
  ExpectTokens({
      // LF, CR LF and CR alone each end one line, and reach the scanner as one line feed.
      {"a\rb\r\nc\n\rd", "@1 IDENT:a=A @2 NEWLINE IDENT:b=B @3 NEWLINE IDENT:c=C @5 NEWLINE IDENT:d=D NEWLINE END"},
      {"a\r\r\nb\r", "@1 IDENT:a=A @3 NEWLINE IDENT:b=B NEWLINE END"},
      // Byte 26 ends the source only where a line begins.
      {"a\n\x1a b\n", "@1 IDENT:a=A NEWLINE END"},
      {"a\x1a\nb", "@1 IDENT:a=A BAD_CHAR:\\x1a @2 NEWLINE IDENT:b=B NEWLINE END"},
      {"\x1a", "@0 END"},
      // A NUL ends the token stream; the rest of the file is not read.
      {std::string("a\0b\nc", 5), "@1 IDENT:a=A END"},
      {std::string("a\n\0b\nc", 6), "@1 IDENT:a=A @2 NEWLINE END"},
      // Only the first 255 characters of a line are kept.
      {std::string(250, ' ') + "abcdefghij\nz", "@1 IDENT:abcde=ABCDE @2 NEWLINE IDENT:z=Z NEWLINE END"},
      {std::string(39999, '\n') + "x", "@40000 NEWLINE IDENT:x=X NEWLINE END"},
  });
}

TEST(Scanner, TokensJustWithinTheTextLimit) {
  const std::string a254(254, 'a'), A254(254, 'A'), d254(254, '7'), x252(252, 'x');
  ExpectTokens({
      {a254, "@1 IDENT:" + a254 + "=" + A254 + " NEWLINE END"},
      {d254, "@1 INT_CONST:" + d254 + "=2147483647/" + Shortest(std::strtod(d254.c_str(), nullptr)) + " NEWLINE END"},
      {"\"" + x252 + "\"", "@1 STRING_CONST:\"" + x252 + "\"=" + x252 + " NEWLINE END"},
      // An unclosed quote with 253 characters after it, the line feed included.
      {"\"" + x252, "@1 BAD_CHAR:\" IDENT:" + x252 + "=" + std::string(252, 'X') + " NEWLINE END"},
  });
}

void ScanWithStdoutOnStderr(const std::string& text) {
  ::dup2(2, 1);
  Scan(text);
}

TEST(ScannerDeathTest, LimitsStopTheProgram) {
  const std::string overflow = "^LexLib: yytext overflow\n$";
  EXPECT_EXIT(ScanWithStdoutOnStderr(std::string(255, 'a')), ::testing::ExitedWithCode(1), overflow);
  EXPECT_EXIT(ScanWithStdoutOnStderr(std::string(255, '9')), ::testing::ExitedWithCode(1), overflow);
  EXPECT_EXIT(ScanWithStdoutOnStderr("\"" + std::string(253, 'x') + "\""), ::testing::ExitedWithCode(1), overflow);
  EXPECT_EXIT(ScanWithStdoutOnStderr("\"" + std::string(253, 'x')), ::testing::ExitedWithCode(1), overflow);
  EXPECT_EXIT(ScanWithStdoutOnStderr("\"" + std::string(200, 'x') + "\n" + std::string(53, 'y')),
              ::testing::ExitedWithCode(1), overflow);
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        SourceFile = nullptr;
        ResetScanner();
        for (int i = 0; i <= 2048; ++i) UnreadChar('x');
      },
      ::testing::ExitedWithCode(1), "^LexLib: input buffer overflow\n$");
}

TEST(Scanner, UnterminatedCommentMessage) {
  const std::string message = ToCp850("fim-de-arquivo inesperado dentro de um comentário na linha ");
  struct CommentCase {
    std::string source, tokens, line;
  };
  const CommentCase cases[] = {
      {"a\n{ b\nc\n", "@1 IDENT:a=A @3 END", "3"},
      {"{", "@1 END", "1"},
      {"x (* y *\n", "@1 IDENT:x=X END", "1"},
      // A NUL inside the comment ends the token stream there as well.
      {std::string("{ a\0 } b\n", 9), "@1 END", "1"},
  };
  for (const CommentCase& c : cases) {
    std::string tokens;
    std::string out = CaptureStdout([&] { tokens = Scan(c.source); });
    EXPECT_EQ(tokens, c.tokens) << Escape(c.source);
    EXPECT_EQ(out, message + c.line + "\n") << Escape(c.source);
  }
}

TEST(Scanner, ReadCharCountsLinesAndUnreadCharIsLastInFirstOut) {
  SourceText src("ab\ncd", "lexer-chars");
  SourceFile = src.stream();
  ResetScanner();
  EXPECT_EQ(LineNumber, 0);
  EXPECT_EQ(ReadChar(), 'a');
  EXPECT_EQ(LineNumber, 1);
  EXPECT_EQ(ReadChar(), 'b');
  EXPECT_EQ(ReadChar(), '\n');
  UnreadChar('z');
  UnreadChar('y');
  EXPECT_EQ(ReadChar(), 'y');
  EXPECT_EQ(ReadChar(), 'z');
  EXPECT_EQ(LineNumber, 1) << "the next line is read only when the buffer is empty";
  EXPECT_EQ(ReadChar(), 'c');
  EXPECT_EQ(LineNumber, 2);
  EXPECT_EQ(ReadChar(), 'd');
  EXPECT_EQ(ReadChar(), '\n');
  EXPECT_EQ(ReadChar(), 0);
  UnreadChar('q');
  EXPECT_EQ(ReadChar(), 'q');
  EXPECT_EQ(ReadChar(), 0);
  EXPECT_EQ(LineNumber, 2);
}

TEST(Scanner, ResetDiscardsAHalfReadLine) {
  SourceText first("abc def\nghi", "lexer-first");
  SourceFile = first.stream();
  Keywords = &kFullKeywords;
  ResetScanner();
  ASSERT_EQ(NextToken(), IDENT);
  CloseSourceFile(SourceFile);

  SourceText second("x", "lexer-second");
  SourceFile = second.stream();
  ResetScanner();
  EXPECT_EQ(ScanRest(), "@1 IDENT:x=X NEWLINE END");

  SourceFile = nullptr;  // no source at all reads as an empty one
  ResetScanner();
  EXPECT_EQ(ScanRest(), "@0 END");
}

// ---- ScanText: the same scanner over a text in memory, with where each token stands.

// A run's tokens (code, text, line count), as ScanText gives them.
std::string RunTokens(const std::string& text) {
  SourceText src(text, "lexer-run");
  SourceFile = src.stream();
  Keywords = &kFullKeywords;
  ResetScanner();
  std::string out;
  for (int count = 0; count < 100000; ++count) {
    Token t = NextToken();
    out += std::to_string(t) + ":" + Escape(yytext.view()) + "@" + std::to_string(LineNumber) + " ";
    if (t == END_OF_INPUT) break;
  }
  return out;
}

std::string TextTokens(const ScannedText& s) {
  std::string out;
  for (const ScannedToken& t : s.Tokens)
    out += std::to_string(t.Code) + ":" + Escape(t.Text) + "@" + std::to_string(t.LineNumber) + " ";
  return out;
}

std::string Places(const ScannedText& s) {
  std::string out;
  for (const ScannedToken& t : s.Tokens) out += std::to_string(t.Line) + "." + std::to_string(t.Column) + " ";
  return out;
}

TEST(ScanText, GivesTheTokensOfARunWithTheirPlaces) {
  struct PlaceCase {
    std::string source, places;
  };
  const PlaceCase cases[] = {
      {"SE x  = 10 ENTAO", "1.1 1.4 1.7 1.9 1.12 1.17 2.1 "},
      // Blank lines and a comment after a line break: the line break is the one after the comment.
      {"a\n\n  \t\n{c}\nb\r\nc\rd", "1.1 4.4 5.1 5.2 6.1 6.2 7.1 7.2 8.1 "},
      // A literal over two lines; a quote that no quote closes goes back as a bad character.
      {"x \"a\nb\" \"c\ny", "1.1 1.3 2.4 2.5 2.6 3.1 3.2 4.1 "},
      {"(* a *) b { c } d", "1.9 1.17 1.18 2.1 "},
      // A NUL ends the text; so does Ctrl-Z where a line begins.
      {std::string("ab c\0d\ne", 8), "1.1 1.4 1.5 "},
      {"ab\n\x1a" "cd\n", "1.1 1.3 2.1 "},
      {std::string(300, 'x').replace(250, 1, " ") + "\nq", "1.1 1.252 1.256 2.1 2.2 3.1 "},
  };
  for (const PlaceCase& c : cases) {
    const ScannedText s = ScanText(c.source, kFullKeywords);
    EXPECT_EQ(TextTokens(s), RunTokens(c.source)) << Escape(c.source);
    EXPECT_EQ(Places(s), c.places) << Escape(c.source);
    EXPECT_FALSE(s.Limit);
    EXPECT_FALSE(s.CommentOpen);
  }
  const ScannedText lite = ScanText("PARA ENQUANTO", kLiteKeywords);
  ASSERT_EQ(lite.Tokens.size(), 4u);
  EXPECT_EQ(lite.Tokens[0].Code, IDENT);
  EXPECT_EQ(lite.Tokens[1].Code, ENQUANTO);
}

TEST(ScanText, KeepsTheScannerStateOfARun) {
  const std::string text = "ALGORITMO\nX <- \"um\" + 2\nFIM_ALGORITMO.\n";
  // The rest of a run after its first three tokens, with a scan of another text between.
  auto rest = [&](bool between) {
    SourceText src(text, "lexer-outer");
    SourceFile = src.stream();
    Keywords = &kLiteKeywords;
    ResetScanner();
    for (int i = 0; i < 3; ++i) NextToken();
    if (between) {
      const ScannedText inner = ScanText("\"aberto\n{ sem fim", kFullKeywords);
      EXPECT_TRUE(inner.CommentOpen);
      EXPECT_EQ(Keywords, &kLiteKeywords);
      EXPECT_EQ(LineNumber, 2u);
      EXPECT_EQ(yytext.view(), "X");
    }
    return ScanRest();
  };
  EXPECT_EQ(rest(true), rest(false));
}

TEST(ScanText, EndsQuietlyAtALimitAndInAComment) {
  ScannedText s;
  const std::string out = CaptureStdout([&] { s = ScanText("a\n" + std::string(255, 'w') + " b", kFullKeywords); });
  EXPECT_TRUE(out.empty()) << out;
  EXPECT_TRUE(s.Limit);
  EXPECT_EQ(s.LimitMessage, "yytext overflow");
  ASSERT_EQ(s.Tokens.size(), 3u);
  EXPECT_EQ(s.Tokens.back().Code, IDENT);
  EXPECT_EQ(s.Tokens.back().Text, std::string(255, 'w'));
  EXPECT_EQ(Places(s), "1.1 1.2 2.1 ");
  // A literal that runs to the limit has matched only its quote, as the run has.
  s = ScanText("x \"" + std::string(200, 'y') + "\n" + std::string(60, 'z'), kFullKeywords);
  EXPECT_TRUE(s.Limit);
  EXPECT_EQ(s.Tokens.back().Code, BAD_CHAR);
  EXPECT_EQ(s.Tokens.back().Column, 3u);

  const std::string comment = CaptureStdout([&] { s = ScanText("a\n  b (* c\n d", kFullKeywords); });
  EXPECT_TRUE(comment.empty()) << comment;
  EXPECT_TRUE(s.CommentOpen);
  EXPECT_EQ(s.CommentLine, 2u);
  EXPECT_EQ(s.CommentColumn, 5u);
  EXPECT_EQ(s.Tokens.back().Code, END_OF_INPUT);
}

}  // namespace
