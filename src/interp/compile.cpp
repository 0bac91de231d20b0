// The compiler from the checked tree to one flat instruction array, and the dispatch loop
// that runs it. Every command of both dialects becomes instructions: conditions that compare
// numbers become compare-and-branch, a loop's test is repeated after its body so that the
// body jumps back while it holds, a loop break is a jump to its loop's break path, and the
// last operation of an assignment writes the variable itself. A big block waits for its first
// entry: in its place stands one instruction that compiles it then, into a chunk of its own,
// with the context it would have had in place (the commands under way, its loop's break
// path), so that it runs exactly as it would have.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "interp/arith.h"
#include "interp/code.h"
#include "interp/hooks.h"
#include "interp/interp.h"
#include "model/arena.h"
#include "platform/console.h"
#include "platform/fatal.h"

// A run of instructions that never moves once it is made: the program's own, then each block
// compiled when it was first entered. Jumps and counted loops hold addresses into them.
struct Chunk {
  std::vector<Ins> Code;
  std::vector<Op> Ops;  // the operation of each instruction, for the listing
  // The command the instructions belong to, from the index of the first of a run of them:
  // ascending indexes, a new entry where the command changes.
  std::vector<std::pair<std::uint32_t, const Command*>> Owners;
};

// A block left to compile until it is first entered, with what its code needs from around it:
// the command it belongs to, the commands under way (their end hooks run at a break), and
// where a break in it goes.
struct LazyBlock {
  CompiledProgram* Program = nullptr;
  Routine* Block = nullptr;
  const Command* Current = nullptr;
  std::vector<const Command*> Open;   // hooks on: the commands under way, outermost first
  bool InLoop = false;                // a break goes to the enclosing loop's break path
  std::size_t LoopOpen = 0;           // the commands under way in that loop, its own included
  const Ins* BreakTo = nullptr;       // that break path; outside every loop, the program's End
  Ins* Placeholder = nullptr;         // the instruction that compiles the block
  const Ins* Start = nullptr;         // the block's code, once compiled
  // While the chunk of the placeholder is compiled: its index and the break path's.
  Chunk* Home = nullptr;
  std::uint32_t At = 0;
  std::int32_t BreakIndex = -1;
};

struct CompiledProgram {
  std::vector<std::unique_ptr<Chunk>> Chunks;     // the program's own first, then in the order compiled
  std::map<const Ins*, const Chunk*> ByStart;     // every chunk, by the address of its first instruction
  std::vector<std::unique_ptr<LazyBlock>> Lazy;   // every block left to compile, in the order met
  const Ins* End = nullptr;                       // the program's End: a break outside every loop
  std::uint8_t TestByte = 0;                      // hooks on: the outcome of the test under way
  Routine* Root = nullptr;
  bool Hooked = false;                            // compiled with the hook instructions
  bool Budgeted = false;                          // fuzzing builds: a step budget counted per block
};

std::size_t LazyBlockCommands = 32;

void CompiledProgramDelete::operator()(CompiledProgram* program) const { delete program; }

namespace {

ValueRecord* Resolve(ValueRecord* v) {
  while (v->VarType == vtReference) v = v->Target;
  return v;
}

// The type of a node's value as its parent reads it.
VarType TypeOf(const Expression* e) {
  return e->Kind == ekValue ? Resolve(e->Value)->VarType : e->Value->VarType;
}

bool IsComparison(ExprKind k) { return k >= ekEq && k <= ekGe; }
bool IsNumberComparison(const Expression* e) {
  return IsComparison(e->Kind) && e->Value->VarType == vtBoolean && TypeOf(e->Left) == vtReal &&
         TypeOf(e->Right) == vtReal;
}
Op Shifted(Op base, ExprKind k) { return static_cast<Op>(base + (k - ekEq)); }

const void* const* Execute(const Ins* ip);

class Compiler {
 public:
  explicit Compiler(CompiledProgram* program)
      : p_(program), hooks_(program->Hooked), budget_(program->Budgeted) {}

  void Program(Routine* root) {
    OpenChunk();
    Block(root, false);
    const std::uint32_t end = Emit(opEnd);
    for (std::uint32_t at : outer_breaks_) Patch(at, end);
    CloseChunk();
    p_->End = &u_->Code[end];
  }

  // A block compiled on its own: as it would have been in place, then a jump back to what
  // follows its placeholder, which becomes a jump to it.
  void Lazy(LazyBlock* b) {
    OpenChunk();
    current_ = b->Current;
    open_ = std::move(b->Open);
    Loop around;
    if (b->InLoop) {
      around.open = b->LoopOpen;
      around.path = b->BreakTo;
      loop_ = &around;
    }
    Block(b->Block, false);
    At(Emit(opJump)).To = b->Placeholder + 1;
    CloseChunk();
    b->Start = u_->Code.data();
    b->Placeholder->Label = Execute(nullptr)[opJump];
    b->Placeholder->To = b->Start;
    b->Home->Ops[b->At] = opJump;
    b->Home = nullptr;
    std::vector<const Command*>().swap(b->Open);
  }

 private:
  struct Loop {
    std::vector<std::uint32_t> breaks;
    std::vector<LazyBlock*> lazy;  // blocks in it left to compile: they need its break path
    std::size_t open = 0;          // how many commands were under way, the loop's own included
    const Ins* path = nullptr;     // around a block compiled on its own: the break path, made
  };

  void OpenChunk() {
    p_->Chunks.push_back(std::make_unique<Chunk>());
    u_ = p_->Chunks.back().get();
  }

