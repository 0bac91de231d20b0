// The semantic actions, named by the productions that carry them. The parse tables name
// each rule's action by its ActionId; RunAction dispatches on it.
#pragma once
#include <cstdint>

#include "lexer/tokens.h"

enum ActionId : std::uint8_t {
  actNone,
  actProgram,           // program -> header main_items NEWLINE FIM_ALGORITMO DOT
  actHeader,            // header -> ALGORITMO  (reduced dialect: enters the root)
  actHeaderName,        // header -> ALGORITMO IDENT
  actHeaderNameEnter,   // header -> ALGORITMO IDENT  (reduced dialect: enters the root)
  actDeclaration,       // declaration -> name_list var_type
  actNameListJoin,      // name_list -> IDENT COMMA name_list
  actNameListOne,       // name_list -> IDENT
  actCopy,              // R := V1
  actFileType,          // var_type -> ARQUIVO DE base_type
  actTypeReal,          // base_type -> NUMERICO
  actTypeLogical,       // base_type -> LOGICO
  actTypeString,        // base_type -> LITERAL
  actTypeStringLength,  // base_type -> LITERAL LBRACKET INT_CONST RBRACKET
  actBreak,             // command -> INTERROMPA
  actAssign,            // assignment -> IDENT ASSIGN expr
  actAdd,               // expr -> expr PLUS expr
  actSub,               // expr -> expr MINUS expr
  actMul,               // expr -> expr STAR expr
  actDiv,               // expr -> expr SLASH expr
  actParen,             // expr -> LPAREN expr RPAREN
  actNeg,               // expr -> MINUS expr
  actEq,                // expr -> expr EQ expr
  actNe,                // expr -> expr NE expr
  actLt,                // expr -> expr LT expr
  actGt,                // expr -> expr GT expr
  actLe,                // expr -> expr LE expr
  actGe,                // expr -> expr GE expr
  actAnd,               // expr -> expr E expr
  actOr,                // expr -> expr OU expr
  actXor,               // expr -> expr XOR expr
  actNot,               // expr -> NAO expr
  actIntConst,          // expr -> INT_CONST
  actRealConst,         // expr -> REAL_CONST
  actStringConst,       // expr -> STRING_CONST
  actIdent,             // expr -> IDENT
  actOpenThen,          // open_then_block -> (empty)
  actCloseIf,           // close_if_block -> (empty)
  actIfCommand,         // if_command -> if_head open_then_block if_bodies close_if_block FIM_SE
  actIfHead,            // if_head -> SE expr then_keyword
  actOpenElse,          // open_else_block -> (empty)
  actRead,              // read_command -> LEIA name_list
  actOpenWrite,         // open_write -> (empty)
  actWriteItemNext,     // write_items -> write_items COMMA expr
  actWriteItemFirst,    // write_items -> expr
  actOpenRepeat,        // open_repeat -> (empty)
  actCloseRepeat,       // close_repeat_block -> (empty)
  actRepeatCommand,     // repeat_command -> REPITA open_repeat command_list NEWLINE close_repeat_block repeat_end
  actRepeatEndPlain,    // repeat_end -> FIM_REPITA
  actRepeatEndCond,     // repeat_end -> ATE_QUE expr
  actCloseFor,          // close_for_block -> (empty)
  actForHead,           // for_head -> PARA IDENT DE expr ATE expr for_step
  actForStep,           // for_step -> PASSO expr
  actForNoStep,         // for_step -> (empty)
  actCloseWhile,        // close_while_block -> (empty)
  actWhileHead,         // while_head -> ENQUANTO expr
  actCount
};

// Runs an action. base[k] is the value of the k-th symbol of the right side (k = 1..n);
// base[0] is the entry below them, which for an empty rule is the symbol before the marker.
void RunAction(ActionId id, SemanticValue* base, SemanticValue& result);
