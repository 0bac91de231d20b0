// The hooks as the event channel uses them: the command under way for a run-time error, and
// the "passo" events of step mode.
#include "interp/hooks.h"

#include <cstdio>
#include <string_view>
#include <type_traits>

#include "interp/source_text.h"
#include "platform/events.h"

// The execution trace of the traced build (ALG_EXEC_TRACE): the hooks write each command and
// each test on standard error. The engine is the one of every build; only this flag differs.
#ifndef ALG_EXEC_TRACE
#define ALG_EXEC_TRACE 0
#endif
bool TraceOn = ALG_EXEC_TRACE != 0;

namespace {

const char* KindName(const Command* c) { return CommandEventName(c->Kind); }

// Steps leave the type out; the variable lists at the start of the run and on an error include it.
void NameValue(std::string_view name, const ValueRecord* v, bool with_type) {
  events::Raw("{\"nome\":");
  events::Text(name);
  if (with_type) events::Member("tipo", TypeName(v));
  events::Member("valor", ValueText(v));
  events::Raw("}");
}

// The variables a run-time error's command reads, with the command, on the error's event.
void RuntimeContext() {
  if (Hooks.UnderWay.empty()) return;
  const Command* c = Hooks.UnderWay.back();
  events::Member("linha", c->Line);
  events::Member("comando", CommandText(c));
  events::Key("variaveis");
  events::Raw("[");
  bool first = true;
  for (const ValueRecord* v : VariablesRead(c)) {
    if (!first) events::Raw(",");
    first = false;
    NameValue(v->NameView(), v, true);
  }
  events::Raw("]");
}

// Whether this step is written: counts it, and at the limit says so once.
bool TakeStep() {
  events::ChannelState& channel = events::Channel;
  ++channel.StepsTaken;
  if (channel.StepsLeft <= 0) return false;
  --channel.StepsLeft;
  return true;
}

void StepBegin(const Command* c, const Command* line_of) {
  events::Begin("passo");
  events::Member("n", static_cast<std::int64_t>(events::Channel.StepsTaken));
  if (auto id = Hooks.Ids.find(c); id != Hooks.Ids.end()) events::Member("id", id->second);
  events::Member("linha", line_of->Line);
  events::Member("comando", KindName(c));
  events::Member("texto", CommandText(line_of));
}

void StepEnd() {
  events::End();
  if (events::Channel.StepsLeft == 0) {
    events::Begin("passos_esgotados");
    events::Member("n", static_cast<std::int64_t>(events::Channel.StepsTaken));
    events::End();
  }
}

// A list of one element, so that it has the same shape as the list a read command writes.
void Assigned(std::string_view name, const ValueRecord* v) {
  events::Key("atribuiu");
  events::Raw("[");
  NameValue(name, v, false);
  events::Raw("]");
}

void IndexAssigned(const ForCommand* loop) { Assigned(loop->IndexVar->NameView(), loop->IndexVar); }

void Written() {
  events::Member("escreveu", Hooks.Captured.Written);
  Hooks.Captured.Written.clear();
}

bool Stepping() { return events::Channel.StepsLeft >= 0; }

// Whether the command's step carries what it wrote (a command that writes, and one that reads,
// whose prompts and messages are written) and what it read.
bool Captures(const Command* c) { return (CommandFlagsOf(c->Kind) & (cfReads | cfWrites)) != 0; }

// The step's "atribuiu": the variables the command's fields store, when there are any (a
// variable of its own, as an assignment's destination; the items of a list of references, as
// LEIA's; a list of expressions, as ESCREVA's, stores nothing).
void StoredByFields(const Command* c) {
  bool open = false;
  auto stored = [&](const ValueRecord* v) {
    if (open) {
      events::Raw(",");
    } else {
      events::Key("atribuiu");
      events::Raw("[");
      open = true;
    }
    NameValue(v->NameView(), v, false);
  };
  ForEachField(c, [&](std::string_view, auto value) {
    using Field = decltype(value);
    if constexpr (std::is_same_v<Field, ValueRecord*>) {
      if (value != nullptr) stored(value);
    } else if constexpr (std::is_same_v<Field, VarList*>) {
      if (value != nullptr)
        for (const Variable* v = value->First; v != nullptr; v = v->Next)
          if (v->VarType == vtReference) stored(v);
    }
  });
  if (open) events::Raw("]");
}

void Commands(const char* key, const Routine* block);

// The members of the outline that a command's fields give, by the field's name: its condition,
// the bounds of a counted loop, its blocks. The other fields (the lists of LEIA and ESCREVA,
// an assignment's two sides) are in its text alone.
struct OutlineMember {
  std::string_view field;
  const char* member;
};
constexpr OutlineMember kOutlineMembers[] = {
    {"Condition", "condicao"}, {"IndexVar", "indice"}, {"InitialValue", "de"}, {"FinalValue", "ate"},
    {"Step", "passo"},         {"ThenBlock", "entao"}, {"ElseBlock", "senao"}, {"Blocks", "corpo"},
};
static_assert(RowsNameFields(kOutlineMembers), "a field of the table is no command's");

const char* MemberOf(std::string_view field) {
  const OutlineMember* m = FieldRow(kOutlineMembers, field);
  return m != nullptr ? m->member : nullptr;
}

// One command of the "programa" event, with the blocks it holds: its fields in the order of
// its record, each under its member.
void Outline(const Command* c) {
  const std::int64_t id = static_cast<std::int64_t>(Hooks.Ids.size()) + 1;
  Hooks.Ids.emplace(c, id);
  events::Raw("{\"id\":");
  events::Number(id);
  events::Member("linha", c->Line);
  events::Member("comando", KindName(c));
  events::Member("texto", CommandText(c));
  // A kind whose blocks have fields of their own (SE's two branches) shows them there; for
  // the others the first block of their list is the body.
  bool named_blocks = false;
  ForEachField(c, [&](std::string_view, auto value) {
    named_blocks = named_blocks || std::is_same_v<decltype(value), Routine*>;
  });
  ForEachField(c, [&](std::string_view name, auto value) {
    using Field = decltype(value);
    const char* member = MemberOf(name);
    if (member == nullptr) return;
    if constexpr (std::is_same_v<Field, Expression*>) {
      if (FieldWritten(name, value)) events::Member(member, ExpressionText(value));
    } else if constexpr (std::is_same_v<Field, ValueRecord*>) {
      if (value != nullptr) events::Member(member, value->NameView());
    } else if constexpr (std::is_same_v<Field, Routine*>) {
      Commands(member, value);
    } else if constexpr (std::is_same_v<Field, RoutineList*>) {
      if (!named_blocks) Commands(member, value != nullptr ? value->First : nullptr);
    }
  });
  events::Raw("}");
}

// Calls Outline, which calls back here for nested blocks. A null block still gives its key, with
// an empty array.
void Commands(const char* key, const Routine* block) {
  events::Key(key);
  events::Raw("[");
  if (block != nullptr && block->Commands != nullptr)
    for (const Command* c = block->Commands->First; c != nullptr; c = c->Next) {
      if (c != block->Commands->First) events::Raw(",");
      Outline(c);
    }
  events::Raw("]");
}

}  // namespace

