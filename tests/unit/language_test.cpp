// The language's description that alg_langgen writes for the front ends (generated/language.h,
// generated/language.json) against the interpreter's own tables, and against its uses: the
// scanner reads the operators' spellings as their tokens, the guide's priority table has the
// operators' priorities, `alg arvore` reads the cases' dumps with every command kind, no front
// end keeps a list of its own, and the JSON that the page is built from says what the header
// says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "generated/language.h"
#include "lexer/keyword_list.h"
#include "lexer/keywords.h"
#include "lexer/scanner.h"
#include "parse_util.h"
#include "parser/grammar.h"
#include "parser/token_names.h"
#include "teach/dumptree.h"

namespace {

std::vector<std::string> Strings(const auto& list) {
  std::vector<std::string> out;
  for (std::string_view s : list)
    if (!s.empty()) out.emplace_back(s);
  return out;
}

std::vector<std::string> Words(const KeywordTable& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.Count; ++i) out.emplace_back(t.Entries[i].Word);
  return out;
}

TEST(Language, ReservedWordsAreTheKeywordTableOfTheFullLanguage) {
  EXPECT_EQ(Strings(language::kReservedWords), Words(kFullKeywords));
  ASSERT_EQ(std::size(language::kOtherSpellings), std::size(kOtherSpellings));
  for (std::size_t i = 0; i < std::size(kOtherSpellings); ++i) {
    EXPECT_EQ(language::kOtherSpellings[i].Word, kOtherSpellings[i].Word);
    EXPECT_EQ(language::kOtherSpellings[i].Token, TokenName(kOtherSpellings[i].Code));
  }
}

TEST(Language, LiteFreeWordsAreThoseTheReducedTableLacks) {
  std::vector<std::string> full = Words(kFullKeywords), lite = Words(kLiteKeywords), missing;
  std::set_difference(full.begin(), full.end(), lite.begin(), lite.end(), std::back_inserter(missing));
  EXPECT_EQ(Strings(language::kLiteFreeWords), missing);
}

// A reserved word is unused when no production of the full grammar has its token; every other
// reserved word (other spellings too) is in some production.
TEST(Language, UnusedWordsAreTheReservedWordsNoProductionHas) {
  std::set<int> in_grammar;
  for (const Production& p : FullGrammar().Rules) in_grammar.insert(p.Rhs.begin(), p.Rhs.end());
  std::vector<std::string> unused;
  for (int i = 0; i < kFullKeywords.Count; ++i)
    if (!in_grammar.count(kFullKeywords.Entries[i].Code)) unused.emplace_back(kFullKeywords.Entries[i].Word);
  EXPECT_EQ(Strings(language::kUnusedWords), unused);
  EXPECT_FALSE(unused.empty());
}

