// Variables: creation with initial values, declared name lists, lookup through the
// enclosing routines, and the binding of read items.
#include <cstdint>

#include "model/append.h"
#include "model/arena.h"
#include "model/tree.h"

std::int32_t TypeParam = 0;

namespace {

// The first variable of each name in each routine's variable list, so that a lookup costs
// the same however many variables a program declares. Lists without an owner (the items of
// a read or write command) are short and searched in order. The index is one flat table
// with open addressing and linear probing, kept at most half full: a lookup touches one or
// two adjacent slots, however large the program.
struct Slot {
  std::uint64_t hash;
  const VarList* list;
  Variable* var;  // null: an empty slot
};

Slot* slots = nullptr;
std::size_t slot_mask = 0;  // capacity - 1; the capacity is a power of two
std::size_t used = 0;

std::uint64_t HashOf(const VarList* list, std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325u ^ (reinterpret_cast<std::uintptr_t>(list) * 0x9E3779B97F4A7C15u);
  for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 0x100000001b3u;
  return h ^ (h >> 29);
}

void Grow() {
  const std::size_t old_capacity = slots != nullptr ? slot_mask + 1 : 0;
  const std::size_t capacity = old_capacity == 0 ? 1024 : old_capacity * 2;
  Slot* fresh = new Slot[capacity]();
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < old_capacity; ++i) {
    if (slots[i].var == nullptr) continue;
    std::size_t j = slots[i].hash & mask;
    while (fresh[j].var != nullptr) j = (j + 1) & mask;
    fresh[j] = slots[i];
  }
  delete[] slots;
  slots = fresh;
  slot_mask = mask;
}

Slot* Probe(std::uint64_t hash, const VarList* list, std::string_view name) {
  for (std::size_t i = hash & slot_mask;; i = (i + 1) & slot_mask) {
    Slot* s = &slots[i];
    if (s->var == nullptr) return s;
    if (s->hash == hash && s->list == list && s->var->Name.view() == name) return s;
  }
}

// Indexes v under its list and name unless that list already has a variable of the name.
void IndexFirstOfName(const VarList* list, Variable* v) {
  if (slots == nullptr || 2 * (used + 1) > slot_mask + 1) Grow();
  const std::string_view name = v->Name.view();
  const std::uint64_t hash = HashOf(list, name);
  Slot* s = Probe(hash, list, name);
  if (s->var != nullptr) return;  // keeps the first
  *s = Slot{hash, list, v};
  ++used;
}

Variable* FindInList(const VarList* list, std::string_view name) {
  if (list->First == nullptr) return nullptr;  // the blocks of compound commands declare nothing
  if (list->Owner != nullptr) {
    if (slots == nullptr) return nullptr;
    return Probe(HashOf(list, name), list, name)->var;
  }
  for (Variable* v = list->First; v != nullptr; v = v->Next) {
    if (v->Name.view() == name) return v;
  }
  return nullptr;
}

}  // namespace

void ClearVariableIndex() {
  delete[] slots;
  slots = nullptr;
  slot_mask = 0;
  used = 0;
}

void InitValue(ValueRecord* v) {
  switch (v->VarType) {
    case vtReal:
      v->RealValue = 0.0;
      break;
    case vtString: {
      auto cap = static_cast<std::uint8_t>(TypeParam & 0xFF);
      v->TextCapacity = cap;
      v->Text = static_cast<std::uint8_t*>(ArenaAllocate(std::size_t{cap} + 1, 1));
      v->Text[0] = 0;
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

std::uint8_t* AllocateText(ValueRecord* v) {
  v->Text = static_cast<std::uint8_t*>(ArenaAllocate(std::size_t{v->TextCapacity} + 1, 1));
  v->Text[0] = 0;
  return v->Text;
}

ValueRecord* NewVariable(VarType type) {
  ValueRecord* v = ArenaNew<ValueRecord>();
  v->VarType = type;
  InitValue(v);
  return v;
}

Variable* AddVar(VarList* list, std::string_view name, VarType type) {
  Variable* v = ArenaNew<Variable>();
  v->Name.assign(name);
  v->VarType = type;
  InitValue(v);
  AppendElement(list, v, msgErroInternoAddvar);
  if (list->Owner != nullptr) IndexFirstOfName(list, v);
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
