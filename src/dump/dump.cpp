// The dump writer: four mutually recursive writers, one per record kind, each writing its
// own lines at its level and the records below it four levels deeper.
#include "dump/dump.h"

#include <cstdio>

#include "platform/cp850.h"
#include "platform/files.h"

namespace {

// Levels are unsigned 8-bit numbers: a record 64 levels down is written at level 0 again.
using Level = std::uint8_t;

constexpr Level Deeper(Level l) { return static_cast<Level>(l + 4); }

OutputFile* DumpFile = nullptr;

constexpr std::string_view kBlanks =
    "                                                                                "
    "                                                                                "
    "                                                                                "
    "                ";
static_assert(kBlanks.size() == 256);

// One line: level + 1 blanks, the text, the value, CR LF.
void Line(Level l, std::string_view text, std::string_view value = {}) {
  DumpFile->Write(kBlanks.substr(0, std::size_t{l} + 1));
  DumpFile->Write(text);
  DumpFile->Write(value);
  DumpFile->Write("\r\n");
}

void DumpRoutine(const Routine* r, Level l);
void DumpExpression(const Expression* e, Level l);

// Reals are written fixed-point with four decimals, "-" for negatives, no padding.
void RealLine(Level l, double x) {
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.4f", x);
  if (n < 0) n = 0;
  if (n >= static_cast<int>(sizeof buf)) n = sizeof buf - 1;
  Line(l, "->Valor: ", std::string_view(buf, static_cast<std::size_t>(n)));
}

std::string_view ElementTypeName(VarType t) {
  switch (t) {
    case vtReal: return "Real";
    case vtString: return "String";
    case vtBoolean: return "Booleano";
    default: return {};
  }
}

void DumpVariable(const ValueRecord* v, Level l) {
  if (v == nullptr) return;
  Line(l, "Variável "_cp850, v->NameView());
  switch (v->VarType) {
    case vtReal:
      Line(l, "->Tipo: Real");
      RealLine(l, v->RealValue);
      break;
    case vtString:
      Line(l, "->Tipo: String");
      Line(l, "->Valor: ", v->TextView());
      break;
    case vtBoolean:
      Line(l, "->Tipo: Booleano");
      Line(l, "->Valor: ", v->BoolValue != 0 ? "TRUE" : "FALSE");
      break;
    case vtReference:
      Line(l, "->Tipo: Referência"_cp850);
      Line(l, "->Referencia a: ", v->Target != nullptr ? v->Target->NameView() : std::string_view());
      break;
    case vtFile:
      Line(l, "->Tipo: Arquivo de ", ElementTypeName(v->File.ElementType));
      break;
    case vtExpression:
      Line(l, "->Tipo: Expressão"_cp850);
      DumpExpression(v->Expr, Deeper(l));
      break;
    default:  // the reserved types write nothing further
      break;
  }
}

// The label of each expression kind, indexed by its value.
constexpr auto kLabelSub = "Subtração"_cp850;
constexpr auto kLabelMul = "Multiplicação"_cp850;
constexpr auto kLabelDiv = "Divisão"_cp850;
constexpr auto kLabelNeg = "Inversão de sinal"_cp850;
constexpr auto kLabelEq = "Comparação (Igual)"_cp850;
constexpr auto kLabelNe = "Comparação (Diferente)"_cp850;
constexpr auto kLabelLt = "Comparação (Menor)"_cp850;
constexpr auto kLabelGt = "Comparação (Maior)"_cp850;
constexpr auto kLabelLe = "Comparação (Menor ou igual)"_cp850;
constexpr auto kLabelGe = "Comparação (Maior ou igual)"_cp850;
constexpr auto kLabelNot = "Não"_cp850;

constexpr std::string_view kKindLabels[] = {
    "Valor",          "Soma",         kLabelSub.view(), kLabelMul.view(),
    kLabelDiv.view(), kLabelNeg.view(), kLabelEq.view(),  kLabelNe.view(),
    kLabelLt.view(),  kLabelGt.view(),  kLabelLe.view(),  kLabelGe.view(),
    "Ou",             "E",            kLabelNot.view(), "Ou exclusivo",
};
static_assert(sizeof kKindLabels / sizeof kKindLabels[0] == ekXor + 1);

std::string_view KindLabel(ExprKind k) {
  return k >= ekValue && k <= ekXor ? kKindLabels[k] : std::string_view();
}

void DumpExpression(const Expression* e, Level l) {
  if (e == nullptr) return;
  Line(l, "Expressão"_cp850);
  Line(l, "->Tipo: ", KindLabel(e->Kind));
  switch (e->Kind) {
    case ekValue:
      DumpVariable(e->Value, Deeper(l));
      break;
    case ekNeg:
    case ekNot:
      Line(l, "->Parâmetro"_cp850);
      DumpExpression(e->Left, Deeper(l));
      break;
    default:
      Line(l, "->Parâmetro 1"_cp850);
      DumpExpression(e->Left, Deeper(l));
      Line(l, "->Parâmetro 2"_cp850);
      DumpExpression(e->Right, Deeper(l));
      break;
  }
}

const Routine* Body(const Command* c) {
  const RoutineList* blocks = BlocksOf(c);
  return blocks != nullptr ? blocks->First : nullptr;
}

// The lines of each kind's fields, after its label; l is the command's level, d one deeper.
void DumpFields(const WhileCommand* w, Level l, Level d) {
  Line(l, "->Condição de permanência"_cp850);
  DumpExpression(w->Condition, d);
  Line(l, "->Corpo");
  DumpRoutine(Body(w), d);
}
void DumpFields(const RepeatCommand* r, Level l, Level d) {
  Line(l, "->Condição de saída"_cp850);
  if (r->Condition != nullptr) DumpExpression(r->Condition, d);
  else Line(l, "    Nenhuma");
  Line(l, "->Corpo");
  DumpRoutine(Body(r), d);
}
void DumpFields(const IfCommand* i, Level l, Level d) {
  Line(l, "->Condição"_cp850);
  DumpExpression(i->Condition, d);
  Line(l, "->Corpo do se");
  DumpRoutine(i->ThenBlock, d);
  Line(l, "->Corpo do else");
  DumpRoutine(i->ElseBlock, d);
}
void DumpFields(const AssignCommand* a, Level l, Level d) {
  Line(l, "->Origem");
  DumpExpression(a->Source, d);
  Line(l, "->Destino");
  DumpVariable(a->Destination, d);
}
void DumpFields(const ForCommand* f, Level l, Level d) {
  Line(l, "->Valor inicial");
  DumpExpression(f->InitialValue, d);
  Line(l, "->Valor final");
  DumpExpression(f->FinalValue, d);
  Line(l, "->Passo");
  DumpExpression(f->Step, d);
  Line(l, "->Variável-índice"_cp850);
  DumpVariable(f->IndexVar, d);
  Line(l, "->Corpo");
  DumpRoutine(Body(f), d);
}
void DumpFields(const WriteCommand* w, Level, Level d) {
  for (const Variable* v = w->Items->First; v != nullptr; v = v->Next) DumpVariable(v, d);
}
void DumpFields(const ReadCommand* r, Level, Level d) {
  for (const Variable* v = r->Items->First; v != nullptr; v = v->Next) DumpVariable(v->Target, d);
}
// A kind without fields is its label alone (INTERROMPA); a new kind with fields stops the build
// here until its lines are written above.
template <class Record>
void DumpFields(const Record*, Level, Level) {
  static_assert(sizeof(Record) == sizeof(Command), "a command kind with fields writes them in DumpFields");
}

void DumpCommand(const Command* c, Level l) {
  Line(l, "Comando");
  Line(l, "->Tipo: ", CommandDumpLabel(c->Kind));
  VisitCommand(c, [&](const auto* r) { DumpFields(r, l, Deeper(l)); });
}

void DumpRoutine(const Routine* r, Level l) {
  if (r == nullptr) return;
  Level d = Deeper(l);
  Line(l, "Rotina ", r->Name.view());
  if (r->SubRoutines != nullptr && r->SubRoutines->First != nullptr) {
    Line(l, "->SubRotinas");
    for (const Routine* s = r->SubRoutines->First; s != nullptr; s = s->Next) DumpRoutine(s, d);
  }
  if (r->Vars->Owner == r && r->Vars->First != nullptr) {  // a block's list is not its own
    Line(l, "->Variáveis"_cp850);
    for (const Variable* v = r->Vars->First; v != nullptr; v = v->Next) DumpVariable(v, d);
  }
  if (r->Commands->First != nullptr) {
    Line(l, "->Comandos");
    for (const Command* c = r->Commands->First; c != nullptr; c = c->Next) DumpCommand(c, d);
  }
}

}  // namespace

void DumpProgram(Routine* root, std::string_view file_name) {
  OutputFile file(file_name);
  DumpFile = &file;
  DumpRoutine(root, 0);
  DumpFile = nullptr;
  file.Close();
}