void HookRunStarted(const Routine* root) {
  Hooks.On = events::Channel.On || TraceOn;
  Hooks.UnderWay.clear();
  Hooks.PendingBreak = nullptr;
  if (!events::Channel.On) return;
  events::Channel.RuntimeContext = RuntimeContext;
  events::Begin("fase");
  events::Member("fase", "execucao");
  events::Key("variaveis");
  events::Raw("[");
  bool first = true;
  for (const Variable* v = root->Vars->First; v != nullptr; v = v->Next) {
    if (TypeName(v)[0] == '\0' || v->VarType == vtReference) continue;
    if (!first) events::Raw(",");
    first = false;
    NameValue(v->Name.view(), v, true);
  }
  events::Raw("]");
  events::Output();
  events::End();
  Hooks.Ids.clear();
  if (Stepping()) {
    events::Begin("programa");
    events::Member("nome", root->Name.view());
    Commands("comandos", root);
    events::End();
  }
  events::Flush();
}

void HookRunEnded() {
  if (Hooks.PendingBreak != nullptr) HookLoopLeft(nullptr);
  Hooks.UnderWay.clear();
  events::Channel.RuntimeContext = nullptr;
  Hooks.On = false;
}

void HookStart(const Command* c) {
  if (TraceOn) {
    std::fprintf(stderr, "exec: line %d: %s\n", static_cast<int>(c->Line), CommandTraceName(c->Kind));
  }
  Hooks.UnderWay.push_back(c);
  if (Stepping() && events::Channel.StepsLeft > 0 && Captures(c)) {
    Hooks.Captured.Written.clear();
    Hooks.Captured.LinesRead.clear();
    events::Channel.Capturing = events::Channel.On ? &Hooks.Captured : nullptr;
  }
}

void HookEnd(const Command*) {
  if (!Hooks.UnderWay.empty()) Hooks.UnderWay.pop_back();
}

void HookDone(const Command* c) {
  events::Channel.Capturing = nullptr;
  if (!Stepping() || !TakeStep()) return;
  StepBegin(c, c);
  StoredByFields(c);
  if ((CommandFlagsOf(c->Kind) & cfReads) != 0) {
    events::Key("leu");
    events::Raw("[");
    for (std::size_t i = 0; i < Hooks.Captured.LinesRead.size(); ++i) {
      if (i > 0) events::Raw(",");
      events::Text(Hooks.Captured.LinesRead[i]);
    }
    events::Raw("]");
    Hooks.Captured.LinesRead.clear();
  }
  if (Captures(c)) Written();
  StepEnd();
}

// Both paths return the outcome unchanged, so an engine can branch on the call itself.
bool HookTest(const Command* c, bool outcome) {
  if (TraceOn) std::fprintf(stderr, "exec: line %d: test %s\n", static_cast<int>(c->Line), outcome ? "true" : "false");
  if (!Stepping() || !TakeStep()) return outcome;
  StepBegin(c, c);
  events::Key("teste");
  events::Bool(outcome);
  if (c->Kind == ckFor) IndexAssigned(As<ForCommand>(c));
  StepEnd();
  return outcome;
}

void HookBreak(const Command* c) { Hooks.PendingBreak = c; }

void HookLoopLeft(const Command* loop) {
  const Command* b = Hooks.PendingBreak;
  if (b == nullptr) return;
  Hooks.PendingBreak = nullptr;
  if (!Stepping() || !TakeStep()) return;
  StepBegin(b, b);
  if (loop != nullptr && loop->Kind == ckFor) IndexAssigned(As<ForCommand>(loop));
  StepEnd();
}
