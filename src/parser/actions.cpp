// The semantic actions: they build the syntax tree while the source is read and apply the
// type rules. The first error reports its message and asks the engine to abort; the action
// still completes its remaining steps.
#include "parser/actions.h"

#include <algorithm>

#include "model/arena.h"
#include "model/tree.h"
#include "parser/engine.h"

namespace {

enum TypeCheck { tcOk = 0, tcMismatch = 1, tcInvalid = 2 };

void Report(MessageId message) {
  ReportError(message);
  AbortParse();
}

VarType TypeOf(const Expression* e) {
  return e != nullptr && e->Value != nullptr ? e->Value->VarType : vtReserved1;
}

// A command of the current routine; `first` is the value of the command's first token.
Command* NewCommand(CommandKind kind, const SemanticValue& first) {
  Command* c = AddCommand(CurrentRoutine->Commands, kind);
  c->Line = first.Line;
  return c;
}
template <class Record>
Record* NewCommand(const SemanticValue& first) {
  return As<Record>(NewCommand(Record::kKind, first));
}

// A nameless record in no list whose value part is set by the caller.
ValueRecord* Anonymous(VarType type) {
  ValueRecord* v = ArenaNew<ValueRecord>();
  v->VarType = type;
  return v;
}

Expression* NumberNode(double x) {
  ValueRecord* v = Anonymous(vtReal);
  v->RealValue = x;
  return NewValueNode(v);
}

// The type rule of an operator node; on acceptance the result slot gets its type and its
// initial value.
TypeCheck ResolveExprType(Expression* e) {
  VarType left = TypeOf(e->Left);
  bool infix = e->Kind != ekNeg && e->Kind != ekNot;
  if (infix && TypeOf(e->Right) != left) return tcMismatch;
  VarType result;
  switch (e->Kind) {
    case ekAdd:
      if (left != vtReal && left != vtString) return tcInvalid;
      result = left;
      break;
    case ekSub:
    case ekMul:
    case ekDiv:
    case ekNeg:
      if (left != vtReal) return tcInvalid;
      result = vtReal;
      break;
    case ekEq:
    case ekNe:
      if (left != vtReal && left != vtString && left != vtBoolean) return tcInvalid;
      result = vtBoolean;
      break;
    case ekLt:
    case ekGt:
    case ekLe:
    case ekGe:
      if (left != vtReal && left != vtString) return tcInvalid;
      result = vtBoolean;
      break;
    case ekOr:
    case ekAnd:
    case ekXor:
    case ekNot:
      if (left != vtBoolean) return tcInvalid;
      result = vtBoolean;
      break;
    default:
      return tcInvalid;
  }
  e->Value->VarType = result;
  if (result == vtString) {
    // A join's text buffer is taken when the join is first evaluated or prepared: most
    // joins of a big program never run. Until then the result has no text.
    e->Value->TextCapacity = 255;
    e->Value->Text = nullptr;
  } else {
    InitValue(e->Value);
  }
  return tcOk;
}

void CheckExpr(Expression* e) {
  switch (ResolveExprType(e)) {
    case tcMismatch:
      Report(msgTiposIncompativeis);
      break;
    case tcInvalid:
      Report(msgExpressaoInvalida);
      break;
    case tcOk:
      break;
  }
}

// expr -> expr OP expr, and the prefix forms with right absent. The result slot's type is
// meaningful only once the type rule accepts.
Expression* OperatorNode(ExprKind kind, Expression* left, Expression* right) {
  Expression* e = NewOperatorNode(kind, Anonymous(vtReal), left, right);
  CheckExpr(e);
  return e;
}

void Infix(ExprKind kind, SemanticValue* v, SemanticValue& r) {
  r.ExprVal = OperatorNode(kind, v[1].ExprVal, v[3].ExprVal);
}

void Prefix(ExprKind kind, SemanticValue* v, SemanticValue& r) {
  r.ExprVal = OperatorNode(kind, v[2].ExprVal, nullptr);
}

void RequireLogical(const Expression* condition) {
  if (TypeOf(condition) != vtBoolean) Report(msgPrecisaTipoLogico);
}

void RequireNumeric(const Expression* e) {
  if (TypeOf(e) != vtReal) Report(msgPrecisaTipoNumerico);
}

void SetProgramName(const SemanticValue& name) { CurrentRoutine->Name.assign(name.StrVal.view()); }

}  // namespace

