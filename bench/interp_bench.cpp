// Interpreter speed: a counted loop and the equivalent while loop, built by hand with the
// model API, each running S <- S + I * 2 ten million times under RunProgram.
#include <chrono>
#include <cstdio>

#include "interp/interp.h"
#include "interp/walk.h"
#include "model/arena.h"
#include "model/tree.h"

namespace {

constexpr double kPasses = 10000000;

Expression* Leaf(ValueRecord* v) { return NewValueNode(v); }

Expression* Constant(double x) {
  ValueRecord* v = NewVariable(vtReal);
  v->RealValue = x;
  return Leaf(v);
}

Expression* Op(ExprKind kind, VarType slot, Expression* l, Expression* r) {
  return NewOperatorNode(kind, NewVariable(slot), l, r);
}

void Assign(Routine* block, ValueRecord* destination, Expression* source) {
  auto* c = AddCommand<AssignCommand>(block->Commands);
  c->Destination = destination;
  c->Source = source;
}

// S <- S + I * 2
void AddBody(Routine* block, ValueRecord* s, ValueRecord* i) {
  Assign(block, s, Op(ekAdd, vtReal, Leaf(s), Op(ekMul, vtReal, Leaf(i), Constant(2))));
}

// PARA I DE 1 ATE n: S <- S + I * 2
Routine* CountedLoop(ValueRecord* s, ValueRecord* i) {
  Routine* root = CreateRootRoutine();
  auto* loop = AddCommand<ForCommand>(root->Commands);
  loop->IndexVar = i;
  loop->InitialValue = Constant(1);
  loop->FinalValue = Constant(kPasses);
  loop->Step = Constant(1);
  AddBody(loop->Blocks->First, s, i);
  return root;
}

// I <- 1; ENQUANTO I <= n: S <- S + I * 2; I <- I + 1
Routine* WhileLoop(ValueRecord* s, ValueRecord* i) {
  Routine* root = CreateRootRoutine();
  Assign(root, i, Constant(1));
  auto* loop = AddCommand<WhileCommand>(root->Commands);
  loop->Condition = Op(ekLe, vtBoolean, Leaf(i), Constant(kPasses));
  Routine* body = loop->Blocks->First;
  AddBody(body, s, i);
  Assign(body, i, Op(ekAdd, vtReal, Leaf(i), Constant(1)));
  return root;
}

void Time(const char* name, Routine* (*build)(ValueRecord*, ValueRecord*)) {
  ValueRecord* s = NewVariable(vtReal);
  ValueRecord* i = NewVariable(vtReal);
  Routine* root = build(s, i);
  auto start = std::chrono::steady_clock::now();
  RunProgram(root);
  auto stop = std::chrono::steady_clock::now();
  double ns = std::chrono::duration<double, std::nano>(stop - start).count();
  // S = 2 * (1 + ... + n) = n * (n + 1), exact in a double at this size.
  bool right = s->RealValue == kPasses * (kPasses + 1);
  std::printf("%-40s %8.2f ns per iteration  (%.0f ms total)%s\n", name, ns / kPasses, ns / 1e6,
              right ? "" : "  WRONG RESULT");
}

}  // namespace

int main() {
  for (int round = 0; round < 3; ++round) {
    Time("PARA I DE 1 ATE 1e7: S <- S + I * 2", CountedLoop);
    Time("ENQUANTO I <= 1e7: S <- S + I * 2; I++", WhileLoop);
  }
  return 0;
}