  // Jumps become addresses: the chunk does not move after this.
  void CloseChunk() {
    std::vector<Ins>& code = u_->Code;
    ThreadJumps();
    const void* const* labels = Execute(nullptr);
    for (std::size_t i = 0; i < code.size(); ++i) {
      code[i].Label = labels[u_->Ops[i]];
      if (targets_[i] >= 0) code[i].To = &code[static_cast<std::size_t>(targets_[i])];
    }
    std::vector<std::int32_t>().swap(targets_);
    for (std::uint32_t at : next_loops_) code[at].Loop->Next = &code[at];
    for (LazyBlock* b : made_) {
      b->Placeholder = &code[b->At];
      if (b->BreakIndex >= 0) b->BreakTo = &code[static_cast<std::size_t>(b->BreakIndex)];
    }
    p_->ByStart.emplace(code.data(), u_);
  }

  // A jump to a jump goes straight to where the second leads (the end of a SENAO inside a SE
  // that ends a loop's body, say). The chain is followed a few steps only: an empty endless
  // loop is a jump to itself.
  void ThreadJumps() {
    for (std::size_t i = 0; i < targets_.size(); ++i) {
      for (int step = 0; step < 4 && targets_[i] >= 0; ++step) {
        const auto t = static_cast<std::size_t>(targets_[i]);
        if (u_->Ops[t] != opJump || targets_[t] < 0 || t == i) break;
        targets_[i] = targets_[t];
      }
    }
  }

  std::uint32_t Here() const { return static_cast<std::uint32_t>(u_->Code.size()); }
  std::uint32_t Emit(Op op) {
    u_->Code.emplace_back();
    u_->Ops.push_back(op);
    targets_.push_back(-1);
    if (u_->Owners.empty() || u_->Owners.back().second != current_) u_->Owners.emplace_back(Here() - 1, current_);
    return Here() - 1;
  }
  Ins& At(std::uint32_t i) { return u_->Code[i]; }
  void Patch(std::uint32_t jump, std::uint32_t to) { targets_[jump] = static_cast<std::int32_t>(to); }
  std::uint32_t EmitJump(Op op, std::uint32_t to) {
    const std::uint32_t at = Emit(op);
    Patch(at, to);
    return at;
  }

  // ---- Expressions ----
  // Each returns the address that holds the value. A leaf at the top of a command is read
  // from its Value as it stands, an operand after following references: the walk does the
  // same. `into`, when given, is where the node's operation writes instead of its own slot.

  const double* Num(Expression* e, bool top, double* into = nullptr) {
    if (e->Kind == ekValue) {
      ValueRecord* v = top ? e->Value : Resolve(e->Value);
      if (v->VarType != vtReal) return Odd(&Compiled.ScratchNumber);
      return &v->RealValue;
    }
    if (e->Value->VarType != vtReal) return Odd(&Compiled.ScratchNumber);
    double* const d = into != nullptr ? into : &e->Value->RealValue;
    switch (e->Kind) {
      case ekAdd:
      case ekSub:
      case ekMul:
      case ekDiv: {
        if (!in_chain_ && IsArithmetic(e->Left)) return Chain(e, d);
        const double* a = Num(e->Left, false);
        const double* b = Num(e->Right, false);
        const std::uint32_t i = Emit(static_cast<Op>(opNumAdd + (e->Kind - ekAdd)));
        At(i).D = d;
        At(i).A = a;
        At(i).B = b;
        return d;
      }
      case ekNeg: {
        const double* a = Num(e->Left, false);
        const std::uint32_t i = Emit(opNumNeg);
        At(i).D = d;
        At(i).A = a;
        return d;
      }
      default:
        return Odd(&Compiled.ScratchNumber);
    }
  }

  static bool IsArithmetic(const Expression* e) {
    return e->Kind >= ekAdd && e->Kind <= ekDiv && e->Value->VarType == vtReal;
  }

  // ((L op0 R0) op1 R1) ... opk Rk, the operators on the left spine: the intermediate results
  // stay in the register x. The walk evaluates the left operand fully before the right one,
  // and so does this code; the right operands are compiled without chains, which would
  // overwrite x.
  const double* Chain(Expression* top, double* d) {
    std::vector<Expression*> spine;
    for (Expression* n = top; IsArithmetic(n); n = n->Left) spine.push_back(n);
    Expression* inner = spine.back();
    const double* a = Num(inner->Left, false);
    in_chain_ = true;
    const double* b = Num(inner->Right, false);
    std::uint32_t i = Emit(static_cast<Op>(opAccAdd + (inner->Kind - ekAdd)));
    At(i).A = a;
    At(i).B = b;
    for (std::size_t k = spine.size() - 1; k-- > 0;) {
      Expression* n = spine[k];
      b = Num(n->Right, false);
      i = Emit(static_cast<Op>((k == 0 ? opAccAddOut : opAccAddTo) + (n->Kind - ekAdd)));
      if (k == 0) At(i).D = d;
      At(i).B = b;
    }
    in_chain_ = false;
    return d;
  }

  const std::uint8_t* Text(Expression* e, bool top, ValueRecord* into = nullptr) {
    if (e->Kind == ekValue) {
      ValueRecord* v = top ? e->Value : Resolve(e->Value);
      if (v->VarType != vtString) return Odd(Compiled.ScratchText);
      return OwnText(v);
    }
    if (e->Kind != ekAdd || e->Value->VarType != vtString) return Odd(Compiled.ScratchText);
    // The join's own slot cuts to its capacity; writing a variable directly keeps that cut
    // only when the variable holds no more.
    ValueRecord* const v = into != nullptr && into->TextCapacity <= e->Value->TextCapacity ? into : e->Value;
    OwnText(v);
    const std::uint8_t* a = Text(e->Left, false);
    const std::uint8_t* b = Text(e->Right, false);
    const std::uint32_t i = Emit(opTextJoin);
    At(i).V = v;
    At(i).BA = a;
    At(i).BB = b;
    return v->Text;
  }