TEST(Language, CommandsAreTheCommandTable) {
  std::size_t rows = 0;
#define ALG_CHECK_ROW(kind, code, record, trace, event, word, closers, label, flags, fields)     \
  {                                                                                               \
    ++rows;                                                                                       \
    const language::Command& c = language::CommandOf(static_cast<language::Kind>(kind));          \
    EXPECT_EQ(static_cast<int>(c.Code), static_cast<int>(kind)) << #kind;                         \
    EXPECT_EQ(c.Name, #kind);                                                                     \
    EXPECT_EQ(c.Record, #record);                                                                 \
    EXPECT_EQ(c.Trace, CommandTraceName(kind));                                                   \
    EXPECT_EQ(c.Step, CommandEventName(kind));                                                    \
    EXPECT_EQ(c.Word, CommandWord(kind));                                                         \
    std::string joined;                                                                           \
    for (std::string_view w : c.Closers)                                                          \
      if (!w.empty()) joined += (joined.empty() ? "" : " ") + std::string(w);                     \
    EXPECT_EQ(joined, CommandClosers(kind)) << #kind;                                             \
    EXPECT_EQ(c.DumpLabel, CommandDumpLabelUtf8(kind));                                           \
    EXPECT_EQ(c.Writes, (CommandFlagsOf(kind) & cfWrites) != 0) << #kind;                         \
    EXPECT_EQ(c.Reads, (CommandFlagsOf(kind) & cfReads) != 0) << #kind;                           \
    EXPECT_EQ(c.LineAlone, (CommandFlagsOf(kind) & cfLineAlone) != 0) << #kind;                   \
    EXPECT_EQ(language::CommandOfStep(c.Step), &c);                                               \
    EXPECT_EQ(language::CommandOfDumpLabel(c.DumpLabel), &c);                                     \
  }
  ALG_COMMANDS(ALG_CHECK_ROW, ALG_COMMAND_NO_FIELDS)
#undef ALG_CHECK_ROW
  EXPECT_EQ(std::size(language::kCommands), rows);
  for (std::size_t i = 1; i < std::size(language::kCommands); ++i)
    EXPECT_LT(language::kCommands[i - 1].Code, language::kCommands[i].Code) << "in ascending code";
  EXPECT_EQ(language::CommandOfStep("nenhum"), nullptr);
}

// The token the real scanner reads first in `text`.
Token FirstToken(const std::string& text) {
  std::string path = TempPath("language-src");
  {
    std::ofstream f(path, std::ios::binary);
    f << text << "\n";
  }
  BeginRun(kFullDialect);
  SourceFile = OpenSourceFile(path);
  std::remove(path.c_str());
  Token t = NextToken();
  while (NextToken() != END_OF_INPUT) {
  }
  return t;
}

TEST(Language, OperatorsAreTheGrammarsAndTheScannerReadsTheirSpellings) {
  const std::vector<PrecedenceLevel>& levels = FullGrammar().Precedence;
  int top = 0;
  for (const PrecedenceLevel& l : levels) top = std::max(top, l.Level);
  std::size_t binary = 0;
  for (const PrecedenceLevel& l : levels) binary += l.Operators.size();
  std::size_t binary_seen = 0, prefix_seen = 0;
  for (const language::Operator& op : language::kOperators) {
    SCOPED_TRACE(std::string(op.Token));
    EXPECT_EQ(TokenName(FirstToken(std::string(op.Spelling))), op.Token) << "spelt " << op.Spelling;
    EXPECT_EQ(op.Priority, top - op.Level + 1);
    const PrecedenceLevel* level = nullptr;
    for (const PrecedenceLevel& l : levels)
      if (l.Level == op.Level) level = &l;
    ASSERT_NE(level, nullptr);
    if (op.Arity == 2) {
      ++binary_seen;
      EXPECT_TRUE(std::any_of(level->Operators.begin(), level->Operators.end(),
                              [&](Token t) { return TokenName(t) == op.Token; }));
      EXPECT_EQ(op.Associativity, level->Associativity == Assoc::Left ? "left" : "none");
    } else {
      ++prefix_seen;
      EXPECT_EQ(level->Associativity, Assoc::Prefix);
      EXPECT_EQ(op.Associativity, "prefix");
      // The production that takes the level begins with the operator.
      bool found = false;
      for (const Production& p : FullGrammar().Rules)
        found = found || (p.Precedence == op.Level && !p.Rhs.empty() && TokenName(p.Rhs[0]) == op.Token);
      EXPECT_TRUE(found);
    }
  }
  EXPECT_EQ(binary_seen, binary);
  EXPECT_EQ(prefix_seen, static_cast<std::size_t>(std::count_if(
                             levels.begin(), levels.end(), [](const PrecedenceLevel& l) { return l.Associativity == Assoc::Prefix; })));
  for (const language::Symbol& s : language::kSymbols)
    for (std::string_view spelling : s.Spellings)
      if (!spelling.empty()) {
        EXPECT_EQ(TokenName(FirstToken(std::string(spelling))), s.Token) << spelling;
      }
}

// The guide's table "Prioridade dos operadores": row N names, in its first code span, the
// spellings of the operators of priority N.
TEST(Language, TheGuidesPriorityTableIsTheOperators) {
  std::istringstream guide(ReadFile(ALG_SOURCE_DIR "/docs/guia.md"));
  std::map<int, std::set<std::string>> rows;
  bool in_table = false;
  for (std::string line; std::getline(guide, line);) {
    if (line == "### Prioridade dos operadores") in_table = true;
    else if (in_table && line.rfind("### ", 0) == 0) break;
    if (!in_table || line.rfind("| ", 0) != 0 || line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[2])))
      continue;
    const int priority = std::stoi(line.substr(2));
    const std::size_t open = line.find('`'), close = line.find('`', open + 1);
    ASSERT_NE(close, std::string::npos) << line;
    std::istringstream spellings(line.substr(open + 1, close - open - 1));
    for (std::string s; spellings >> s;) rows[priority].insert(s);
  }
  std::map<int, std::set<std::string>> want;
  for (const language::Operator& op : language::kOperators) want[op.Priority].insert(std::string(op.Spelling));
  EXPECT_EQ(rows, want);
}

