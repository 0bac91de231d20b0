// The vocabulary shared by scanner and parser: token codes, the value a token carries,
// and the keyword table type.
#pragma once
#include <cstdint>

#include "model/tree.h"
#include "platform/shortstring.h"

// Every token with its code: RESERVED for a reserved word written as its name, OTHER for
// the rest. The enumeration, the token names and the keyword list are made from this one list.
#define ALG_TOKENS(RESERVED, OTHER) \
  OTHER(END_OF_INPUT, 0) \
  RESERVED(ABRA, 257) \
  RESERVED(ABS, 258) \
  RESERVED(ALGORITMO, 259) \
  RESERVED(ARQUIVO, 260) \
  RESERVED(ARREDONDA, 261) \
  RESERVED(ATE_QUE, 262) \
  RESERVED(DE, 263) \
  RESERVED(DECLARE, 264) \
  RESERVED(E, 265) \
  RESERVED(ENQUANTO, 266) \
  RESERVED(ESCREVA, 267) \
  RESERVED(ESCRITA, 268) \
  RESERVED(EXP, 269) \
  RESERVED(FECHE, 270) \
  RESERVED(FIM_ALGORITMO, 271) \
  RESERVED(FIM_ENQUANTO, 272) \
  RESERVED(INTERROMPA, 273) \
  RESERVED(FIM_FUNCAO, 274) \
  RESERVED(FIM_REPITA, 275) \
  RESERVED(FIM_SE, 276) \
  RESERVED(FIM_SUBROTINA, 277) \
  RESERVED(FUNCAO, 278) \
  RESERVED(ITEM, 279) \
  RESERVED(LEIA, 280) \
  RESERVED(LEITURA, 281) \
  RESERVED(LN, 282) \
  RESERVED(LOG, 283) \
  RESERVED(NAO, 284) \
  RESERVED(OU, 285) \
  RESERVED(QUOCIENTE, 286) \
  RESERVED(REPITA, 287) \
  RESERVED(RESTO, 288) \
  RESERVED(SE, 289) \
  RESERVED(ENTAO, 290) \
  RESERVED(SENAO, 291) \
  RESERVED(SENAO_SE, 292) \
  RESERVED(SINAL, 293) \
  RESERVED(SUB_ROTINA, 294) \
  RESERVED(TRUNCA, 295) \
  RESERVED(XOR, 296) \
  RESERVED(FIM_DECLARE, 297) \
  RESERVED(PARA, 298) \
  RESERVED(ATE, 299) \
  RESERVED(PASSO, 300) \
  RESERVED(FIM_PARA, 301) \
  RESERVED(NUMERICO, 302) /* also written REAL */ \
  RESERVED(LOGICO, 303) \
  RESERVED(LITERAL, 304) \
  RESERVED(INTEIRO, 305) \
  RESERVED(BYTE, 306) \
  RESERVED(UBYTE, 307) \
  RESERVED(WORD, 308) \
  RESERVED(UWORD, 309) \
  RESERVED(LETRA, 310) \
  OTHER(IDENT, 311) \
  OTHER(ASSIGN, 312) \
  OTHER(STRING_CONST, 313) \
  OTHER(COLON, 314) \
  OTHER(COMMA, 315) \
  OTHER(INT_CONST, 316) \
  OTHER(DOT, 317) \
  OTHER(DOTDOT, 318) \
  OTHER(EQ, 319) \
  OTHER(GE, 320) \
  OTHER(GT, 321) \
  OTHER(LBRACKET, 322) \
  OTHER(LE, 323) \
  OTHER(LPAREN, 324) \
  OTHER(LT, 325) \
  OTHER(MINUS, 326) \
  OTHER(NE, 327) \
  OTHER(PLUS, 328) \
  OTHER(RBRACKET, 329) \
  OTHER(REAL_CONST, 330) \
  OTHER(RPAREN, 331) \
  OTHER(SEMICOLON, 332) \
  OTHER(SLASH, 333) \
  OTHER(STAR, 334) \
  OTHER(STARSTAR, 335) \
  OTHER(ARROW, 336) \
  OTHER(NEWLINE, 337) \
  /* 338 is never produced */ \
  OTHER(BAD_CHAR, 339) \

enum Token : std::int16_t {
#define ALG_TOKEN_ENUM(name, code) name = code,
  ALG_TOKENS(ALG_TOKEN_ENUM, ALG_TOKEN_ENUM)
#undef ALG_TOKEN_ENUM
};

// The lowest and highest codes after END_OF_INPUT.
inline constexpr int kFirstToken = [] {
  int least = 1 << 15;
#define ALG_TOKEN_MIN(name, code) if (code != 0 && code < least) least = code;
  ALG_TOKENS(ALG_TOKEN_MIN, ALG_TOKEN_MIN)
#undef ALG_TOKEN_MIN
  return least;
}();
inline constexpr int kLastToken = [] {
  int most = 0;
#define ALG_TOKEN_MAX(name, code) if (code > most) most = code;
  ALG_TOKENS(ALG_TOKEN_MAX, ALG_TOKEN_MAX)
#undef ALG_TOKEN_MAX
  return most;
}();

// The value of a token (the global TokenValue holds the one just scanned) and the parser's
// semantic value. The scanner sets
// the member of the token (StrVal for identifiers, reserved words and strings; IntVal and
// RealVal for INT_CONST; RealVal for REAL_CONST) and leaves the rest as it was.
struct SemanticValue {
  String255 StrVal;
  // INT_CONST: IntVal is the literal's value saturated to 32 bits, RealVal its exact
  // decimal value as a double (literals above 32767 keep their value).
  std::int32_t IntVal = 0;
  // The source line of a shifted token, set by the parse engine; commands take it from
  // their first token.
  std::int32_t Line = 0;
  double RealVal = 0.0;
  VarType TypeVal = vtReal;
  Expression* ExprVal = nullptr;
  Command* CmdVal = nullptr;
};

struct KeywordEntry {
  const char* Word;  // upper case letters and underscore, at most 13 characters
  Token Code;
};

// A keyword table sorted in ascending byte order, which the binary search relies on.
struct KeywordTable {
  const KeywordEntry* Entries;
  int Count;
};
