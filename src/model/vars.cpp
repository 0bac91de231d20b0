// Variables: creation with initial values, declared name lists, lookup through the
// enclosing routines, and the binding of read items.
#include "model/append.h"
#include "model/arena.h"
#include "model/tree.h"
#include "platform/cp850.h"

std::int32_t TypeParam = 0;

void InitValue(Variable* v) {
  switch (v->VarType) {
    case vtReal:
      v->RealValue = 0.0;
      break;
    case vtString: {
      auto cap = static_cast<std::uint8_t>(TypeParam & 0xFF);
      v->Str.Capacity = cap;
      v->Str.Text = static_cast<std::uint8_t*>(ArenaAllocate(std::size_t{cap} + 1, 1));
      v->Str.Text[0] = 0;
      break;
    }
    case vtBoolean:
      v->BoolValue = 0;
      break;
    case vtReference:
      v->Target = nullptr;
      break;
    case vtFile:
      v->File.FileData = 0;
      v->File.ElementType = static_cast<VarType>(TypeParam);
      break;
    case vtExpression:
      v->Expr = nullptr;
      break;
    case vtReserved1:
      v->Slot32 = 0;
      break;
    case vtReserved4:
    case vtReserved5:
      v->Slot8 = 0;
      break;
    case vtReserved6:
    case vtReserved7:
      v->Slot16 = 0;
      break;
  }
}

Variable* NewVariable(VarType type) {
  Variable* v = ArenaNew<Variable>();
  v->VarType = type;
  InitValue(v);
  return v;
}

Variable* AddVar(VarList* list, std::string_view name, VarType type) {
  Variable* v = ArenaNew<Variable>();
  v->Name.assign(name);
  v->VarType = type;
  InitValue(v);
  AppendElement(list, v, "Erro interno no procedimento AddVar"_cp850.view());
  return v;
}

void AddVarNames(VarList* list, std::string_view names, VarType type) {
  while (!names.empty()) {
    std::size_t semi = names.find(';');
    std::string_view piece = names.substr(0, semi);
    names = semi == std::string_view::npos ? std::string_view() : names.substr(semi + 1);
    if (!piece.empty()) AddVar(list, piece, type);
  }
}

Variable* FindVar(VarList* list, std::string_view name) {
  if (name.size() > Name32::capacity()) name = name.substr(0, Name32::capacity());
  for (;;) {
    for (Variable* v = list->First; v != nullptr; v = v->Next) {
      if (v->Name.view() == name) return v;
    }
    Routine* r = list->Owner;
    if (r == nullptr || r->ParentList == nullptr || r->ParentList->Owner == nullptr) return nullptr;
    list = r->ParentList->Owner->Vars;
  }
}

void ResolveRefs(VarList* items, VarList* scope) {
  TypeParam = 0;
  for (Variable* item = items->First; item != nullptr; item = item->Next) {
    item->Target = FindVar(scope, item->Name.view());
    if (item->Target == nullptr) ++TypeParam;
  }
}