// Each case names the rules that carry its action by their numbers in the full grammar
// (full/grammar_full.cpp); v[k] is the value of the k-th symbol of the rule's right side.
void RunAction(ActionId id, CommandKind kind, SemanticValue* v, SemanticValue& r) {
  switch (id) {
    case actNone:
      break;

    // program: rule 1
    case actProgram:
      AcceptParse();
      break;
    // header: rule 2 in the reduced dialect, which enters the root here
    case actHeader:
      CurrentRoutine = ProgramRoot;
      break;
    // header: rule 3
    case actHeaderName:
      SetProgramName(v[2]);
      break;
    // header: rule 3 in the reduced dialect, which enters the root here
    case actHeaderNameEnter:
      CurrentRoutine = ProgramRoot;
      SetProgramName(v[2]);
      break;

    // declaration: rule 11
    case actDeclaration:
      AddVarNames(CurrentRoutine->Vars, v[1].StrVal.view(), v[2].TypeVal);
      break;
    // name_list: rule 12
    case actNameListJoin: {
      String255 joined = v[1].StrVal;
      joined.append(";");
      joined.append(v[3].StrVal.view());
      r.StrVal = joined;
      break;
    }
    // name_list: rule 13
    case actNameListOne:
      r.StrVal = v[1].StrVal;
      break;
    // the rules that pass their one value on: 14, 20, 21, 22, 23, 24, 25, 26, 73, 78
    case actCopy:
      r = v[1];
      break;
    // var_type: rule 15
    case actFileType:
      r.TypeVal = vtFile;
      TypeParam = v[3].TypeVal;  // a length stated for a string element is dropped
      break;
    // base_type: rule 16
    case actTypeReal:
      r.TypeVal = vtReal;
      break;
    // base_type: rule 17
    case actTypeLogical:
      r.TypeVal = vtBoolean;
      break;
    // base_type: rule 18
    case actTypeString:
      TypeParam = 255;
      r.TypeVal = vtString;
      break;
    // base_type: rule 19
    case actTypeStringLength:
      // A stated length above 255 is taken as 255.
      TypeParam = std::min<std::int32_t>(v[3].IntVal, 255);
      r.TypeVal = vtString;
      break;

    // command: rule 27, and every command -> WORD of a command without operands: the rule
    // names the kind it builds
    case actPlainCommand:
      NewCommand(kind, v[1]);
      break;
    // assignment: rule 28
    case actAssign: {
      auto* c = NewCommand<AssignCommand>(v[1]);
      c->Source = v[3].ExprVal;
      c->Destination = FindVar(CurrentRoutine->Vars, v[1].StrVal.view());
      if (c->Destination == nullptr) Report(msgIdentificadorDesconhecido);
      else if (c->Destination->VarType != TypeOf(c->Source)) Report(msgTiposIncompativeis);
      break;
    }

    // expr: rule 29 (and the other infix operators below)
    case actAdd: Infix(ekAdd, v, r); break;
    case actSub: Infix(ekSub, v, r); break;
    case actMul: Infix(ekMul, v, r); break;
    case actDiv: Infix(ekDiv, v, r); break;
    case actEq: Infix(ekEq, v, r); break;
    case actNe: Infix(ekNe, v, r); break;
    case actLt: Infix(ekLt, v, r); break;
    case actGt: Infix(ekGt, v, r); break;
    case actLe: Infix(ekLe, v, r); break;
    case actGe: Infix(ekGe, v, r); break;
    case actAnd: Infix(ekAnd, v, r); break;
    case actOr: Infix(ekOr, v, r); break;
    case actXor: Infix(ekXor, v, r); break;
    // expr: rule 34
    case actNeg: Prefix(ekNeg, v, r); break;
    // expr: rule 44
    case actNot: Prefix(ekNot, v, r); break;
    // expr: rule 33
    case actParen:
      r.ExprVal = v[2].ExprVal;
      break;
    // expr: rule 45 (the literal's exact value, also above 32767)
    case actIntConst:
      r.ExprVal = NumberNode(v[1].RealVal);
      break;
    // expr: rule 46
    case actRealConst:
      r.ExprVal = NumberNode(v[1].RealVal);
      break;
    // expr: rule 47 (a holder whose capacity is the literal's length)
    case actStringConst: {
      ValueRecord* holder = Anonymous(vtString);
      TypeParam = static_cast<std::int32_t>(v[1].StrVal.size());
      InitValue(holder);
      holder->SetText(v[1].StrVal.view());
      r.ExprVal = NewValueNode(holder);
      break;
    }
    // expr: rule 48 (the declared variable itself, shared)
    case actIdent:
      r.ExprVal = NewValueNode(FindVar(CurrentRoutine->Vars, v[1].StrVal.view()));
      if (r.ExprVal->Value == nullptr) Report(msgIdentificadorDesconhecido);
      break;

    // open_then_block: rule 49
    case actOpenThen:
      EnterBlock(As<IfCommand>(v[0].CmdVal)->ThenBlock);
      break;
    // close_if_block: rule 50
    case actCloseIf:
      LeaveBlock();
      break;
    // if_command: rule 51
    case actIfCommand:
      r.CmdVal = v[1].CmdVal;
      break;
    // if_head: rule 52
    case actIfHead: {
      auto* c = NewCommand<IfCommand>(v[1]);
      r.CmdVal = c;
      c->Condition = v[2].ExprVal;
      RequireLogical(c->Condition);
      break;
    }
    // open_else_block: rule 56
    case actOpenElse:
      EnterElse();
      break;

    // read_command: rule 62
    case actRead: {
      auto* c = NewCommand<ReadCommand>(v[1]);
      r.CmdVal = c;
      AddVarNames(c->Items, v[2].StrVal.view(), vtReference);
      ResolveRefs(c->Items, CurrentRoutine->Vars);
      if (TypeParam != 0) Report(msgIdentificadorDesconhecido);
      break;
    }
    // open_write: rule 63
    case actOpenWrite: {
      auto* c = NewCommand<WriteCommand>(v[0]);  // v[0]: ESCREVA
      r.CmdVal = c;
      CurrentWriteList = c->Items;
      break;
    }
    // write_items: rule 65
    case actWriteItemNext:
      AddVar(CurrentWriteList, {}, vtExpression)->Expr = v[3].ExprVal;
      break;
    // write_items: rule 66
    case actWriteItemFirst:
      AddVar(CurrentWriteList, {}, vtExpression)->Expr = v[1].ExprVal;
      break;

    // open_repeat: rule 67
    case actOpenRepeat: {
      auto* c = NewCommand<RepeatCommand>(v[0]);  // v[0]: REPITA
      r.CmdVal = c;
      v[0].CmdVal = c;  // the entry of REPITA carries the command to the end of the loop
      EnterBlock(c->Blocks->First);
      break;
    }
    // close_repeat_block: rule 68
    case actCloseRepeat:
      LeaveBlock();
      break;
    // repeat_command: rule 69
    case actRepeatCommand: {
      auto* c = As<RepeatCommand>(v[1].CmdVal);
      r.CmdVal = c;
      c->Condition = v[6].ExprVal;
      if (c->Condition != nullptr) {
        c->Line = v[6].Line;  // a repeat loop's rows are its exit tests: the line of ATE_QUE
        RequireLogical(c->Condition);
      }
      break;
    }
    // repeat_end: rule 70
    case actRepeatEndPlain:
      r.ExprVal = nullptr;
      break;
    // repeat_end: rule 71
    case actRepeatEndCond:
      r.ExprVal = v[2].ExprVal;
      r.Line = v[1].Line;
      break;

    // close_for_block: rule 72
    case actCloseFor:
      LeaveBlock();
      break;
    // for_head: rule 74
    case actForHead: {
      auto* c = NewCommand<ForCommand>(v[1]);
      c->IndexVar = FindVar(CurrentRoutine->Vars, v[2].StrVal.view());
      if (c->IndexVar == nullptr) Report(msgIdentificadorDesconhecido);
      // The loop stores numbers into its index: any other type would be damaged.
      else if (c->IndexVar->VarType != vtReal) Report(msgTiposIncompativeis);
      c->InitialValue = v[4].ExprVal;
      RequireNumeric(c->InitialValue);
      c->FinalValue = v[6].ExprVal;
      RequireNumeric(c->FinalValue);
      c->Step = v[7].ExprVal;
      RequireNumeric(c->Step);
      r.CmdVal = c;
      EnterBlock(c->Blocks->First);
      break;
    }
    // for_step: rule 75
    case actForStep:
      r.ExprVal = v[2].ExprVal;
      break;
    // for_step: rule 76 (the constant step 1)
    case actForNoStep:
      r.ExprVal = NumberNode(1.0);
      break;
    // close_while_block: rule 77
    case actCloseWhile:
      LeaveBlock();
      break;
    // while_head: rule 79
    case actWhileHead: {
      auto* c = NewCommand<WhileCommand>(v[1]);
      r.CmdVal = c;
      c->Condition = v[2].ExprVal;
      RequireLogical(c->Condition);
      EnterBlock(c->Blocks->First);
      break;
    }

    case actCount:
      break;
  }
}