  const std::uint8_t* Bool(Expression* e, bool top, std::uint8_t* into = nullptr) {
    if (e->Kind == ekValue) {
      ValueRecord* v = top ? e->Value : Resolve(e->Value);
      if (v->VarType != vtBoolean) return Odd(&Compiled.ScratchByte);
      return &v->BoolValue;
    }
    if (e->Value->VarType != vtBoolean) return Odd(&Compiled.ScratchByte);
    std::uint8_t* const d = into != nullptr ? into : &e->Value->BoolValue;
    switch (e->Kind) {
      case ekEq:
      case ekNe:
      case ekLt:
      case ekGt:
      case ekLe:
      case ekGe: {
        const VarType lt = TypeOf(e->Left);
        if (TypeOf(e->Right) != lt) return Odd(&Compiled.ScratchByte);
        if (lt == vtReal) {
          const double* a = Num(e->Left, false);
          const double* b = Num(e->Right, false);
          Binary(Shifted(opNumEq, e->Kind), d, a, b);
        } else if (lt == vtString) {
          const std::uint8_t* a = Text(e->Left, false);
          const std::uint8_t* b = Text(e->Right, false);
          Binary(Shifted(opTextEq, e->Kind), d, a, b);
        } else if (lt == vtBoolean && (e->Kind == ekEq || e->Kind == ekNe)) {
          const std::uint8_t* a = Bool(e->Left, false);
          const std::uint8_t* b = Bool(e->Right, false);
          Binary(e->Kind == ekEq ? opBoolEq : opBoolNe, d, a, b);
        } else {
          return Odd(&Compiled.ScratchByte);
        }
        return d;
      }
      case ekOr:
      case ekAnd:
      case ekXor: {
        const std::uint8_t* a = Bool(e->Left, false);
        const std::uint8_t* b = Bool(e->Right, false);
        Binary(e->Kind == ekOr ? opBoolOr : e->Kind == ekAnd ? opBoolAnd : opBoolXor, d, a, b);
        return d;
      }
      case ekNot: {
        Expression* x = e->Left;
        if ((x->Kind == ekEq || x->Kind == ekNe) && IsNumberComparison(x)) {
          // NAO (A = B) is A <> B and NAO (A <> B) is A = B, also for values that compare unordered.
          const double* a = Num(x->Left, false);
          const double* b = Num(x->Right, false);
          Binary(x->Kind == ekEq ? opNumNe : opNumEq, d, a, b);
          return d;
        }
        const std::uint8_t* a = Bool(x, false);
        const std::uint32_t i = Emit(opBoolNot);
        At(i).BD = d;
        At(i).BA = a;
        return d;
      }
      default:
        return Odd(&Compiled.ScratchByte);
    }
  }

  template <class T>
  void Binary(Op op, std::uint8_t* d, const T* a, const T* b) {
    const std::uint32_t i = Emit(op);
    At(i).BD = d;
    if constexpr (sizeof(T) == sizeof(double)) {
      At(i).A = a;
      At(i).B = b;
    } else {
      At(i).BA = a;
      At(i).BB = b;
    }
  }

  template <class T>
  T* Odd(T* scratch) {
    ++Compiled.Unexpected;
    return scratch;
  }

  // Emits a jump taken when the condition is `when`; returns it for its destination.
  std::uint32_t CondJump(Expression* e, bool top, bool when) {
    if (!hooks_) {
      if (IsNumberComparison(e)) {
        const double* a = Num(e->Left, false);
        const double* b = Num(e->Right, false);
        const std::uint32_t i = Emit(Shifted(when ? opJumpIfEq : opJumpUnlessEq, e->Kind));
        At(i).A = a;
        At(i).B = b;
        return i;
      }
      if (e->Kind == ekNot && e->Value->VarType == vtBoolean && TypeOf(e->Left) == vtBoolean)
        return CondJump(e->Left, false, !when);
      // OU and E end in one jump on both bytes; both sides are always evaluated.
      if ((e->Kind == ekOr || e->Kind == ekAnd) && e->Value->VarType == vtBoolean &&
          TypeOf(e->Left) == vtBoolean && TypeOf(e->Right) == vtBoolean) {
        const std::uint8_t* a = Bool(e->Left, false);
        const std::uint8_t* b = Bool(e->Right, false);
        const Op op = e->Kind == ekOr ? (when ? opJumpIfOr : opJumpUnlessOr) : (when ? opJumpIfAnd : opJumpUnlessAnd);
        const std::uint32_t i = Emit(op);
        At(i).BA = a;
        At(i).BB = b;
        return i;
      }
    }
    const std::uint8_t* v = Bool(e, top);
    if (hooks_) Emit(opHookTest);
    if (hooks_) At(Here() - 1).BA = v;
    const std::uint32_t i = Emit(when ? opJumpIfTrue : opJumpIfFalse);
    At(i).BA = v;
    return i;
  }

  // A loop's test after a break: evaluated for what it may stop, its outcome unused.
  void TestForEffect(Expression* e) { Bool(e, true); }

  // ---- Commands ----

  // A block of more than LazyBlockCommands commands waits for its first entry, unless it is
  // the one being compiled.
  void Block(Routine* block, bool may_wait = true) {
    if (may_wait && block != nullptr && CountCommands(block, LazyBlockCommands) > LazyBlockCommands) {
      Defer(block);
      return;
    }
    if (budget_) Emit(opBudget);
    if (block == nullptr) return;
    for (Command* c = block->Commands->First; c != nullptr; c = c->Next) Command_(c);
  }

  // The commands of the block and of every block nested in it, counted up to limit + 1.
  static std::size_t CountCommands(const Routine* block, std::size_t limit) {
    std::size_t n = 0;
    for (const Command* c = block->Commands->First; c != nullptr && n <= limit; c = c->Next) {
      ++n;
      if (const RoutineList* blocks = BlocksOf(c))
        for (const Routine* r = blocks->First; r != nullptr && n <= limit; r = r->Next) n += CountCommands(r, limit - n);
    }
    return n;
  }

