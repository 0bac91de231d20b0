// The full language: every reserved word, the grammar with the while and counted loops,
// and the run sequence that writes "Lendo..." before it opens the source.
#include "driver/dialect.h"
#include "lexer/keyword_list.h"
#include "platform/cp850.h"

namespace {


constexpr auto kExecuting = "Executando..."_cp850;
constexpr auto kReading = "Lendo..."_cp850;
constexpr auto kDumping = "Fazendo dump"_cp850;

constexpr RunStep kSteps[] = {
    {rsPrompt, {}},
    {rsReadName, {}},
    {rsWriteLine, kReading.view()},
    {rsOpenSource, {}},
    {rsCreateRoot, {}},
    {rsEnterRoot, {}},
    {rsParse, {}},
    {rsCloseSource, {}},
    {rsExecute, kExecuting.view()},
    {rsDump, kDumping.view()},
};

}  // namespace

const KeywordTable kFullKeywords = {kAllKeywords.data(), static_cast<int>(kAllKeywords.size())};

const Dialect kFullDialect = {
    kFullKeywords,
    &kFullTables,
    kSteps,
    static_cast<int>(sizeof kSteps / sizeof kSteps[0]),
    "algexec",
};
