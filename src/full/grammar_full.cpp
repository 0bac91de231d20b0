// The grammar of the full language, its productions numbered in the order of the rule table.
#include "parser/grammar.h"

namespace {

constexpr Symbol header = Nt(ntHeader), main_items = Nt(ntMainItems),
                 declare_block = Nt(ntDeclareBlock), declarations = Nt(ntDeclarations),
                 declaration = Nt(ntDeclaration), name_list = Nt(ntNameList),
                 var_type = Nt(ntVarType), base_type = Nt(ntBaseType), command = Nt(ntCommand),
                 assignment = Nt(ntAssignment), if_command = Nt(ntIfCommand),
                 read_command = Nt(ntReadCommand), write_command = Nt(ntWriteCommand),
                 repeat_command = Nt(ntRepeatCommand), while_command = Nt(ntWhileCommand),
                 for_command = Nt(ntForCommand), expr = Nt(ntExpr),
                 open_then_block = Nt(ntOpenThenBlock), close_if_block = Nt(ntCloseIfBlock),
                 if_head = Nt(ntIfHead), then_keyword = Nt(ntThenKeyword),
                 if_bodies = Nt(ntIfBodies), open_else_block = Nt(ntOpenElseBlock),
                 command_list = Nt(ntCommandList), open_write = Nt(ntOpenWrite),
                 write_items = Nt(ntWriteItems), open_repeat = Nt(ntOpenRepeat),
                 close_repeat_block = Nt(ntCloseRepeatBlock), repeat_end = Nt(ntRepeatEnd),
                 close_for_block = Nt(ntCloseForBlock), for_head = Nt(ntForHead),
                 for_step = Nt(ntForStep), close_while_block = Nt(ntCloseWhileBlock),
                 while_head = Nt(ntWhileHead);

Grammar Build() {
  Grammar g{"full", ntProgram, {}, OperatorPrecedence()};
  g.Rules = {
      // Program structure
      /*  1 */ {ntProgram, {header, main_items, NEWLINE, FIM_ALGORITMO, DOT}, actProgram},
      /*  2 */ {ntHeader, {ALGORITMO}, actNone},
      /*  3 */ {ntHeader, {ALGORITMO, IDENT}, actHeaderName},
      /*  4 */ {ntMainItems, {main_items, NEWLINE, declare_block}, actNone},
      /*  5 */ {ntMainItems, {main_items, NEWLINE, command}, actNone},
      /*  6 */ {ntMainItems, {}, actNone},
      // Declarations
      /*  7 */ {ntDeclareBlock, {DECLARE, NEWLINE, declarations, NEWLINE, FIM_DECLARE}, actNone},
      /*  8 */ {ntDeclarations, {declarations, NEWLINE, declaration}, actNone},
      /*  9 */ {ntDeclarations, {declaration}, actNone},
      /* 10 */ {ntDeclarations, {}, actNone},
      /* 11 */ {ntDeclaration, {name_list, var_type}, actDeclaration},
      /* 12 */ {ntNameList, {IDENT, COMMA, name_list}, actNameListJoin},
      /* 13 */ {ntNameList, {IDENT}, actNameListOne},
      /* 14 */ {ntVarType, {base_type}, actCopy},
      /* 15 */ {ntVarType, {ARQUIVO, DE, base_type}, actFileType},
      /* 16 */ {ntBaseType, {NUMERICO}, actTypeReal},
      /* 17 */ {ntBaseType, {LOGICO}, actTypeLogical},
      /* 18 */ {ntBaseType, {LITERAL}, actTypeString},
      /* 19 */ {ntBaseType, {LITERAL, LBRACKET, INT_CONST, RBRACKET}, actTypeStringLength},
      // Commands
      /* 20 */ {ntCommand, {assignment}, actCopy},
      /* 21 */ {ntCommand, {if_command}, actCopy},
      /* 22 */ {ntCommand, {read_command}, actCopy},
      /* 23 */ {ntCommand, {write_command}, actCopy},
      /* 24 */ {ntCommand, {repeat_command}, actCopy},
      /* 25 */ {ntCommand, {while_command}, actCopy},
      /* 26 */ {ntCommand, {for_command}, actCopy},
      /* 27 */ PlainCommand<ckBreak>(),  // command -> INTERROMPA
      /* 28 */ {ntAssignment, {IDENT, ASSIGN, expr}, actAssign},
      // Expressions
      /* 29 */ {ntExpr, {expr, PLUS, expr}, actAdd},
      /* 30 */ {ntExpr, {expr, MINUS, expr}, actSub},
      /* 31 */ {ntExpr, {expr, STAR, expr}, actMul},
      /* 32 */ {ntExpr, {expr, SLASH, expr}, actDiv},
      /* 33 */ {ntExpr, {LPAREN, expr, RPAREN}, actParen},
      /* 34 */ {ntExpr, {MINUS, expr}, actNeg, kPrefixMinusLevel},
      /* 35 */ {ntExpr, {expr, EQ, expr}, actEq},
      /* 36 */ {ntExpr, {expr, NE, expr}, actNe},
      /* 37 */ {ntExpr, {expr, LT, expr}, actLt},
      /* 38 */ {ntExpr, {expr, GT, expr}, actGt},
      /* 39 */ {ntExpr, {expr, LE, expr}, actLe},
      /* 40 */ {ntExpr, {expr, GE, expr}, actGe},
      /* 41 */ {ntExpr, {expr, E, expr}, actAnd},
      /* 42 */ {ntExpr, {expr, OU, expr}, actOr},
      /* 43 */ {ntExpr, {expr, XOR, expr}, actXor},
      /* 44 */ {ntExpr, {NAO, expr}, actNot, kNaoLevel},
      /* 45 */ {ntExpr, {INT_CONST}, actIntConst},
      /* 46 */ {ntExpr, {REAL_CONST}, actRealConst},
      /* 47 */ {ntExpr, {STRING_CONST}, actStringConst},
      /* 48 */ {ntExpr, {IDENT}, actIdent},
      // Conditional
      /* 49 */ {ntOpenThenBlock, {}, actOpenThen},
      /* 50 */ {ntCloseIfBlock, {}, actCloseIf},
      /* 51 */ {ntIfCommand, {if_head, open_then_block, if_bodies, close_if_block, FIM_SE}, actIfCommand},
      /* 52 */ {ntIfHead, {SE, expr, then_keyword}, actIfHead},
      /* 53 */ {ntThenKeyword, {ENTAO}, actNone},
      /* 54 */ {ntThenKeyword, {NEWLINE, ENTAO}, actNone},
      /* 55 */ {ntIfBodies, {command_list, NEWLINE}, actNone},
      /* 56 */ {ntOpenElseBlock, {}, actOpenElse},
      /* 57 */ {ntIfBodies, {command_list, NEWLINE, open_else_block, SENAO, command_list, NEWLINE}, actNone},
      /* 58 */ {ntIfBodies, {}, actNone},
      // Block bodies, read and write
      /* 59 */ {ntCommandList, {command_list, NEWLINE, command}, actNone},
      /* 60 */ {ntCommandList, {command}, actNone},
      /* 61 */ {ntCommandList, {}, actNone},
      /* 62 */ {ntReadCommand, {LEIA, name_list}, actRead},
      /* 63 */ {ntOpenWrite, {}, actOpenWrite},
      /* 64 */ {ntWriteCommand, {ESCREVA, open_write, write_items}, actNone},
      /* 65 */ {ntWriteItems, {write_items, COMMA, expr}, actWriteItemNext},
      /* 66 */ {ntWriteItems, {expr}, actWriteItemFirst},
      // Loops
      /* 67 */ {ntOpenRepeat, {}, actOpenRepeat},
      /* 68 */ {ntCloseRepeatBlock, {}, actCloseRepeat},
      /* 69 */ {ntRepeatCommand, {REPITA, open_repeat, command_list, NEWLINE, close_repeat_block, repeat_end}, actRepeatCommand},
      /* 70 */ {ntRepeatEnd, {FIM_REPITA}, actRepeatEndPlain},
      /* 71 */ {ntRepeatEnd, {ATE_QUE, expr}, actRepeatEndCond},
      /* 72 */ {ntCloseForBlock, {}, actCloseFor},
      /* 73 */ {ntForCommand, {for_head, command_list, NEWLINE, close_for_block, FIM_PARA}, actCopy},
      /* 74 */ {ntForHead, {PARA, IDENT, DE, expr, ATE, expr, for_step}, actForHead},
      /* 75 */ {ntForStep, {PASSO, expr}, actForStep},
      /* 76 */ {ntForStep, {}, actForNoStep},
      /* 77 */ {ntCloseWhileBlock, {}, actCloseWhile},
      /* 78 */ {ntWhileCommand, {while_head, command_list, NEWLINE, close_while_block, FIM_ENQUANTO}, actCopy},
      /* 79 */ {ntWhileHead, {ENQUANTO, expr}, actWhileHead},
  };
  return g;
}

}  // namespace

const Grammar& FullGrammar() {
  static const Grammar g = Build();
  return g;
}
