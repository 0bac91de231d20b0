// The semantic actions: the type rules with their messages, and the shape of the tree.
#include <gtest/gtest.h>

#include "parse_util.h"

namespace {

// A program with N numeric, S string (capacity 10), B boolean and F file variables, whose
// one command is the given text (from line 8 on).
std::string Program(const std::string& line) {
  return "ALGORITMO T\nDECLARE\nN, M NUMERICO\nS LITERAL[10]\nB LOGICO\nF ARQUIVO DE NUMERICO\n"
         "FIM_DECLARE\n" + line + "\nFIM_ALGORITMO.\n";
}

struct TypeCase {
  const char* line;
  const char* message;  // the error line, UTF-8; empty when the program is accepted
};

TEST(TypeRules, MessagesAndAcceptance) {
  const TypeCase cases[] = {
      {"N <- 1 + \"a\"", "Erro na linha 8: Tipos incompatíveis."},
      {"S <- \"a\" - \"b\"", "Erro na linha 8: Expressão inválida."},
      {"S <- \"a\" + \"b\"", ""},
      {"N <- N + 1", ""},
      {"B <- N = M", ""},
      {"B <- B = B", ""},
      {"B <- B <> B", ""},
      {"B <- B < B", "Erro na linha 8: Expressão inválida."},
      {"B <- S >= S", ""},
      {"B <- NAO N", "Erro na linha 8: Expressão inválida em, ou antes de `N'."},
      {"N <- - B", "Erro na linha 8: Expressão inválida."},
      {"N <- - N", ""},
      {"N <- B", "Erro na linha 8: Tipos incompatíveis."},
      {"S <- N", "Erro na linha 8: Tipos incompatíveis."},
      {"F <- F", ""},
      {"B <- F = F", "Erro na linha 8: Expressão inválida."},
      {"N <- F + N", "Erro na linha 8: Tipos incompatíveis."},
      {"B <- B E B OU B XOR B", ""},
      {"B <- N E B", "Erro na linha 8: Tipos incompatíveis."},
      {"x <- 1", "Erro na linha 8: Identificador desconhecido."},
      {"N <- y", "Erro na linha 8: Identificador desconhecido em, ou antes de `y'."},
      // Comparisons bind tighter than arithmetic: A + 1 > 5 is A + (1 > 5).
      {"SE N + 1 > 5 ENTAO\nFIM_SE", "Erro na linha 8: Tipos incompatíveis em, ou antes de `ENTAO'."},
      {"SE (N + 1) > 5 ENTAO\nFIM_SE", ""},
      {"SE 1 ENTAO\nFIM_SE", "Erro na linha 8: A expressão precisa ser do tipo lógico em, ou antes de `ENTAO'."},
      {"ENQUANTO 1\nFIM_ENQUANTO", "Erro na linha 8: A expressão precisa ser do tipo lógico."},
      {"REPITA\nATE_QUE N", "Erro na linha 9: A expressão precisa ser do tipo lógico."},
      // A = B + 1 is (A = B) + 1; NAO A = B is (NAO A) = B.
      {"N <- N = M + 1", "Erro na linha 8: Tipos incompatíveis."},
      {"B <- NAO B = B", ""},
      {"LEIA N, Q, R", "Erro na linha 8: Identificador desconhecido."},
      {"PARA I DE \"a\" ATE \"b\"\nFIM_PARA",
       "Erro na linha 8: Identificador desconhecido.\n"
       "Erro na linha 8: A expressão precisa ser do tipo numérico.\n"
       "Erro na linha 8: A expressão precisa ser do tipo numérico."},
      {"PARA S DE 1 ATE 2 PASSO \"x\"\nFIM_PARA",
       "Erro na linha 8: Tipos incompatíveis.\n"
       "Erro na linha 8: A expressão precisa ser do tipo numérico."},
      {"PARA N DE 1 ATE 2\nFIM_PARA", ""},
  };
  for (const TypeCase& c : cases) {
    ParseOutcome o = ParseText(Program(c.line));
    std::string want = c.message[0] != '\0' ? ToCp850(c.message) + "\n" : "";
    EXPECT_EQ(o.output, want) << c.line;
    EXPECT_EQ(o.result, want.empty() ? 0 : 1) << c.line;
  }
}

TEST(Tree, ResultTypesAndHolders) {
  ParseOutcome o = ParseText(Program("S <- \"abc\" + S"));
  ASSERT_EQ(o.result, 0) << o.output;
  Command* c_command = o.root->Commands->First;
  ASSERT_EQ(c_command->Kind, ckAssign);
  auto* c = As<AssignCommand>(c_command);
  EXPECT_EQ(c->Source->Kind, ekAdd);
  EXPECT_EQ(c->Source->Value->VarType, vtString);
  EXPECT_EQ(c->Source->Value->TextCapacity, 255);
  EXPECT_EQ(c->Source->Left->Value->TextCapacity, 3);
  EXPECT_EQ(c->Source->Left->Value->TextView(), "abc");
  EXPECT_EQ(c->Source->Right->Value, FindVar(o.root->Vars, "S"));
  EXPECT_EQ(c->Destination, FindVar(o.root->Vars, "S"));
}

TEST(Tree, NamesAreCut) {
  std::string long_name(40, 'P');
  ParseOutcome o = ParseText("ALGORITMO " + long_name + "\nFIM_ALGORITMO.");
  ASSERT_EQ(o.result, 0) << o.output;
  EXPECT_EQ(o.root->Name.view(), long_name.substr(0, 32));

  // A declaration whose joined names pass 255 characters loses the rest. Source lines keep
  // 255 characters, so the list runs on over lines joined by comments.
  std::string names;
  for (int i = 0; i < 30; ++i)
    names += (i ? ", {\n}" : "") + std::string("VARIAVEL") + char('A' + i % 26) + std::to_string(i);
  o = ParseText("ALGORITMO\nDECLARE\n" + names + " LOGICO\nFIM_DECLARE\nFIM_ALGORITMO.");
  ASSERT_EQ(o.result, 0) << o.output;
  int count = 0;
  std::string last;
  for (Variable* v = o.root->Vars->First; v != nullptr; v = v->Next, ++count) last = v->Name.view();
  // Ten names of 10 characters and twelve of 11, each with its ";", fill 254 characters;
  // the 255th is the first letter of the next name.
  EXPECT_EQ(count, 23);
  EXPECT_EQ(last, "V");
}

TEST(Tree, BlocksAndCommandOrder) {
  ParseOutcome o = ParseText(Program(
      "SE B ENTAO N <- 1\nREPITA\nESCREVA N, \"x\"\nINTERROMPA\nFIM_REPITA\nSENAO\n"
      "ENQUANTO B LEIA N\nFIM_ENQUANTO\nFIM_SE"));
  ASSERT_EQ(o.result, 0) << o.output;
  EXPECT_EQ(CurrentRoutine, o.root);
  Command* se_command = o.root->Commands->First;
  ASSERT_EQ(se_command->Kind, ckIf);
  auto* se = As<IfCommand>(se_command);
  Command* assign_command = se->ThenBlock->Commands->First;
  ASSERT_EQ(assign_command->Kind, ckAssign);
  auto* assign = As<AssignCommand>(assign_command);
  Command* rep_command = assign->Next;
  ASSERT_EQ(rep_command->Kind, ckRepeat);
  auto* rep = As<RepeatCommand>(rep_command);
  EXPECT_EQ(rep->Condition, nullptr);
  EXPECT_EQ(rep->Blocks->Owner, se->ThenBlock);
  Command* write_command = rep->Blocks->First->Commands->First;
  ASSERT_EQ(write_command->Kind, ckWrite);
  auto* write = As<WriteCommand>(write_command);
  EXPECT_EQ(write->Items->First->VarType, vtExpression);
  EXPECT_EQ(write->Items->First->Next->Expr->Value->TextView(), "x");
  EXPECT_EQ(write->Next->Kind, ckBreak);
  Command* wh_command = se->ElseBlock->Commands->First;
  ASSERT_EQ(wh_command->Kind, ckWhile);
  auto* wh = As<WhileCommand>(wh_command);
  EXPECT_EQ(wh->Blocks->First->Commands->First->Kind, ckRead);
}

TEST(Tree, ForLoopWithoutStepAndDuplicates) {
  ParseOutcome o = ParseText(
      "ALGORITMO\nDECLARE\nI NUMERICO\nI LOGICO\nFIM_DECLARE\nPARA I DE 1 ATE 3\nFIM_PARA\nFIM_ALGORITMO.");
  ASSERT_EQ(o.result, 0) << o.output;
  Command* f_command = o.root->Commands->First;
  ASSERT_EQ(f_command->Kind, ckFor);
  auto* f = As<ForCommand>(f_command);
  EXPECT_EQ(f->IndexVar, o.root->Vars->First);  // the first of two declarations
  EXPECT_EQ(f->Step->Kind, ekValue);
  EXPECT_EQ(f->Step->Value->VarType, vtReal);
  EXPECT_EQ(f->Step->Value->RealValue, 1.0);
}

TEST(Tree, LargeIntegerLiteralsKeepTheirValue) {
  ParseOutcome o = ParseText(Program("N <- 40000 + 2147483648"));
  ASSERT_EQ(o.result, 0) << o.output;
  Expression* e = As<AssignCommand>(o.root->Commands->First)->Source;
  EXPECT_EQ(e->Left->Value->RealValue, 40000.0);
  EXPECT_EQ(e->Right->Value->RealValue, 2147483648.0);
}

TEST(Tree, StringLengthAbove255IsTaken255) {
  ParseOutcome o = ParseText("ALGORITMO\nDECLARE\nS LITERAL[300]\nT LITERAL[0]\nFIM_DECLARE\nFIM_ALGORITMO.");
  ASSERT_EQ(o.result, 0) << o.output;
  EXPECT_EQ(o.root->Vars->First->TextCapacity, 255);
  EXPECT_EQ(o.root->Vars->First->Next->TextCapacity, 0);
}

}  // namespace
