// The README's list of exit statuses against the programs' table.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/exit_status.h"
#include "test_util.h"

namespace {

// The README's paragraph on exit statuses, its white space made single spaces.
std::string ReadmeStatusParagraph() {
  std::string text = ReadFile(ALG_SOURCE_DIR "/README.md");
  std::string flat = std::regex_replace(text, std::regex("\\s+"), " ");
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
  const std::regex number("\\b[0-9]+\\b");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it)
    readme.insert(std::stoi(it->str()));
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