// The interpreter's dumps that the program cases keep (expected.dmp) are read back by
// `alg arvore`'s reader, and together they hold every command kind's label: a new kind's
// case (tests/programs/run/) brings its dump.
TEST(Language, ArvoreReadsTheDumpsOfTheCasesWithEveryCommandLabel) {
  namespace fs = std::filesystem;
  std::set<std::string> read;
  std::size_t dumps = 0;
  for (const auto& e : fs::recursive_directory_iterator(ALG_SOURCE_DIR "/tests/programs")) {
    if (!e.is_regular_file() || e.path().filename() != "expected.dmp") continue;
    ++dumps;
    std::string error;
    dumptree::Outcome r = dumptree::Read(
        ReadFile(e.path().string()),
        [&](const dumptree::Record& node, std::string_view, std::size_t) {
          if (node.What == dumptree::Kind::Command) read.insert(node.Title);
          return true;
        },
        error);
    EXPECT_EQ(r, dumptree::Outcome::Read) << e.path() << ": " << error;
  }
  std::set<std::string> labels;
  for (const language::Command& c : language::kCommands) labels.insert(std::string(c.DumpLabel));
  EXPECT_EQ(read, labels);
  EXPECT_GT(dumps, 50u);
}

// The runs of three or more short quoted texts ("..." or '...', one line, at most 24
// characters) separated by commas in a source text.
std::vector<std::vector<std::string>> QuotedLists(const std::string& text) {
  std::vector<std::vector<std::string>> lists;
  std::vector<std::string> run;
  auto close = [&] {
    if (run.size() >= 3) lists.push_back(run);
    run.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char q = text[i];
    if (q != '"' && q != '\'') {
      ++i;
      continue;
    }
    const std::size_t end = text.find_first_of(std::string{q, '\n'}, i + 1);
    if (end == std::string::npos || text[end] != q || end - i - 1 > 24) {
      close();
      i = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    run.push_back(text.substr(i + 1, end - i - 1));
    i = end + 1;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) continue;
    }
    close();
  }
  close();
  return lists;
}

// No front end keeps a list of its own of the language's words: no source of the companion or
// of the page holds three or more quoted words in a row (a list) that are all reserved words,
// step names or dump labels. companion/diag is left out: its lists are checked against the
// interpreter's by its own tests (DiagScan).
TEST(Language, NoFrontEndKeepsItsOwnList) {
  std::set<std::string> words;
  for (std::string_view w : language::kReservedWords) words.emplace(w);
  for (const language::Command& c : language::kCommands) {
    words.emplace(c.Step);
    words.emplace(c.DumpLabel);
  }
  namespace fs = std::filesystem;
  std::size_t files = 0;
  for (const char* dir : {"/companion", "/web/src"}) {
    for (const auto& e : fs::recursive_directory_iterator(ALG_SOURCE_DIR + std::string(dir))) {
      const std::string path = e.path().string();
      if (!e.is_regular_file() || path.find("/companion/diag/") != std::string::npos) continue;
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".js") continue;
      ++files;
      for (const std::vector<std::string>& list : QuotedLists(ReadFile(path))) {
        const bool all_words =
            std::all_of(list.begin(), list.end(), [&](const std::string& w) { return words.count(w) != 0; });
        std::string shown;
        for (const std::string& w : list) shown += (shown.empty() ? "" : ", ") + w;
        EXPECT_FALSE(all_words) << path << " keeps a list of the language's words: " << shown;
      }
    }
  }
  EXPECT_GT(files, 20u);
}

// ---- language.json, read with a small JSON reader

struct Json;
using JsonList = std::vector<Json>;
using JsonObject = std::map<std::string, Json>;
struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonList>, std::shared_ptr<JsonObject>> v;
  const Json& operator[](const std::string& key) const { return std::get<std::shared_ptr<JsonObject>>(v)->at(key); }
  const JsonList& List() const { return *std::get<std::shared_ptr<JsonList>>(v); }
  const std::string& Text() const { return std::get<std::string>(v); }
  double Number() const { return std::get<double>(v); }
  bool Flag() const { return std::get<bool>(v); }
};

class JsonReader {
 public:
  explicit JsonReader(std::string text) : s_(std::move(text)) {}
  Json Value() {
    Blank();
    if (Eat('{')) {
      auto o = std::make_shared<JsonObject>();
      for (Blank(); !Eat('}'); Blank()) {
        Eat(',');
        Blank();
        std::string key = Value().Text();
        Blank();
        EXPECT_TRUE(Eat(':'));
        (*o)[key] = Value();
      }
      return {o};
    }
    if (Eat('[')) {
      auto l = std::make_shared<JsonList>();
      for (Blank(); !Eat(']'); Blank()) {
        Eat(',');
        l->push_back(Value());
      }
      return {l};
    }
    if (Eat('"')) {
      std::string out;
      while (at_ < s_.size() && s_[at_] != '"') {
        char c = s_[at_++];
        if (c == '\\') {
          c = s_[at_++];
          if (c == 'u') {
            out += static_cast<char>(std::stoi(s_.substr(at_, 4), nullptr, 16));
            at_ += 4;
            continue;
          }
        }
        out += c;
      }
      ++at_;
      return {out};
    }
    if (s_.compare(at_, 4, "true") == 0) return at_ += 4, Json{true};
    if (s_.compare(at_, 5, "false") == 0) return at_ += 5, Json{false};
    std::size_t used = 0;
    double d = std::stod(s_.substr(at_), &used);
    at_ += used;
    return {d};
  }

