// The vocabulary shared by scanner and parser: token codes, the value a token carries,
// and the keyword table type.
#pragma once
#include <cstdint>

#include "model/tree.h"
#include "platform/shortstring.h"

enum Token : std::int16_t {
  END_OF_INPUT = 0,
  ABRA = 257,
  ABS = 258,
  ALGORITMO = 259,
  ARQUIVO = 260,
  ARREDONDA = 261,
  ATE_QUE = 262,
  DE = 263,
  DECLARE = 264,
  E = 265,
  ENQUANTO = 266,
  ESCREVA = 267,
  ESCRITA = 268,
  EXP = 269,
  FECHE = 270,
  FIM_ALGORITMO = 271,
  FIM_ENQUANTO = 272,
  INTERROMPA = 273,
  FIM_FUNCAO = 274,
  FIM_REPITA = 275,
  FIM_SE = 276,
  FIM_SUBROTINA = 277,
  FUNCAO = 278,
  ITEM = 279,
  LEIA = 280,
  LEITURA = 281,
  LN = 282,
  LOG = 283,
  NAO = 284,
  OU = 285,
  QUOCIENTE = 286,
  REPITA = 287,
  RESTO = 288,
  SE = 289,
  ENTAO = 290,
  SENAO = 291,
  SENAO_SE = 292,
  SINAL = 293,
  SUB_ROTINA = 294,
  TRUNCA = 295,
  XOR = 296,
  FIM_DECLARE = 297,
  PARA = 298,
  ATE = 299,
  PASSO = 300,
  FIM_PARA = 301,
  NUMERICO = 302,  // also written REAL
  LOGICO = 303,
  LITERAL = 304,
  INTEIRO = 305,
  BYTE = 306,
  UBYTE = 307,
  WORD = 308,
  UWORD = 309,
  LETRA = 310,
  IDENT = 311,
  ASSIGN = 312,
  STRING_CONST = 313,
  COLON = 314,
  COMMA = 315,
  INT_CONST = 316,
  DOT = 317,
  DOTDOT = 318,
  EQ = 319,
  GE = 320,
  GT = 321,
  LBRACKET = 322,
  LE = 323,
  LPAREN = 324,
  LT = 325,
  MINUS = 326,
  NE = 327,
  PLUS = 328,
  RBRACKET = 329,
  REAL_CONST = 330,
  RPAREN = 331,
  SEMICOLON = 332,
  SLASH = 333,
  STAR = 334,
  STARSTAR = 335,
  ARROW = 336,
  NEWLINE = 337,
  // 338 is never produced
  BAD_CHAR = 339,
};

inline constexpr int kFirstToken = 257;
inline constexpr int kLastToken = 339;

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
