// The README's list of exit statuses against the programs' table.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "platform/exit_status.h"
#include "test_util.h"

namespace {

// The README's paragraph on exit statuses, its white space made single spaces.
std::string ReadmeStatusParagraph() {
  std::string text = ReadFile(ALG_SOURCE_DIR "/README.md");
  std::string flat;
  for (char c : text) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!space) flat += c;
    else if (!flat.empty() && flat.back() != ' ') flat += ' ';
  }
  std::size_t begin = flat.find("Exit status:");
  std::size_t end = flat.find("After a run-time error", begin);
  if (begin == std::string::npos || end == std::string::npos) return "";
  return flat.substr(begin, end - begin);
}

TEST(ExitStatus, ReadmeListsEveryStatusOfTheTableAndNoOther) {
  const std::string list = ReadmeStatusParagraph();
  ASSERT_FALSE(list.empty()) << "README.md has no paragraph beginning \"Exit status:\"";
  std::set<int> table;
  for (const ExitStatusRow& row : kExitStatuses) {
    if (!IsProgramStatus(row.Status)) continue;
    table.insert(row.Status);
    const std::string n = std::to_string(row.Status);
    const bool named = list.find(n + " " + row.Text) != std::string::npos ||
                       list.find(n + " after a " + row.Text) != std::string::npos ||
                       list.find(n + " after an " + row.Text) != std::string::npos;
    EXPECT_TRUE(named) << row.Name << " (" << n << " " << row.Text << ") is not in the README's list";
  }
  std::set<int> readme;
  // Every whole number of the paragraph (not the digits of "0x...").
  for (std::size_t i = 0; i < list.size();) {
    auto word = [&](std::size_t k) { return k < list.size() && std::isalnum(static_cast<unsigned char>(list[k])); };
    if (std::isdigit(static_cast<unsigned char>(list[i])) && (i == 0 || !word(i - 1))) {
      std::size_t j = i;
      while (j < list.size() && std::isdigit(static_cast<unsigned char>(list[j]))) ++j;
      if (!word(j)) readme.insert(std::stoi(list.substr(i, j - i)));
      i = j;
    } else {
      ++i;
    }
  }
  EXPECT_EQ(readme, table);
}

TEST(ExitStatus, StatusesAreDistinctAndFitAnExitCode) {
  std::set<int> seen;
  for (const ExitStatusRow& row : kExitStatuses) {
    EXPECT_TRUE(seen.insert(row.Status).second) << row.Name;
    EXPECT_GE(row.Status, 0);
    EXPECT_LE(row.Status, 255);
  }
}

}  // namespace