  // The placeholder of a block compiled when it is first entered. A loop around it makes its
  // break path, as a break may be in the block.
  void Defer(Routine* block) {
    p_->Lazy.push_back(std::make_unique<LazyBlock>());
    LazyBlock* b = p_->Lazy.back().get();
    b->Program = p_;
    b->Block = block;
    b->Current = current_;
    if (hooks_) b->Open = open_;
    if (loop_ != nullptr) {
      b->InLoop = true;
      b->LoopOpen = loop_->open;
      if (loop_->path != nullptr) b->BreakTo = loop_->path;
      else loop_->lazy.push_back(b);
    }
    b->Home = u_;
    b->At = Emit(opLazyBlock);
    At(b->At).Lazy = b;
    made_.push_back(b);
  }

  void Command_(Command* c) {
    const Command* const outer = current_;
    current_ = c;
    if (hooks_) {
      Emit(opHookStart);
      open_.push_back(c);
    }
    bool ended = false;
    switch (c->Kind) {
      case ckRead:
        At(Emit(opRead)).Items = As<ReadCommand>(c)->Items;
        Done();
        break;
      case ckWrite:
        Write(As<WriteCommand>(c));
        Done();
        break;
      case ckAssign:
        Assign(As<AssignCommand>(c));
        Done();
        break;
      case ckIf:
        If(As<IfCommand>(c));
        break;
      case ckFor:
        For(As<ForCommand>(c));
        break;
      case ckWhile:
        While(As<WhileCommand>(c));
        break;
      case ckRepeat:
        Repeat(As<RepeatCommand>(c));
        break;
      case ckBreak:
        Break();
        ended = true;
        break;
    }
    if (hooks_) {
      if (!ended) Emit(opHookEnd);
      open_.pop_back();
    }
    current_ = outer;
  }

  void Done() {
    if (hooks_) Emit(opHookDone);
  }

  void Write(WriteCommand* c) {
    for (Variable* item = c->Items->First; item != nullptr; item = item->Next) {
      if (item->VarType == vtExpression) {
        Expression* e = item->Expr;
        switch (TypeOf(e)) {
          case vtReal: At(Emit(opWriteNum)).A = NumFor(e); break;
          case vtString: At(Emit(opWriteText)).BA = TextFor(e); break;
          case vtBoolean: At(Emit(opWriteBool)).BA = BoolFor(e); break;
          default:
            if (e->Kind != ekValue) ++Compiled.Unexpected;  // a file is written as nothing
            break;
        }
        continue;
      }
      ValueRecord* v = Resolve(item);
      switch (v->VarType) {
        case vtReal: At(Emit(opWriteNum)).A = &v->RealValue; break;
        case vtString: At(Emit(opWriteText)).BA = OwnText(v); break;
        case vtBoolean: At(Emit(opWriteBool)).BA = &v->BoolValue; break;
        default: break;
      }
    }
    Emit(opWriteLine);
  }
  // A written expression is read like an operand: references followed.
  const double* NumFor(Expression* e) { return Num(e, false); }
  const std::uint8_t* TextFor(Expression* e) { return Text(e, false); }
  const std::uint8_t* BoolFor(Expression* e) { return Bool(e, false); }

  void Assign(AssignCommand* c) {
    ValueRecord* d = c->Destination;
    Expression* s = c->Source;
    const VarType st = s->Value->VarType;  // the walk reads the source's Value as it stands
    switch (d->VarType) {
      case vtReal: {
        if (st != vtReal) ++Compiled.Unexpected;
        const double* v = Num(s, true, &d->RealValue);
        if (v != &d->RealValue) {
          const std::uint32_t i = Emit(opNumMov);
          At(i).D = &d->RealValue;
          At(i).A = v;
        }
        break;
      }
      case vtString: {
        if (st != vtString) ++Compiled.Unexpected;
        const std::uint8_t* v = Text(s, true, d);
        if (v != d->Text) {
          const std::uint32_t i = Emit(opTextStore);
          At(i).V = d;
          At(i).BA = v;
        }
        break;
      }
      case vtBoolean: {
        if (st != vtBoolean) ++Compiled.Unexpected;
        const std::uint8_t* v = Bool(s, true, &d->BoolValue);
        if (v != &d->BoolValue) {
          const std::uint32_t i = Emit(opBoolMov);
          At(i).BD = &d->BoolValue;
          At(i).BA = v;
        }
        break;
      }
      default:  // nothing is stored; the source is still evaluated
        switch (st) {
          case vtReal: Num(s, true); break;
          case vtString: Text(s, true); break;
          case vtBoolean: Bool(s, true); break;
          default: break;
        }
        break;
    }
  }

  void If(IfCommand* c) {
    const std::uint32_t to_else = CondJump(c->Condition, true, false);
    Block(c->ThenBlock);
    Routine* e = c->ElseBlock;
    if (!budget_ && (e == nullptr || e->Commands->First == nullptr)) {
      Patch(to_else, Here());
      return;
    }
    const std::uint32_t to_end = EmitJump(opJump, 0);
    Patch(to_else, Here());
    Block(e);
    Patch(to_end, Here());
  }

  // The break path of a loop, placed after it when a break leads there: what follows the
  // pass that broke, then the flag cleared. The exits jump past it.
  // With hooks on, the loop's leaving is told before the flag is cleared, on both paths.
  template <class Path>
  void CloseLoop(Loop& loop, std::vector<std::uint32_t> exits, Path path) {
    if (!loop.breaks.empty() || !loop.lazy.empty()) {
      exits.push_back(EmitJump(opJump, 0));
      const std::uint32_t brk = Here();
      path();
      if (!hooks_) Emit(opClearBreak);
      for (std::uint32_t at : loop.breaks) Patch(at, brk);
      for (LazyBlock* b : loop.lazy) b->BreakIndex = static_cast<std::int32_t>(brk);
    }
    for (std::uint32_t at : exits) Patch(at, Here());
    if (hooks_) {
      Emit(opHookLoopLeft);
      Emit(opClearBreak);
    }
  }

