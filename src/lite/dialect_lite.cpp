// The reduced dialect: no while loop and no counted loop. ATE, FIM_PARA, PARA and PASSO are
// ordinary identifiers; ENQUANTO and FIM_ENQUANTO stay reserved. The source is opened
// before "Lendo...", the header actions enter the root, and the run ends with "Pronto.".
#include "driver/dialect.h"
#include "lexer/keyword_list.h"
#include "lite/lite_words.h"
#include "platform/cp850.h"

namespace {

constexpr auto kWords = KeywordsWithout(kAllKeywords, kLiteFreeWords);

constexpr auto kExecuting = "Executando..."_cp850;
constexpr auto kReading = "Lendo..."_cp850;
constexpr auto kDumping = "Fazendo dump..."_cp850;
constexpr auto kDone = "Pronto."_cp850;

constexpr RunStep kSteps[] = {
    {rsPrompt, {}},
    {rsReadName, {}},
    {rsOpenSource, {}},
    {rsCreateRoot, {}},
    {rsWriteLine, kReading.view()},
    {rsParse, {}},
    {rsExecute, kExecuting.view()},
    {rsDump, kDumping.view()},
    {rsWriteLine, kDone.view()},
};

}  // namespace

const KeywordTable kLiteKeywords = {kWords.data(), static_cast<int>(kWords.size())};

const Dialect kLiteDialect = {
    kLiteKeywords,
    &kLiteTables,
    kSteps,
    static_cast<int>(sizeof kSteps / sizeof kSteps[0]),
    "algexec-lite",
};
