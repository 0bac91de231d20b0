// The reduced dialect: no while loop and no counted loop. ATE, FIM_PARA, PARA and PASSO are
// ordinary identifiers; ENQUANTO and FIM_ENQUANTO stay reserved. The source is opened
// before "Lendo...", the header actions enter the root, and the run ends with "Pronto.".
#include "driver/dialect.h"
#include "lexer/keywords.h"
#include "platform/cp850.h"

namespace {

constexpr KeywordEntry kWords[] = {
    {"ABRA", ABRA},
    {"ABS", ABS},
    {"ALGORITMO", ALGORITMO},
    {"ARQUIVO", ARQUIVO},
    {"ARREDONDA", ARREDONDA},
    {"ATE_QUE", ATE_QUE},
    {"BYTE", BYTE},
    {"DE", DE},
    {"DECLARE", DECLARE},
    {"E", E},
    {"ENQUANTO", ENQUANTO},
    {"ENTAO", ENTAO},
    {"ESCREVA", ESCREVA},
    {"ESCRITA", ESCRITA},
    {"EXP", EXP},
    {"FECHE", FECHE},
    {"FIM_ALGORITMO", FIM_ALGORITMO},
    {"FIM_DECLARE", FIM_DECLARE},
    {"FIM_ENQUANTO", FIM_ENQUANTO},
    {"FIM_FUNCAO", FIM_FUNCAO},
    {"FIM_REPITA", FIM_REPITA},
    {"FIM_SE", FIM_SE},
    {"FIM_SUBROTINA", FIM_SUBROTINA},
    {"FUNCAO", FUNCAO},
    {"INTEIRO", INTEIRO},
    {"INTERROMPA", INTERROMPA},
    {"ITEM", ITEM},
    {"LEIA", LEIA},
    {"LEITURA", LEITURA},
    {"LETRA", LETRA},
    {"LITERAL", LITERAL},
    {"LN", LN},
    {"LOG", LOG},
    {"LOGICO", LOGICO},
    {"NAO", NAO},
    {"NUMERICO", NUMERICO},
    {"OU", OU},
    {"QUOCIENTE", QUOCIENTE},
    {"REAL", NUMERICO},
    {"REPITA", REPITA},
    {"RESTO", RESTO},
    {"SE", SE},
    {"SENAO", SENAO},
    {"SENAO_SE", SENAO_SE},
    {"SINAL", SINAL},
    {"SUB_ROTINA", SUB_ROTINA},
    {"TRUNCA", TRUNCA},
    {"UBYTE", UBYTE},
    {"UWORD", UWORD},
    {"WORD", WORD},
    {"XOR", XOR},
};
static_assert(sizeof kWords / sizeof kWords[0] == 51);
static_assert(KeywordsSorted(kWords));
static_assert(KeywordsShort(kWords));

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
    {rsWriteLine, kDumping.view()},
    {rsDump, {}},
    {rsWriteLine, kDone.view()},
};

}  // namespace

const KeywordTable kLiteKeywords = {kWords, 51};

const Dialect kLiteDialect = {
    kLiteKeywords,
    &kLiteTables,
    kSteps,
    static_cast<int>(sizeof kSteps / sizeof kSteps[0]),
};