  Loop* Enter(Loop& loop) {
    loop.open = open_.size();
    Loop* outer = loop_;
    loop_ = &loop;
    return outer;
  }

  void For(ForCommand* c) {
    ValueRecord* index = c->IndexVar;
    if (index->VarType != vtReal) return;  // never write a number over text storage
    CountedLoop* l = ArenaNew<CountedLoop>();
    l->Index = &index->RealValue;
    // Bounds and step are evaluated once, in this order. A plain final value or step is read
    // from its variable at every test and increment.
    l->Initial = Num(c->InitialValue, true);
    l->Final = Num(c->FinalValue, true);
    l->Step = Num(c->Step, true);
    Loop loop;
    Loop* outer = Enter(loop);
    Routine* body = c->Blocks->First;
    std::vector<std::uint32_t> exits;
    if (!hooks_) {
      const std::uint32_t start = Emit(opForStart);
      At(start).Loop = l;
      exits.push_back(start);
      AssignCommand* carried = Carried(c, body);
      if (carried != nullptr) At(Emit(opAccLoad)).A = &carried->Destination->RealValue;
      const std::uint32_t top = Here();
      if (carried != nullptr) CarriedBody(carried);
      else Block(body);
      next_loops_.push_back(EmitJump(opForNextUp, top));
      At(next_loops_.back()).Loop = l;
    } else {
      At(Emit(opForInit)).Loop = l;
      const std::uint32_t top = Here();
      const std::uint32_t t = Emit(opForTest);
      At(t).BD = &p_->TestByte;
      At(t).Loop = l;
      At(Emit(opHookTest)).BA = &p_->TestByte;
      const std::uint32_t out = Emit(opJumpIfFalse);
      At(out).BA = &p_->TestByte;
      exits.push_back(out);
      Block(body);
      At(Emit(opForStep)).Loop = l;
      EmitJump(opJump, top);
    }
    loop_ = outer;
    // The step is applied also after the pass that broke.
    CloseLoop(loop, exits, [&] { At(Emit(opForStep)).Loop = l; });
  }

  // A counted loop whose body is one number assignment V <- V op e1 op e2 ... (the operators
  // of the left spine, V its leftmost operand, V not the index) keeps V in the register x from
  // pass to pass: x is loaded once before the first pass, each pass's chain starts from x, and
  // its end stores V and leaves it in x. Nothing else in the loop writes V, and its right
  // operands, which may read V, find it stored; so the loop-carried value never waits on memory.
  AssignCommand* Carried(const ForCommand* c, Routine* body) const {
    if (hooks_ || body == nullptr) return nullptr;
    Command* only = body->Commands->First;
    if (only == nullptr || only->Next != nullptr || only->Kind != ckAssign) return nullptr;
    auto* a = As<AssignCommand>(only);
    const ValueRecord* d = a->Destination;
    if (d == nullptr || d->VarType != vtReal || d == c->IndexVar || !IsArithmetic(a->Source)) return nullptr;
    const Expression* leftmost = a->Source;
    while (IsArithmetic(leftmost)) leftmost = leftmost->Left;
    return leftmost->Kind == ekValue && Resolve(leftmost->Value) == d ? a : nullptr;
  }

  // The body of such a loop: the block's budget, then the chain from x (its right operands
  // compiled without chains, as in Chain), ending in V.
  void CarriedBody(AssignCommand* a) {
    if (budget_) Emit(opBudget);
    const Command* const outer = current_;
    current_ = a;
    std::vector<Expression*> spine;
    for (Expression* n = a->Source; IsArithmetic(n); n = n->Left) spine.push_back(n);
    in_chain_ = true;
    for (std::size_t k = spine.size(); k-- > 0;) {
      Expression* n = spine[k];
      const double* b = Num(n->Right, false);
      const std::uint32_t i = Emit(static_cast<Op>((k == 0 ? opAccAddOut : opAccAddTo) + (n->Kind - ekAdd)));
      if (k == 0) At(i).D = &a->Destination->RealValue;
      At(i).B = b;
    }
    in_chain_ = false;
    current_ = outer;
  }

  // After a break the condition is still evaluated once, as the test follows every pass.
  void While(WhileCommand* c) {
    Expression* cond = c->Condition;
    Loop loop;
    Loop* outer = Enter(loop);
    std::vector<std::uint32_t> exits;
    if (!hooks_) {
      exits.push_back(CondJump(cond, true, false));
      const std::uint32_t top = Here();
      Block(c->Blocks->First);
      Patch(CondJump(cond, true, true), top);
    } else {
      const std::uint32_t top = Here();
      exits.push_back(CondJump(cond, true, false));
      Block(c->Blocks->First);
      EmitJump(opJump, top);
    }
    loop_ = outer;
    CloseLoop(loop, exits, [&] { TestForEffect(cond); });
  }

  void Repeat(RepeatCommand* c) {
    Expression* cond = c->Condition;
    Loop loop;
    Loop* outer = Enter(loop);
    const std::uint32_t top = Here();
    Block(c->Blocks->First);
    if (cond != nullptr) Patch(CondJump(cond, true, false), top);
    else EmitJump(opJump, top);
    loop_ = outer;
    CloseLoop(loop, {}, [&] {
      if (cond != nullptr) TestForEffect(cond);
    });
  }

