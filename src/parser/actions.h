// The semantic actions. The parse tables name each rule's action by its ActionId, and the
// command kind of a rule that builds a command without operands; RunAction dispatches on them.
#pragma once
#include <cstdint>

#include "lexer/tokens.h"

// Every action, in the order of the enumeration. The productions that carry each one are
// written once, in the grammar (full/grammar_full.cpp); the parse tables hold their text.
#define ALG_ACTIONS(X) \
  X(actNone) \
  X(actProgram) \
  X(actHeader) \
  X(actHeaderName) \
  X(actHeaderNameEnter) \
  X(actDeclaration) \
  X(actNameListJoin) \
  X(actNameListOne) \
  X(actCopy) \
  X(actFileType) \
  X(actTypeReal) \
  X(actTypeLogical) \
  X(actTypeString) \
  X(actTypeStringLength) \
  X(actPlainCommand) \
  X(actAssign) \
  X(actAdd) \
  X(actSub) \
  X(actMul) \
  X(actDiv) \
  X(actParen) \
  X(actNeg) \
  X(actEq) \
  X(actNe) \
  X(actLt) \
  X(actGt) \
  X(actLe) \
  X(actGe) \
  X(actAnd) \
  X(actOr) \
  X(actXor) \
  X(actNot) \
  X(actIntConst) \
  X(actRealConst) \
  X(actStringConst) \
  X(actIdent) \
  X(actOpenThen) \
  X(actCloseIf) \
  X(actIfCommand) \
  X(actIfHead) \
  X(actOpenElse) \
  X(actRead) \
  X(actOpenWrite) \
  X(actWriteItemNext) \
  X(actWriteItemFirst) \
  X(actOpenRepeat) \
  X(actCloseRepeat) \
  X(actRepeatCommand) \
  X(actRepeatEndPlain) \
  X(actRepeatEndCond) \
  X(actCloseFor) \
  X(actForHead) \
  X(actForStep) \
  X(actForNoStep) \
  X(actCloseWhile) \
  X(actWhileHead) \

enum ActionId : std::uint8_t {
#define ALG_ACTION_ENUM(name) name,
  ALG_ACTIONS(ALG_ACTION_ENUM)
#undef ALG_ACTION_ENUM
  actCount
};

// The kind of the rules that build no command of a kind they name (every rule but the ones of
// actPlainCommand): no command has the code 0.
inline constexpr CommandKind kNoCommand = CommandKind{0};

// Runs an action. kind is the rule's command kind (actPlainCommand builds it). base[k] is the
// value of the k-th symbol of the right side (k = 1..n); base[0] is the entry below them, which
// for an empty rule is the symbol before the marker.
void RunAction(ActionId id, CommandKind kind, SemanticValue* base, SemanticValue& result);
