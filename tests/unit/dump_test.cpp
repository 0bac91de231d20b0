// The dump of trees built through the model's own operations, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "dump/dump.h"
#include "model/arena.h"
#include "model/tree.h"
#include "test_util.h"

namespace {

// The constant is a variable without a name, which is why the expected dumps have "Variável"
// followed by a space and nothing more.
Expression* Const(double x) {
  ValueRecord* v = NewVariable(vtReal);
  v->RealValue = x;
  return NewValueNode(v);
}

// Wraps a declared variable in a value node, so the dump shows that variable's name and value
// inside the expression.
Expression* Use(Variable* v) { return NewValueNode(v); }

// The operator gets a new unnamed variable of the result type to hold its value. Unary operators
// pass null as the right operand, and their dump then has a single "->Parâmetro" without a number.
Expression* Op(ExprKind k, Expression* l, Expression* r, VarType result) {
  return NewOperatorNode(k, NewVariable(result), l, r);
}

// DumpProgram writes to a file, so the text goes through a temporary one that is removed before
// the comparison. ReadFile has to come before the removal.
std::string Dump(Routine* root) {
  std::string path = TempPath("dump");
  DumpProgram(root, path);
  std::string text = ReadFile(path);
  std::remove(path.c_str());
  return text;
}

TEST(Dump, AssignmentOfASum) {
  Routine* root = CreateRootRoutine();
  root->Name.assign("TESTE");
  Variable* x = AddVar(root->Vars, "X", vtReal);
  // Nothing is executed in these tests: values a run would have left behind are set by hand, here
  // the 3 that the sum gives X.
  x->RealValue = 3;
  auto* c = AddCommand<AssignCommand>(root->Commands);
  c->Source = Op(ekAdd, Const(1), Const(2), vtReal);
  // The sum's own result is set as well but does not appear in the expected text: an operator is
  // dumped with its type and operands only.
  c->Source->Value->RealValue = 3;
  c->Destination = x;
  // The expected text is written here in UTF-8 with plain newlines and turned into code page 850
  // with CRLF before comparing. Every space counts: each level adds four after the leading one,
  // and "Variável " keeps its trailing space, so an editor that strips line ends would break the
  // test.
  EXPECT_EQ(Dump(root), WithCrLf(ToCp850(R"( Rotina TESTE
 ->Variáveis
     Variável X
     ->Tipo: Real
     ->Valor: 3.0000
 ->Comandos
     Comando
     ->Tipo: Atribuição
     ->Origem
         Expressão
         ->Tipo: Soma
         ->Parâmetro 1
             Expressão
             ->Tipo: Valor
                 Variável 
                 ->Tipo: Real
                 ->Valor: 1.0000
         ->Parâmetro 2
             Expressão
             ->Tipo: Valor
                 Variável 
                 ->Tipo: Real
                 ->Valor: 2.0000
     ->Destino
         Variável X
         ->Tipo: Real
         ->Valor: 3.0000
)")));
}

TEST(Dump, ConditionalWithWriteAndEmptyElse) {
  Routine* root = CreateRootRoutine();
  root->Name.assign("B");
  Variable* n = AddVar(root->Vars, "N", vtReal);
  auto* c = AddCommand<IfCommand>(root->Commands);
  c->Condition = Op(ekEq, Use(n), Const(0), vtBoolean);
  // EnterBlock and LeaveBlock work on the global CurrentRoutine, so it has to point at the root
  // first. Commands added after EnterBlock go to the block, and LeaveBlock must bring the root
  // back.
  CurrentRoutine = root;
  EnterBlock(c->ThenBlock);
  auto* w = AddCommand<WriteCommand>(CurrentRoutine->Commands);
  // An item to write is an unnamed variable of type vtExpression whose Expr holds the tree, so the
  // dump shows one more "Variável" level above the expression.
  AddVar(w->Items, "", vtExpression)->Expr = Use(n);
  LeaveBlock();
  EXPECT_EQ(CurrentRoutine, root);
  // The else block was never entered, yet it is dumped under the name Sys_Else. Having no
  // variables or commands, it shows neither of those headings.
  EXPECT_EQ(Dump(root), WithCrLf(ToCp850(R"( Rotina B
 ->Variáveis
     Variável N
     ->Tipo: Real
     ->Valor: 0.0000
 ->Comandos
     Comando
     ->Tipo: Se
     ->Condição
         Expressão
         ->Tipo: Comparação (Igual)
         ->Parâmetro 1
             Expressão
             ->Tipo: Valor
                 Variável N
                 ->Tipo: Real
                 ->Valor: 0.0000
         ->Parâmetro 2
             Expressão
             ->Tipo: Valor
                 Variável 
                 ->Tipo: Real
                 ->Valor: 0.0000
     ->Corpo do se
         Rotina Sys_If
         ->Comandos
             Comando
             ->Tipo: Escrita
                 Variável 
                 ->Tipo: Expressão
                     Expressão
                     ->Tipo: Valor
                         Variável N
                         ->Tipo: Real
                         ->Valor: 0.0000
     ->Corpo do else
         Rotina Sys_Else
)")));
}

// Every variable type, the repeat loop without condition, unbound read targets and the
// remaining command kinds.
TEST(Dump, VariableTypesAndLoops) {
  Routine* root = CreateRootRoutine();
  // The global TypeParam gives AddVar the extra part of a type and must be set before the call.
  // For a string it is the length: with 5, "abcdefgh" is kept as "abcde".
  TypeParam = 5;
  Variable* s = AddVar(root->Vars, "S", vtString);
  s->SetText("abcdefgh");
  Variable* b = AddVar(root->Vars, "B", vtBoolean);
  // Any value but zero should be shown as TRUE, so 7 is used rather than 1.
  b->BoolValue = 7;
  // For a file, TypeParam is the type of its elements. vtReserved1 has no name to print, so G's
  // line ends after "Arquivo de " with the space still there.
  TypeParam = vtString;
  AddVar(root->Vars, "F", vtFile);
  TypeParam = vtReserved1;
  AddVar(root->Vars, "G", vtFile);
  Variable* x = AddVar(root->Vars, "X", vtReal);
  x->RealValue = -2.5;
  // The loop's body block exists as soon as the command is added, so the break can go straight
  // into it. The condition is left unset, and the dump writes "Nenhuma" for it.
  auto* rep = AddCommand<RepeatCommand>(root->Commands);
  auto* brk = AddCommand<BreakCommand>(rep->Blocks->First->Commands);
  (void)brk;
  auto* rd = AddCommand<ReadCommand>(root->Commands);
  // One string names both targets, separated by a semicolon. ResolveRefs then binds them to the
  // root's variables: X is found and dumped as the variable itself, while Y is not declared and
  // leaves no line in the dump.
  AddVarNames(rd->Items, "X;Y", vtReference);
  ResolveRefs(rd->Items, root->Vars);
  EXPECT_EQ(TypeParam, 1);
  auto* wh = AddCommand<WhileCommand>(root->Commands);
  wh->Condition = Op(ekNot, Use(b), nullptr, vtBoolean);
  auto* fr = AddCommand<ForCommand>(root->Commands);
  fr->InitialValue = Const(1);
  // Values are printed with four decimals, so 0.00004 comes out as 0.0000.
  fr->FinalValue = Const(0.00004);
  // The step is dumped as a sign change over 1.0000; the expression is not worked out to -1.
  fr->Step = Op(ekNeg, Const(1), nullptr, vtReal);
  fr->IndexVar = x;
  EXPECT_EQ(Dump(root), WithCrLf(ToCp850(R"( Rotina 
 ->Variáveis
     Variável S
     ->Tipo: String
     ->Valor: abcde
     Variável B
     ->Tipo: Booleano
     ->Valor: TRUE
     Variável F
     ->Tipo: Arquivo de String
     Variável G
     ->Tipo: Arquivo de 
     Variável X
     ->Tipo: Real
     ->Valor: -2.5000
 ->Comandos
     Comando
     ->Tipo: Repetição
     ->Condição de saída
         Nenhuma
     ->Corpo
         Rotina Sys_Repeat
         ->Comandos
             Comando
             ->Tipo: Quebra de loop
     Comando
     ->Tipo: Leitura
         Variável X
         ->Tipo: Real
         ->Valor: -2.5000
     Comando
     ->Tipo: Enquanto
     ->Condição de permanência
         Expressão
         ->Tipo: Não
         ->Parâmetro
             Expressão
             ->Tipo: Valor
                 Variável B
                 ->Tipo: Booleano
                 ->Valor: TRUE
     ->Corpo
         Rotina Sys_While
     Comando
     ->Tipo: Para
     ->Valor inicial
         Expressão
         ->Tipo: Valor
             Variável 
             ->Tipo: Real
             ->Valor: 1.0000
     ->Valor final
         Expressão
         ->Tipo: Valor
             Variável 
             ->Tipo: Real
             ->Valor: 0.0000
     ->Passo
         Expressão
         ->Tipo: Inversão de sinal
         ->Parâmetro
             Expressão
             ->Tipo: Valor
                 Variável 
                 ->Tipo: Real
                 ->Valor: 1.0000
     ->Variável-índice
         Variável X
         ->Tipo: Real
         ->Valor: -2.5000
     ->Corpo
         Rotina Sys_For
)")));
}

// Levels are 8-bit: the 64th level below the root is written at level 0 again.
TEST(Dump, LevelsWrapAt256) {
  Routine* root = CreateRootRoutine();
  auto* c = AddCommand<WriteCommand>(root->Commands);
  Expression* e = Const(1);
  // Seventy sign changes around the constant make 71 nested expressions. The innermost is at 12 +
  // 4 * 70 = 292, which wraps to 36, so level 0 is passed only once.
  for (int i = 0; i < 70; ++i) e = Op(ekNeg, e, nullptr, vtReal);
  AddVar(c->Items, "", vtExpression)->Expr = e;
  std::string text = Dump(root);
  // Root 0, command 4, item 8, the outermost expression 12: expression k (from 0) is at
  // level 12 + 4k modulo 256, so the 61st (k = 61) is at level 0.
  std::size_t count = 0;
  // The search text starts with the previous line's CRLF and a single space, so it matches only at
  // level 0; deeper lines have more spaces before the word.
  for (std::size_t p = text.find(ToCp850("\r\n Expressão\r\n")); p != std::string::npos;
       p = text.find(ToCp850("\r\n Expressão\r\n"), p + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  // The level just before the wrap is 12 + 4 * 60 = 252, and each line has one space ahead of its
  // indentation.
  std::string deep(1 + 252, ' ');
  EXPECT_NE(text.find("\r\n" + deep + ToCp850("Expressão\r\n")), std::string::npos);
}

}  // namespace