  // A break ends the commands under way up to its loop (their end hooks run), then jumps to
  // the loop's break path; outside every loop it ends the program.
  void Break() {
    if (hooks_) {
      Emit(opHookBreak);
      const std::size_t stop = loop_ != nullptr ? loop_->open : 0;
      for (std::size_t k = open_.size(); k > stop; --k) {
        current_ = open_[k - 1];
        Emit(opHookEnd);
      }
      current_ = open_.back();
    }
    const std::uint32_t at = Emit(opSetBreak);
    if (loop_ == nullptr && p_->End != nullptr) At(at).To = p_->End;
    else if (loop_ == nullptr) outer_breaks_.push_back(at);
    else if (loop_->path != nullptr) At(at).To = loop_->path;
    else loop_->breaks.push_back(at);
  }

  CompiledProgram* p_;
  Chunk* u_ = nullptr;  // the chunk being compiled
  bool hooks_;
  bool budget_;
  bool in_chain_ = false;  // compiling a chain's right operand: x is in use
  const Command* current_ = nullptr;
  Loop* loop_ = nullptr;
  std::vector<const Command*> open_;
  std::vector<std::uint32_t> outer_breaks_;
  std::vector<std::uint32_t> next_loops_;  // each counted loop's ForNext instruction
  std::vector<std::int32_t> targets_;      // a jump's destination index in the chunk, or -1
  std::vector<LazyBlock*> made_;           // the placeholders of the chunk
};

// Compiles the block at its first entry; returns where its code starts.
const Ins* EnterLazy(LazyBlock* b) {
  if (b->Start == nullptr) Compiler(b->Program).Lazy(b);
  return b->Start;
}

// The stop of an operation. It has the instruction, should a report ever need its command.
[[gnu::cold, gnu::noinline, noreturn]] void StopAt(const Ins*, int status) { FatalRuntime(status); }

// The chunk that holds the instruction, or null.
const Chunk* ChunkOf(const CompiledProgram* p, const Ins* ip) {
  if (p == nullptr || ip == nullptr || p->Chunks.empty()) return nullptr;
  const Chunk* c = p->Chunks.front().get();  // the program's own, where most of a run is
  if (c->Code.empty() || ip < c->Code.data() || ip >= c->Code.data() + c->Code.size()) {
    auto it = p->ByStart.upper_bound(ip);
    if (it == p->ByStart.begin()) return nullptr;
    c = std::prev(it)->second;
    if (ip >= c->Code.data() + c->Code.size()) return nullptr;
  }
  return c;
}

const Command* OwnerOf(const Ins* ip) {
  const Chunk* c = ChunkOf(Compiled.Last.get(), ip);
  if (c == nullptr) return nullptr;
  const auto at = static_cast<std::uint32_t>(ip - c->Code.data());
  auto it = std::upper_bound(c->Owners.begin(), c->Owners.end(), at,
                             [](std::uint32_t i, const auto& run) { return i < run.first; });
  return it == c->Owners.begin() ? nullptr : std::prev(it)->second;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"  // labels as values
#if defined(__GNUC__) && !defined(__clang__)
// Each operation keeps its own dispatch jump: merged tails would share one.
__attribute__((optimize("no-crossjumping")))
#endif
// Runs the code from ip; given none, returns the address of each operation's code.
const void* const* Execute(const Ins* ip) {
  static const void* const kLabels[] = {
#define ALG_OP_LABEL(name, operands, meaning) &&L_##name,
      ALG_INSTRUCTIONS(ALG_OP_LABEL)
#undef ALG_OP_LABEL
  };
  static_assert(sizeof kLabels / sizeof kLabels[0] == kOpCount);
  if (ip == nullptr) return kLabels;
  // Each instruction ends in its own indirect jump, which the processor predicts far better
  // than one shared jump.
#define ALG_NEXT goto*(++ip)->Label
// After an operation that calls out, x is dead (no chain spans it): saying so keeps x in a
// register in the chains, rather than in memory for the whole loop.
#define ALG_NEXT_AFTER_CALL \
  do {                      \
    x = 0.0;                \
    ALG_NEXT;               \
  } while (0)
#define ALG_JUMP     \
  do {               \
    ip = ip->To;     \
    goto* ip->Label; \
  } while (0)
  // Where an operation stops the run: the instruction is known then, and costs nothing before.
#define stop [ip](int status) { StopAt(ip, status); }
  double x = 0.0;  // the register of a chain of number operations
  goto* ip->Label;

L_NumAdd: *ip->D = arith::Add(*ip->A, *ip->B, stop); ALG_NEXT;
L_NumSub: *ip->D = arith::Sub(*ip->A, *ip->B, stop); ALG_NEXT;
L_NumMul: *ip->D = arith::Mul(*ip->A, *ip->B, stop); ALG_NEXT;
L_NumDiv: *ip->D = arith::Div(*ip->A, *ip->B, stop); ALG_NEXT;
L_AccAdd: x = arith::Add(*ip->A, *ip->B, stop); ALG_NEXT;
L_AccSub: x = arith::Sub(*ip->A, *ip->B, stop); ALG_NEXT;
L_AccMul: x = arith::Mul(*ip->A, *ip->B, stop); ALG_NEXT;
L_AccDiv: x = arith::Div(*ip->A, *ip->B, stop); ALG_NEXT;
L_AccAddTo: x = arith::Add(x, *ip->B, stop); ALG_NEXT;
L_AccSubTo: x = arith::Sub(x, *ip->B, stop); ALG_NEXT;
L_AccMulTo: x = arith::Mul(x, *ip->B, stop); ALG_NEXT;
L_AccDivTo: x = arith::Div(x, *ip->B, stop); ALG_NEXT;
L_AccAddOut: x = arith::Add(x, *ip->B, stop); *ip->D = x; ALG_NEXT;
L_AccSubOut: x = arith::Sub(x, *ip->B, stop); *ip->D = x; ALG_NEXT;
L_AccMulOut: x = arith::Mul(x, *ip->B, stop); *ip->D = x; ALG_NEXT;
L_AccDivOut: x = arith::Div(x, *ip->B, stop); *ip->D = x; ALG_NEXT;
L_AccLoad: x = *ip->A; ALG_NEXT;
L_NumNeg: *ip->D = arith::Neg(*ip->A); ALG_NEXT;
L_NumMov: *ip->D = *ip->A; ALG_NEXT;
L_NumEq: *ip->BD = *ip->A == *ip->B ? 1 : 0; ALG_NEXT;
L_NumNe: *ip->BD = *ip->A != *ip->B ? 1 : 0; ALG_NEXT;
L_NumLt: *ip->BD = *ip->A < *ip->B ? 1 : 0; ALG_NEXT;
L_NumGt: *ip->BD = *ip->A > *ip->B ? 1 : 0; ALG_NEXT;
L_NumLe: *ip->BD = *ip->A <= *ip->B ? 1 : 0; ALG_NEXT;
L_NumGe: *ip->BD = *ip->A >= *ip->B ? 1 : 0; ALG_NEXT;
L_TextEq: *ip->BD = arith::CompareText(ip->BA, ip->BB) == 0 ? 1 : 0; ALG_NEXT_AFTER_CALL;
L_TextNe: *ip->BD = arith::CompareText(ip->BA, ip->BB) != 0 ? 1 : 0; ALG_NEXT_AFTER_CALL;
L_TextLt: *ip->BD = arith::CompareText(ip->BA, ip->BB) < 0 ? 1 : 0; ALG_NEXT_AFTER_CALL;
L_TextGt: *ip->BD = arith::CompareText(ip->BA, ip->BB) > 0 ? 1 : 0; ALG_NEXT_AFTER_CALL;
L_TextLe: *ip->BD = arith::CompareText(ip->BA, ip->BB) <= 0 ? 1 : 0; ALG_NEXT_AFTER_CALL;
L_TextGe: *ip->BD = arith::CompareText(ip->BA, ip->BB) >= 0 ? 1 : 0; ALG_NEXT_AFTER_CALL;
L_BoolEq: *ip->BD = *ip->BA == *ip->BB ? 1 : 0; ALG_NEXT;
L_BoolNe: *ip->BD = *ip->BA != *ip->BB ? 1 : 0; ALG_NEXT;
L_BoolOr: *ip->BD = static_cast<std::uint8_t>((*ip->BA != 0) | (*ip->BB != 0)); ALG_NEXT;
L_BoolAnd: *ip->BD = static_cast<std::uint8_t>((*ip->BA != 0) & (*ip->BB != 0)); ALG_NEXT;
L_BoolXor: *ip->BD = static_cast<std::uint8_t>(*ip->BA ^ *ip->BB); ALG_NEXT;
L_BoolNot: *ip->BD = *ip->BA == 0 ? 1 : 0; ALG_NEXT;
L_BoolMov: *ip->BD = *ip->BA; ALG_NEXT;
L_TextJoin: arith::Join(ip->V->Text, ip->V->TextCapacity, ip->BA, ip->BB); ALG_NEXT_AFTER_CALL;
L_TextStore: arith::Store(ip->V->Text, ip->V->TextCapacity, ip->BA); ALG_NEXT_AFTER_CALL;
L_Jump: ALG_JUMP;
L_JumpIfFalse: if (*ip->BA == 0) ALG_JUMP; ALG_NEXT;
L_JumpIfTrue: if (*ip->BA != 0) ALG_JUMP; ALG_NEXT;
L_JumpUnlessEq: if (!(*ip->A == *ip->B)) ALG_JUMP; ALG_NEXT;
L_JumpUnlessNe: if (!(*ip->A != *ip->B)) ALG_JUMP; ALG_NEXT;
L_JumpUnlessLt: if (!(*ip->A < *ip->B)) ALG_JUMP; ALG_NEXT;
L_JumpUnlessGt: if (!(*ip->A > *ip->B)) ALG_JUMP; ALG_NEXT;
L_JumpUnlessLe: if (!(*ip->A <= *ip->B)) ALG_JUMP; ALG_NEXT;
L_JumpUnlessGe: if (!(*ip->A >= *ip->B)) ALG_JUMP; ALG_NEXT;
L_JumpIfEq: if (*ip->A == *ip->B) ALG_JUMP; ALG_NEXT;
L_JumpIfNe: if (*ip->A != *ip->B) ALG_JUMP; ALG_NEXT;
L_JumpIfLt: if (*ip->A < *ip->B) ALG_JUMP; ALG_NEXT;
L_JumpIfGt: if (*ip->A > *ip->B) ALG_JUMP; ALG_NEXT;
L_JumpIfLe: if (*ip->A <= *ip->B) ALG_JUMP; ALG_NEXT;
L_JumpIfGe: if (*ip->A >= *ip->B) ALG_JUMP; ALG_NEXT;
L_JumpUnlessOr: if (((*ip->BA != 0) | (*ip->BB != 0)) == 0) ALG_JUMP; ALG_NEXT;
L_JumpUnlessAnd: if (((*ip->BA != 0) & (*ip->BB != 0)) == 0) ALG_JUMP; ALG_NEXT;
L_JumpIfOr: if (((*ip->BA != 0) | (*ip->BB != 0)) != 0) ALG_JUMP; ALG_NEXT;
L_JumpIfAnd: if (((*ip->BA != 0) & (*ip->BB != 0)) != 0) ALG_JUMP; ALG_NEXT;
L_ForStart: {
  CountedLoop* l = ip->Loop;
  *l->Index = *l->Initial;
  l->Up = arith::CountsUp(*l->Final, *l->Index);
  l->Next->Label = l->Up ? &&L_ForNextUp : &&L_ForNextDown;
  if (!arith::GoesOn(l->Up, *l->Final, *l->Index)) ALG_JUMP;
  ALG_NEXT;
}
L_ForNextUp: {
  const CountedLoop* l = ip->Loop;
  *l->Index = arith::Stepped(true, *l->Index, *l->Step, stop);
  if (arith::GoesOn(true, *l->Final, *l->Index)) ALG_JUMP;
  ALG_NEXT;
}
L_ForNextDown: {
  const CountedLoop* l = ip->Loop;
  *l->Index = arith::Stepped(false, *l->Index, *l->Step, stop);
  if (arith::GoesOn(false, *l->Final, *l->Index)) ALG_JUMP;
  ALG_NEXT;
}
L_ForInit: {
  CountedLoop* l = ip->Loop;
  *l->Index = *l->Initial;
  l->Up = arith::CountsUp(*l->Final, *l->Index);
  ALG_NEXT;
}
L_ForTest: {
  const CountedLoop* l = ip->Loop;
  *ip->BD = arith::GoesOn(l->Up, *l->Final, *l->Index) ? 1 : 0;
  ALG_NEXT;
}
L_ForStep: {
  CountedLoop* l = ip->Loop;
  *l->Index = arith::Stepped(l->Up, *l->Index, *l->Step, stop);
  ALG_NEXT;
}
L_Read: ReadItems(ip->Items); ALG_NEXT_AFTER_CALL;
L_WriteNum: {
    char text[kNumberTextMax];
  ConsoleWrite(std::string_view(text, FormatNumberTo(text, *ip->A)));
  ALG_NEXT_AFTER_CALL;
}
L_WriteText: ConsoleWrite(std::string_view(reinterpret_cast<const char*>(ip->BA + 1), ip->BA[0])); ALG_NEXT_AFTER_CALL;
L_WriteBool: ConsoleWrite(*ip->BA != 0 ? std::string_view("TRUE") : std::string_view("FALSE")); ALG_NEXT_AFTER_CALL;
L_WriteLine: ConsoleWriteChar('\n'); ALG_NEXT_AFTER_CALL;
L_SetBreak: Exec.Break = true; ALG_JUMP;
L_ClearBreak: Exec.Break = false; ALG_NEXT;
L_Budget:
#if defined(ALG_FUZZ)
  if (Exec.StepBudget >= 0 && --Exec.StepBudget < 0) StopAt(ip, esStepBudget);
#endif
  ALG_NEXT;
L_HookStart: HookStart(OwnerOf(ip)); ALG_NEXT_AFTER_CALL;
L_HookDone: HookDone(OwnerOf(ip)); ALG_NEXT_AFTER_CALL;
L_HookTest: HookTest(OwnerOf(ip), *ip->BA != 0); ALG_NEXT_AFTER_CALL;
L_HookBreak: Exec.Break = true; HookBreak(OwnerOf(ip)); ALG_NEXT_AFTER_CALL;
L_HookLoopLeft: HookLoopLeft(OwnerOf(ip)); ALG_NEXT_AFTER_CALL;
L_HookEnd: HookEnd(OwnerOf(ip)); ALG_NEXT_AFTER_CALL;
L_LazyBlock: ip = EnterLazy(ip->Lazy); x = 0.0; goto* ip->Label;
L_End: return nullptr;
#undef stop
#undef ALG_NEXT
#undef ALG_NEXT_AFTER_CALL
#undef ALG_JUMP
}
#pragma GCC diagnostic pop

}  // namespace

CompiledProgram* CompileProgram(Routine* root) {
  Compiled.Unexpected = 0;
  Compiled.Last.reset(new CompiledProgram());
  CompiledProgram* const program = Compiled.Last.get();
  program->Root = root;
  program->Hooked = Hooks.On;
#if defined(ALG_FUZZ)
  program->Budgeted = Exec.StepBudget >= 0;
#endif
  Compiler(program).Program(root);
  return program;
}

// The hooks are switched on as the run starts; a program compiled without them while they
// are on (or with them while they are off) is compiled again.
void RunCompiled(const CompiledProgram* program) {
  Exec.Break = false;
  HookRunStarted(program->Root);
  if (program->Hooked != Hooks.On) program = CompileProgram(program->Root);
  Execute(program->Chunks.front()->Code.data());
  if (Hooks.On) HookRunEnded();
}

void RunProgramFast(Routine* root) { RunCompiled(CompileProgram(root)); }

std::size_t UnexpectedShapes() { return Compiled.Unexpected; }

std::string ListProgram(CompiledProgram* program) {
  // Every block is compiled first, the ones found in blocks compiled here too.
  for (std::size_t i = 0; i < program->Lazy.size(); ++i) EnterLazy(program->Lazy[i].get());
  // The chunks are numbered on, in the order they were compiled.
  std::map<const Chunk*, std::size_t> first;
  std::size_t count = 0;
  for (const auto& chunk : program->Chunks) {
    first[chunk.get()] = count;
    count += chunk->Code.size();
  }
  const auto index = [&](const Ins* ip) -> std::ptrdiff_t {
    const Chunk* c = ChunkOf(program, ip);
    return c == nullptr ? -1 : static_cast<std::ptrdiff_t>(first[c]) + (ip - c->Code.data());
  };
  std::string out;
  for (const auto& chunk : program->Chunks) {
    for (std::size_t i = 0; i < chunk->Code.size(); ++i) {
      char line[96];
      const OpInfo& info = kOps[chunk->Ops[i]];
      int n = std::snprintf(line, sizeof line, "%zu %s", first[chunk.get()] + i, info.Name);
      if (std::strchr(info.Operands, 't') != nullptr)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " -> %td", index(chunk->Code[i].To));
      if (const Command* c = OwnerOf(&chunk->Code[i]))
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " (line %d)", static_cast<int>(c->Line));
      out += line;
      out += '\n';
    }
  }
  return out;
}