 private:
  void Blank() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  bool Eat(char c) {
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  std::string s_;
  std::size_t at_ = 0;
};

std::vector<std::string> TextsOf(const Json& list) {
  std::vector<std::string> out;
  for (const Json& j : list.List()) out.push_back(j.Text());
  return out;
}

TEST(Language, TheJsonSaysWhatTheHeaderSays) {
  const std::string text = ReadFile(ALG_GENERATED_DIR "/language.json");
  ASSERT_FALSE(text.empty());
  const Json j = JsonReader(text).Value();
  EXPECT_EQ(TextsOf(j["reservedWords"]), Strings(language::kReservedWords));
  EXPECT_EQ(TextsOf(j["unusedWords"]), Strings(language::kUnusedWords));
  EXPECT_EQ(TextsOf(j["liteFreeWords"]), Strings(language::kLiteFreeWords));
  ASSERT_EQ(j["otherSpellings"].List().size(), std::size(language::kOtherSpellings));
  for (std::size_t i = 0; i < std::size(language::kOtherSpellings); ++i) {
    EXPECT_EQ(j["otherSpellings"].List()[i]["word"].Text(), language::kOtherSpellings[i].Word);
    EXPECT_EQ(j["otherSpellings"].List()[i]["token"].Text(), language::kOtherSpellings[i].Token);
  }
  const JsonList& commands = j["commands"].List();
  ASSERT_EQ(commands.size(), std::size(language::kCommands));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const language::Command& c = language::kCommands[i];
    SCOPED_TRACE(std::string(c.Name));
    EXPECT_EQ(commands[i]["kind"].Text(), c.Name);
    EXPECT_EQ(commands[i]["code"].Number(), static_cast<double>(c.Code));
    EXPECT_EQ(commands[i]["record"].Text(), c.Record);
    EXPECT_EQ(commands[i]["trace"].Text(), c.Trace);
    EXPECT_EQ(commands[i]["step"].Text(), c.Step);
    EXPECT_EQ(commands[i]["word"].Text(), c.Word);
    EXPECT_EQ(TextsOf(commands[i]["closers"]), Strings(c.Closers));
    EXPECT_EQ(commands[i]["dumpLabel"].Text(), c.DumpLabel);
    EXPECT_EQ(commands[i]["writes"].Flag(), c.Writes);
    EXPECT_EQ(commands[i]["reads"].Flag(), c.Reads);
    EXPECT_EQ(commands[i]["lineAlone"].Flag(), c.LineAlone);
  }
  const JsonList& operators = j["operators"].List();
  ASSERT_EQ(operators.size(), std::size(language::kOperators));
  for (std::size_t i = 0; i < operators.size(); ++i) {
    const language::Operator& op = language::kOperators[i];
    EXPECT_EQ(operators[i]["token"].Text(), op.Token);
    EXPECT_EQ(operators[i]["spelling"].Text(), op.Spelling);
    EXPECT_EQ(operators[i]["arity"].Number(), op.Arity);
    EXPECT_EQ(operators[i]["associativity"].Text(), op.Associativity);
    EXPECT_EQ(operators[i]["level"].Number(), op.Level);
    EXPECT_EQ(operators[i]["priority"].Number(), op.Priority);
  }
  const JsonList& symbols = j["symbols"].List();
  ASSERT_EQ(symbols.size(), std::size(language::kSymbols));
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    EXPECT_EQ(symbols[i]["token"].Text(), language::kSymbols[i].Token);
    EXPECT_EQ(TextsOf(symbols[i]["spellings"]), Strings(language::kSymbols[i].Spellings));
  }
  const JsonList& codes = j["messageCodes"].List();
  ASSERT_EQ(codes.size(), std::size(language::kMessageCodes));
  for (std::size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(codes[i]["tipo"].Text(), language::kMessageCodes[i].Type);
    EXPECT_EQ(codes[i]["codigo"].Text(), language::kMessageCodes[i].Code);
  }
}

}  // namespace
