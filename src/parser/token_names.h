// The names of the token codes as the grammar writes them, for traces, table comments and
// conflict reports.
#pragma once
#include <string_view>

#include "lexer/tokens.h"

inline std::string_view TokenName(int code) {
  switch (code) {
    case END_OF_INPUT: return "END_OF_INPUT";
    case ABRA: return "ABRA";
    case ABS: return "ABS";
    case ALGORITMO: return "ALGORITMO";
    case ARQUIVO: return "ARQUIVO";
    case ARREDONDA: return "ARREDONDA";
    case ATE_QUE: return "ATE_QUE";
    case DE: return "DE";
    case DECLARE: return "DECLARE";
    case E: return "E";
    case ENQUANTO: return "ENQUANTO";
    case ESCREVA: return "ESCREVA";
    case ESCRITA: return "ESCRITA";
    case EXP: return "EXP";
    case FECHE: return "FECHE";
    case FIM_ALGORITMO: return "FIM_ALGORITMO";
    case FIM_ENQUANTO: return "FIM_ENQUANTO";
    case INTERROMPA: return "INTERROMPA";
    case FIM_FUNCAO: return "FIM_FUNCAO";
    case FIM_REPITA: return "FIM_REPITA";
    case FIM_SE: return "FIM_SE";
    case FIM_SUBROTINA: return "FIM_SUBROTINA";
    case FUNCAO: return "FUNCAO";
    case ITEM: return "ITEM";
    case LEIA: return "LEIA";
    case LEITURA: return "LEITURA";
    case LN: return "LN";
    case LOG: return "LOG";
    case NAO: return "NAO";
    case OU: return "OU";
    case QUOCIENTE: return "QUOCIENTE";
    case REPITA: return "REPITA";
    case RESTO: return "RESTO";
    case SE: return "SE";
    case ENTAO: return "ENTAO";
    case SENAO: return "SENAO";
    case SENAO_SE: return "SENAO_SE";
    case SINAL: return "SINAL";
    case SUB_ROTINA: return "SUB_ROTINA";
    case TRUNCA: return "TRUNCA";
    case XOR: return "XOR";
    case FIM_DECLARE: return "FIM_DECLARE";
    case PARA: return "PARA";
    case ATE: return "ATE";
    case PASSO: return "PASSO";
    case FIM_PARA: return "FIM_PARA";
    case NUMERICO: return "NUMERICO";
    case LOGICO: return "LOGICO";
    case LITERAL: return "LITERAL";
    case INTEIRO: return "INTEIRO";
    case BYTE: return "BYTE";
    case UBYTE: return "UBYTE";
    case WORD: return "WORD";
    case UWORD: return "UWORD";
    case LETRA: return "LETRA";
    case IDENT: return "IDENT";
    case ASSIGN: return "ASSIGN";
    case STRING_CONST: return "STRING_CONST";
    case COLON: return "COLON";
    case COMMA: return "COMMA";
    case INT_CONST: return "INT_CONST";
    case DOT: return "DOT";
    case DOTDOT: return "DOTDOT";
    case EQ: return "EQ";
    case GE: return "GE";
    case GT: return "GT";
    case LBRACKET: return "LBRACKET";
    case LE: return "LE";
    case LPAREN: return "LPAREN";
    case LT: return "LT";
    case MINUS: return "MINUS";
    case NE: return "NE";
    case PLUS: return "PLUS";
    case RBRACKET: return "RBRACKET";
    case REAL_CONST: return "REAL_CONST";
    case RPAREN: return "RPAREN";
    case SEMICOLON: return "SEMICOLON";
    case SLASH: return "SLASH";
    case STAR: return "STAR";
    case STARSTAR: return "STARSTAR";
    case ARROW: return "ARROW";
    case NEWLINE: return "NEWLINE";
    case BAD_CHAR: return "BAD_CHAR";
    default: return "?";
  }
}
