// Variables: creation with initial values, declared name lists, lookup through the
// enclosing routines, and the binding of read items.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "model/append.h"
#include "model/arena.h"
#include "model/tree.h"
#include "platform/cp850.h"

std::int32_t TypeParam = 0;

namespace {

// The first variable of each name in each routine's variable list, so that a lookup costs
// the same however many variables a program declares. Lists without an owner (the items of
// a read or write command) are short and searched in order.
struct VarKey {
  const VarList* list;
  std::string_view name;  // points into the variable's own Name, which never moves
  bool operator==(const VarKey& o) const { return list == o.list && name == o.name; }
};

struct VarKeyHash {
  std::size_t operator()(const VarKey& k) const {
    return std::hash<std::string_view>{}(k.name) ^ static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(k.list) * 0x9E3779B97F4A7C15u);
  }
};

std::unordered_map<VarKey, Variable*, VarKeyHash>& FirstOfName() {
  static auto* index = new std::unordered_map<VarKey, Variable*, VarKeyHash>();
  return *index;
}

Variable* FindInList(const VarList* list, std::string_view name) {
  if (list->Owner != nullptr) {
    auto& index = FirstOfName();
    auto it = index.find(VarKey{list, name});
    return it != index.end() ? it->second : nullptr;
  }
  for (Variable* v = list->First; v != nullptr; v = v->Next) {
    if (v->Name.view() == name) return v;
  }
  return nullptr;
}

}  // namespace

void ClearVariableIndex() { FirstOfName().clear(); }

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
  if (list->Owner != nullptr) FirstOfName().emplace(VarKey{list, v->Name.view()}, v);  // keeps the first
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
    if (Variable* v = FindInList(list, name)) return v;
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
