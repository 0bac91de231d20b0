// The message list against the programs' sources: every message of data/mensagens.tsv is
// raised somewhere by its code, and no text of the table is written again as a literal. A
// raise site whose code has no row does not compile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/messages.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;

struct SourceFile {
  std::string path;  // relative to src/
  std::string code;  // without its comments
};

// The text of a C++ source with its comments blanked out; literals are kept as they are.
std::string WithoutComments(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const std::size_t start = i;
      for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i)
        if (text[i] == '\\') ++i;
      out.append(text, start, i - start + 1);
    } else if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The programs' sources, but the header that declares the list.
std::vector<SourceFile> Sources() {
  const fs::path src = fs::path(ALG_SOURCE_DIR) / "src";
  std::vector<SourceFile> files;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string path = fs::relative(e.path(), src).generic_string();
    if (path == "platform/messages.h") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    files.push_back({path, WithoutComments(text.str())});
  }
  return files;
}

bool IdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether `code` holds `name` as a whole identifier.
bool HasIdentifier(const std::string& code, const std::string& name) {
  for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
    const bool starts = at == 0 || !IdentifierChar(code[at - 1]);
    const bool ends = at + name.size() == code.size() || !IdentifierChar(code[at + name.size()]);
    if (starts && ends) return true;
  }
  return false;
}

TEST(Messages, EveryRowIsRaisedByItsCode) {
  const std::vector<SourceFile> files = Sources();
  ASSERT_GT(files.size(), 20u);
  const char* const names[] = {
#define ALG_MESSAGE_NAME(name, code, text) "msg" #name,
      ALG_MESSAGES(ALG_MESSAGE_NAME)
#undef ALG_MESSAGE_NAME
  };
  for (const char* name : names) {
    bool raised = false;
    for (const SourceFile& f : files) raised = raised || HasIdentifier(f.code, name);
    EXPECT_TRUE(raised) << name << ": a row of data/mensagens.tsv that no source raises";
  }
}

TEST(Messages, NoTextOfTheTableIsWrittenAgainInTheSources) {
  const std::vector<SourceFile> files = Sources();
  int checked = 0;
  for (const alg::Message& m : alg::MessageTable::Builtin().Rows()) {
    if (m.tipo == "execucao") continue;  // written from the number
    ++checked;
    for (const SourceFile& f : files)
      EXPECT_EQ(f.code.find('"' + m.texto), std::string::npos)
          << "src/" << f.path << " writes \"" << m.texto << "\": raise msg... of " << m.codigo << " instead";
  }
  EXPECT_EQ(checked, static_cast<int>(kMessageCount));
}

// The scanner that the two checks stand on.
TEST(Messages, CommentsAreLeftOutAndLiteralsKept) {
  EXPECT_EQ(WithoutComments("a // msgX\nb /* msgY\n */ c \"// d\" '\"' \"e\\\"//\""),
            "a \nb   c \"// d\" '\"' \"e\\\"//\"");
  EXPECT_TRUE(HasIdentifier("f(msgYytextOverflow);", "msgYytextOverflow"));
  EXPECT_FALSE(HasIdentifier("msgYytextOverflowX msgYytextOverflow_ XmsgYytextOverflow", "msgYytextOverflow"));
}

}  // namespace
