// The interpreter: number conversion both ways, evaluation of hand-built expression trees,
// command execution with loops and breaks, and the console dialogue of reads and writes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "interp/interp.h"
#include "interp/walk.h"
#include "model/arena.h"
#include "model/tree.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/stack.h"
#include "test_util.h"

namespace {

// ---- Building trees by hand ----

ValueRecord* Num(double x) {
  ValueRecord* v = NewVariable(vtReal);
  v->RealValue = x;
  return v;
}

ValueRecord* Text(const std::string& s, int capacity = -1) {
  TypeParam = capacity < 0 ? static_cast<std::int32_t>(s.size()) : capacity;
  ValueRecord* v = NewVariable(vtString);
  v->SetText(s);
  return v;
}

ValueRecord* Bool(std::uint8_t byte) {
  ValueRecord* v = NewVariable(vtBoolean);
  v->BoolValue = byte;
  return v;
}

Expression* Leaf(ValueRecord* v) { return NewValueNode(v); }

Expression* Leaf(double x) { return Leaf(Num(x)); }

// An operator node with a fresh result slot of the given type (strings: capacity 255).
Expression* Op(ExprKind kind, VarType slot, Expression* l, Expression* r = nullptr) {
  TypeParam = 255;
  return NewOperatorNode(kind, NewVariable(slot), l, r);
}

Expression* Arith(ExprKind kind, Expression* l, Expression* r) { return Op(kind, vtReal, l, r); }
Expression* Logic(ExprKind kind, Expression* l, Expression* r = nullptr) { return Op(kind, vtBoolean, l, r); }

Command* Assign(Routine* block, ValueRecord* destination, Expression* source) {
  auto* c = AddCommand<AssignCommand>(block->Commands);
  c->Destination = destination;
  c->Source = source;
  return c;
}

// v <- v + amount
Command* Increase(Routine* block, ValueRecord* v, Expression* amount) {
  return Assign(block, v, Arith(ekAdd, Leaf(v), amount));
}

Routine* If(Routine* block, Expression* condition) {
  auto* c = AddCommand<IfCommand>(block->Commands);
  c->Condition = condition;
  return c->ThenBlock;
}

void Break(Routine* block) { AddCommand(block->Commands, ckBreak); }

Routine* For(Routine* block, ValueRecord* index, Expression* initial, Expression* final_value, Expression* step) {
  auto* c = AddCommand<ForCommand>(block->Commands);
  c->IndexVar = index;
  c->InitialValue = initial;
  c->FinalValue = final_value;
  c->Step = step;
  return c->Blocks->First;
}

// ---- Running console code in a child with its own standard input and output ----

struct ChildRun {
  int status;
  std::string output;
};

template <typename Fn>
ChildRun InChild(const std::string& input, Fn fn) {
  const std::string in_path = TempPath("console-in"), out_path = TempPath("console-out");
  {
    std::ofstream f(in_path, std::ios::binary);
    f << input;
  }
  ConsoleFlush();
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(in_path.c_str(), O_RDONLY);
    SetStdinStream(new InputStream(in));
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    fn();
    ConsoleFlush();
    std::_Exit(0);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ChildRun run{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, ReadFile(out_path)};
  ::unlink(in_path.c_str());
  ::unlink(out_path.c_str());
  return run;
}

// ---- ParseNumber ----

TEST(ParseNumber, AcceptedFormsAndTheirValues) {
  struct Case {
    const char* line;
    double value;
  };
  const Case cases[] = {
      {"12", 12},
      {"  12", 12},
      {"\t \t12", 12},
      {"-3.5", -3.5},
      {"+.5", 0.5},
      {"5.", 5},
      {".25", 0.25},
      {"007", 7},
      {"1e3", 1000},
      {"2E-2", 0.02},
      {"1E+2", 100},
      {"-1.5e1", -15},
      {"1.e2", 100},
      {".5e1", 5},
      {"0.1", 0.1},
      {"123.456", 123.456},
      {"1e0000000000000000003", 1000},
      {"1e308", 1e308},
      {"-1e308", -1e308},
      {"1e-320", 1e-320},                  // a subnormal double
      {"1e-400", 0},                       // below every double: zero, accepted
      {"1e-99999999999999999999", 0},      // a huge negative exponent, in bounded time
      {"0e99999999999999999999", 0},       // zero stays zero whatever the exponent
  };
  for (const Case& c : cases) {
    double v = -12345;
    EXPECT_TRUE(ParseNumber(c.line, v)) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
  double v = 0;
  ASSERT_TRUE(ParseNumber("-0", v));
  EXPECT_TRUE(v == 0 && std::signbit(v));
}

TEST(ParseNumber, RejectedLinesLeaveTheValue) {
  const char* cases[] = {
      "12 ", "1,5", "", ".", "e5", "1e", "1.2.3", "abc", " ", "\t", "+", "-", "+.", "-.e1",
      "1e+", "1e-", "- 1", "+-1", "1 2", "1e5 ", "1e5.0", "1e2e3", "0x10", "1d5", "inf", "nan",
      "12\n", "12\r", " 12a", "E", ".e5",
      "2e308", "-2e308", "1e400", "1e99999999999999999999",  // outside the range of a double
  };
  for (const char* line : cases) {
    double v = 42;
    EXPECT_FALSE(ParseNumber(line, v)) << '"' << line << '"';
    EXPECT_EQ(v, 42) << line;
  }
}

// ---- FormatNumber ----

TEST(FormatNumber, PlainDecimalsHalvesUpward) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {3, "3"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {-0.125, "-0.125"},
      {1.0 / 3, "0.3333333"},
      {2.0 / 3, "0.6666667"},
      {250, "250"},
      {0.00001, "0.00001"},
      {0.00000004, "0"},
      {2.99999999, "3"},
      {-7, "-7"},
      {-0.5, "-0.5"},
      {-0.00000001, "0"},
      {0.99999996, "1"},
      {-0.99999996, "-1"},
      {0, "0"},
      {-0.0, "0"},
      {7.0 / 2, "3.5"},
      {1e-300, "0"},
      {0.0000001, "0.0000001"},
      {0.1, "0.1"},
      {0.00390625, "0.0039063"},  // exact halves at the eighth decimal go up
      {-0.00390625, "-0.0039063"},
      {0.01171875, "0.0117188"},
      {0.0078125, "0.0078125"},
      {2147483647, "2147483647"},
      {2147483647.5, "2147483647.5"},
      {2147483647.9999998, "2147483647.9999998"},  // the double just below 2^31
      {4095.99999996, "4096"},
      {2147483648.0, "2147483648"},
      {-2147483648.0, "-2147483648"},
      {2147483648.25, "2147483648.25"},
      {123456789012.0, "123456789012"},
      {2251799813685248.5, "2251799813685248.5"},
      {9007199254740992.0, "9007199254740992"},
      {9999999999999997952.0, "9999999999999997952"},  // the double just below 1e19
      {1e19, "10000000000000000000"},
      {18446744073709551616.0, "18446744073709551616"},
      {1e20, "100000000000000000000"},
      {-1e20, "-100000000000000000000"},
      {1e300, "1E+300"},
      {-1.5e300, "-1.5E+300"},
      {DBL_MAX, "1.79769313486232E+308"},
      {-DBL_MAX, "-1.79769313486232E+308"},
      {1e256, "1E+256"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.x).view(), c.text) << c.x;
}

// The rounding looks at the exact binary value: a double that lies just below a half at the
// eighth decimal is rounded down, however close it is (0.45930145 is the double
// 0.4593014499999999999957...). The boundaries of the fraction and of the integer part too.
TEST(FormatNumber, RoundsTheExactBinaryValue) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {0.45930145, "0.4593014"},
      {-0.45930145, "-0.4593014"},
      {0.92486815, "0.9248681"},
      {0.89344055, "0.8934405"},
      {0.14789215, "0.1478921"},
      {0.00000015, "0.0000001"},       // 1.49999999999999993e-7
      {0.00000005, "0"},               // 4.99999999999999977e-8
      {0.99999995, "0.9999999"},       // 0.99999994999999997
      {9999999.99999995, "9999999.9999999"},
      {1.00000005, "1"},               // 1.00000004999999992
      {2147483648.0, "2147483648"},    // 2^31
      {9007199254740993.0, "9007199254740992"},  // 2^53 + 1 is stored as 2^53
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.x).view(), c.text) << c.x;
}

TEST(FormatNumber, LargeIntegersKeepTheirExactDigitsUpTo255Characters) {
  // 2e254 has 255 digits: written in full; its negative would need 256 characters.
  char exact[400];
  std::snprintf(exact, sizeof exact, "%.0f", 2e254);
  ASSERT_EQ(std::string(exact).size(), 255u);
  EXPECT_EQ(FormatNumber(2e254).view(), exact);
  EXPECT_EQ(FormatNumber(-2e254).view(), "-2E+254");
  std::snprintf(exact, sizeof exact, "%.0f", 2e253);
  ASSERT_EQ(std::string(exact).size(), 254u);
  EXPECT_EQ(FormatNumber(-2e253).view(), std::string("-").append(exact));
  // Every magnitude fits the short string: the worst cases of both forms.
  for (double x : {1e253, -1e253, 1e254, 5e307, -DBL_MAX, -DBL_MIN, -4.9e-324})
    EXPECT_LE(FormatNumber(x).size(), 255u);
}

// ---- Evaluation ----

TEST(Eval, TextOrderIsByUnsignedBytesAndLength) {
  struct Case {
    std::string l;
    ExprKind kind;
    std::string r;
    bool result;
  };
  const Case cases[] = {
      {"ABC", ekLt, "ABD", true},   {"AB", ekLt, "ABC", true},    {"Z", ekLt, "a", true},
      {"abc", ekLt, "ABC", false},  {"", ekEq, "", true},         {"", ekLt, "A", true},
      {"\x80", ekGt, "z", true},    {"\xA0\x87", ekGt, "a", true}, {"ABC", ekGt, "AB", true},
      {"AB", ekEq, "ABC", false},   {"AB", ekNe, "ABC", true},    {"AB", ekNe, "AB", false},
      {"A", ekLe, "A", true},       {"B", ekLe, "A", false},      {"A", ekGe, "A", true},
      {"A", ekGe, "B", false},      {"A\0B", ekLt, "A\x01", true},
  };
  for (const Case& c : cases) {
    Expression* e = Logic(c.kind, Leaf(Text(c.l)), Leaf(Text(c.r)));
    e->Value->BoolValue = 7;
    EvalExpr(e);
    EXPECT_EQ(e->Value->BoolValue, c.result ? 1 : 0) << c.l << " " << c.kind << " " << c.r;
  }
  // Only the current texts count, whatever the capacities.
  Expression* e = Logic(ekEq, Leaf(Text("AB", 200)), Leaf(Text("AB", 2)));
  EvalExpr(e);
  EXPECT_EQ(e->Value->BoolValue, 1);
}

TEST(Eval, ArithmeticAndExactComparisons) {
  ValueRecord* x = Num(7);
  Expression* half = Arith(ekDiv, Leaf(x), Leaf(2));
  EvalExpr(half);
  EXPECT_EQ(half->Value->RealValue, 3.5);
  // The whole tree is recomputed from the current values at each evaluation.
  x->RealValue = 9;
  EvalExpr(half);
  EXPECT_EQ(half->Value->RealValue, 4.5);

  // ((1 - 0.25) * 8) / -(2) = -3, every slot keeps its own value
  Expression* sub = Arith(ekSub, Leaf(1), Leaf(0.25));
  Expression* mul = Arith(ekMul, sub, Leaf(8));
  Expression* neg = Op(ekNeg, vtReal, Leaf(2));
  Expression* div = Arith(ekDiv, mul, neg);
  EvalExpr(div);
  EXPECT_EQ(sub->Value->RealValue, 0.75);
  EXPECT_EQ(mul->Value->RealValue, 6);
  EXPECT_EQ(neg->Value->RealValue, -2);
  EXPECT_EQ(div->Value->RealValue, -3);

  Expression* neg_zero = Op(ekNeg, vtReal, Leaf(0.0));
  neg_zero->Value->RealValue = 5;
  EvalExpr(neg_zero);
  EXPECT_EQ(neg_zero->Value->RealValue, 0.0);

  // 0.1 + 0.2 = 0.3 is false: no tolerance; <= and >= on equal values hold.
  Expression* sum = Arith(ekAdd, Leaf(0.1), Leaf(0.2));
  Expression* eq = Logic(ekEq, sum, Leaf(0.3));
  EvalExpr(eq);
  EXPECT_EQ(eq->Value->BoolValue, 0);
  struct Case {
    ExprKind kind;
    double l, r;
    bool result;
  };
  const Case cases[] = {
      {ekEq, 2, 2, true},  {ekNe, 2, 2, false}, {ekLt, 1, 2, true},  {ekLt, 2, 2, false},
      {ekGt, 3, 2, true},  {ekGt, 2, 2, false}, {ekLe, 2, 2, true},  {ekLe, 3, 2, false},
      {ekGe, 2, 2, true},  {ekGe, 1, 2, false}, {ekNe, -0.0, 0.0, false},
  };
  for (const Case& c : cases) {
    Expression* e = Logic(c.kind, Leaf(c.l), Leaf(c.r));
    EvalExpr(e);
    EXPECT_EQ(e->Value->BoolValue, c.result ? 1 : 0) << c.l << " " << c.kind << " " << c.r;
  }
}

TEST(Eval, BooleanBytes) {
  struct Case {
    ExprKind kind;
    std::uint8_t l, r, result;
  };
  const Case cases[] = {
      {ekXor, 2, 3, 1},  {ekXor, 1, 1, 0},  {ekXor, 0, 5, 5},  // the bytes themselves
      {ekOr, 2, 0, 1},   {ekOr, 0, 0, 0},   {ekAnd, 2, 4, 1},  {ekAnd, 2, 0, 0},
      {ekEq, 1, 2, 0},   {ekEq, 3, 3, 1},   {ekNe, 1, 2, 1},   {ekNe, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Expression* e = Logic(c.kind, Leaf(Bool(c.l)), Leaf(Bool(c.r)));
    e->Value->BoolValue = 9;
    EvalExpr(e);
    EXPECT_EQ(e->Value->BoolValue, c.result) << c.kind << " " << int{c.l} << " " << int{c.r};
  }
  Expression* n = Logic(ekNot, Leaf(Bool(5)));
  EvalExpr(n);
  EXPECT_EQ(n->Value->BoolValue, 0);
  n->Left->Value->BoolValue = 0;
  EvalExpr(n);
  EXPECT_EQ(n->Value->BoolValue, 1);
  // An ordering of booleans is not computed: the slot keeps what it held.
  Expression* lt = Logic(ekLt, Leaf(Bool(0)), Leaf(Bool(1)));
  lt->Value->BoolValue = 7;
  EvalExpr(lt);
  EXPECT_EQ(lt->Value->BoolValue, 7);
}

TEST(Eval, BothSidesOfLogicalOperatorsAreEvaluated) {
  // (1 > 2) E (3 + 4 = 7): the right side's slots are filled although the left is false.
  Expression* sum = Arith(ekAdd, Leaf(3), Leaf(4));
  Expression* right = Logic(ekEq, sum, Leaf(7));
  Expression* both = Logic(ekAnd, Logic(ekGt, Leaf(1), Leaf(2)), right);
  EvalExpr(both);
  EXPECT_EQ(both->Value->BoolValue, 0);
  EXPECT_EQ(sum->Value->RealValue, 7);
  EXPECT_EQ(right->Value->BoolValue, 1);
}

TEST(Eval, ConcatenationAndAssignmentCuts) {
  const std::string a(200, 'a'), b(200, 'b');
  Expression* cat = Op(ekAdd, vtString, Leaf(Text(a)), Leaf(Text(b)));
  EvalExpr(cat);
  EXPECT_EQ(cat->Value->TextView(), a + std::string(55, 'b'));
  Expression* short_cat = Op(ekAdd, vtString, Leaf(Text("ab")), Leaf(Text("")));
  EvalExpr(short_cat);
  EXPECT_EQ(short_cat->Value->TextView(), "ab");

  // A slot of a smaller capacity keeps only what fits.
  Expression* small = Op(ekAdd, vtString, Leaf(Text("abc")), Leaf(Text("def")));
  TypeParam = 4;
  small->Value = NewVariable(vtString);
  EvalExpr(small);
  EXPECT_EQ(small->Value->TextView(), "abcd");

  ValueRecord* ten = Text("", 10);
  AssignValue(ten, cat->Value);
  EXPECT_EQ(ten->TextView(), std::string(10, 'a'));
  ValueRecord* zero = Text("", 0);
  AssignValue(zero, cat->Value);
  EXPECT_EQ(zero->TextView(), "");
  ValueRecord* wide = Text("previous text", 255);
  AssignValue(wide, short_cat->Value);
  EXPECT_EQ(wide->TextView(), "ab");
  AssignValue(wide, wide);
  EXPECT_EQ(wide->TextView(), "ab");

  ValueRecord* r = Num(1);
  AssignValue(r, Num(-2.5));
  EXPECT_EQ(r->RealValue, -2.5);
  ValueRecord* flag = Bool(0);
  AssignValue(flag, Bool(1));
  EXPECT_EQ(flag->BoolValue, 1);
}

TEST(Eval, ReferencesAreFollowedToTheirTarget) {
  ValueRecord* x = Num(4);
  ValueRecord* ref = NewVariable(vtReference);
  ref->Target = x;
  ValueRecord* ref2 = NewVariable(vtReference);
  ref2->Target = ref;
  EXPECT_EQ(ResolveVar(ref2), x);
  EXPECT_EQ(ResolveVar(x), x);
  Expression* e = Arith(ekMul, Leaf(ref2), Leaf(ref));
  EvalExpr(e);
  EXPECT_EQ(e->Value->RealValue, 16);
}

TEST(Eval, DeepTreesFitTheStackSizedForThem) {
  // 0 + 1 + 1 + ... nested 200000 deep on the left, and as deep on the right, each evaluated
  // on a stack of the size that the run driver grants a tree of that height.
  constexpr std::uint32_t kDepth = 200000;
  for (bool left : {true, false}) {
    Expression* e = Leaf(0.0);
    for (std::uint32_t k = 1; k < kDepth; ++k) e = left ? Arith(ekAdd, e, Leaf(1)) : Arith(ekAdd, Leaf(1), e);
    ASSERT_EQ(e->Depth, kDepth) << "the node constructors keep the height";
    RunWithStack(WalkStackBytes(kDepth),
                 [](void* p) { EvalExpr(static_cast<Expression*>(p)); }, e);
    EXPECT_EQ(e->Value->RealValue, kDepth - 1) << left;
  }
}

void EvalWithStdoutOnStderr(Expression* e) {
  ::dup2(2, 1);
  EvalExpr(e);
}

TEST(EvalDeathTest, DivisionByZeroAndOverflowStopTheRun) {
  // The division on the right is carried out although the left side is false.
  Expression* div = Arith(ekDiv, Leaf(1), Leaf(0.0));
  Expression* e = Logic(ekAnd, Logic(ekEq, Leaf(1), Leaf(2)), Logic(ekEq, div, Leaf(1)));
  EXPECT_EXIT(EvalWithStdoutOnStderr(e), ::testing::ExitedWithCode(200),
              "^Runtime error 200 at 0x[0-9A-F]{8}\n$");
  Expression* zero_by_zero = Arith(ekDiv, Leaf(0.0), Leaf(-0.0));
  EXPECT_EXIT(EvalWithStdoutOnStderr(zero_by_zero), ::testing::ExitedWithCode(200), "Runtime error 200");

  Expression* overflows[] = {
      Arith(ekMul, Leaf(1e308), Leaf(10)),
      Arith(ekAdd, Leaf(DBL_MAX), Leaf(DBL_MAX)),
      Arith(ekSub, Leaf(-1e308), Leaf(1e308)),
      Arith(ekDiv, Leaf(1e300), Leaf(1e-10)),
  };
  for (Expression* o : overflows) {
    EXPECT_EXIT(EvalWithStdoutOnStderr(o), ::testing::ExitedWithCode(205),
                "^Runtime error 205 at 0x[0-9A-F]{8}\n$");
  }
  // Results at the edge of the range are no overflow.
  Expression* edge = Arith(ekMul, Leaf(DBL_MAX / 2), Leaf(2));
  EvalExpr(edge);
  EXPECT_EQ(edge->Value->RealValue, DBL_MAX);
}

// ---- Execution ----

struct ForCase {
  const char* name;
  double initial, final_value, step;
  double trace;  // each pass: trace := trace * 10 + index
  double index_after;
};

TEST(Exec, CountedLoops) {
  const ForCase cases[] = {
      {"1 to 3", 1, 3, 1, 123, 4},
      {"3 to 1", 3, 1, 1, 321, 0},
      {"1 to 3 step -1", 1, 3, -1, 123, 4},
      {"3 to 1 step -1", 3, 1, -1, 321, 0},
      {"1 to 1", 1, 1, 1, 1, 2},
      {"2 to 1", 2, 1, 1, 21, 0},
      {"1 to 5 step 2", 1, 5, 2, 135, 7},
      {"1 to 4 step 2", 1, 4, 2, 13, 5},
  };
  for (const ForCase& c : cases) {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(99);
    ValueRecord* trace = Num(0);
    Routine* body = For(root, i, Leaf(c.initial), Leaf(c.final_value), Leaf(c.step));
    Assign(body, trace, Arith(ekAdd, Arith(ekMul, Leaf(trace), Leaf(10)), Leaf(i)));
    RunProgram(root);
    EXPECT_EQ(trace->RealValue, c.trace) << c.name;
    EXPECT_EQ(i->RealValue, c.index_after) << c.name;
    EXPECT_FALSE(Exec.Break);
  }
}

TEST(Exec, CountedLoopReadsItsVariablesAtEveryTest) {
  // 0 to 1 step 0.1: the index accumulates rounding error and the body runs eleven times.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(0);
    ValueRecord* count = Num(0);
    Increase(For(root, i, Leaf(0.0), Leaf(1), Leaf(0.1)), count, Leaf(1));
    RunProgram(root);
    EXPECT_EQ(count->RealValue, 11);
  }
  // 1 to N, the body raising N from 3 up to 5: five passes; with N + 0 as final value,
  // a result slot evaluated once, three.
  for (bool plain : {true, false}) {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(0);
    ValueRecord* n = Num(3);
    ValueRecord* count = Num(0);
    Expression* final_value = plain ? Leaf(n) : Arith(ekAdd, Leaf(n), Leaf(0.0));
    Routine* body = For(root, i, Leaf(1), final_value, Leaf(1));
    Increase(body, count, Leaf(1));
    Increase(If(body, Logic(ekLt, Leaf(n), Leaf(5))), n, Leaf(1));
    RunProgram(root);
    EXPECT_EQ(count->RealValue, plain ? 5 : 3) << plain;
    EXPECT_EQ(n->RealValue, 5);
  }
  // The body may move the index itself: 1 to 10, the body adding 4 to I: passes at 1 and 6.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(0);
    ValueRecord* count = Num(0);
    Routine* body = For(root, i, Leaf(1), Leaf(10), Leaf(1));
    Increase(body, count, Leaf(1));
    Increase(body, i, Leaf(4));
    RunProgram(root);
    EXPECT_EQ(count->RealValue, 2);
    EXPECT_EQ(i->RealValue, 11);
  }
  // The index must be a number: a text index leaves the command without effect.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* s = Text("keep", 10);
    ValueRecord* count = Num(0);
    Increase(For(root, s, Leaf(1), Leaf(3), Leaf(1)), count, Leaf(1));
    RunProgram(root);
    EXPECT_EQ(count->RealValue, 0);
    EXPECT_EQ(s->TextCapacity, 10);
    EXPECT_EQ(s->TextView(), "keep");
  }
}

TEST(Exec, BreakLeavesTheInnermostLoop) {
  // A break at I = 3 of 1 to 10: the rest of the pass is skipped, the index is still
  // incremented.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(0);
    ValueRecord* before = Num(0);
    ValueRecord* after = Num(0);
    ValueRecord* next = Num(0);
    Routine* body = For(root, i, Leaf(1), Leaf(10), Leaf(1));
    Increase(body, before, Leaf(1));
    Break(If(body, Logic(ekEq, Leaf(i), Leaf(3))));
    Increase(body, after, Leaf(1));
    Assign(root, next, Leaf(1));
    RunProgram(root);
    EXPECT_EQ(before->RealValue, 3);
    EXPECT_EQ(after->RealValue, 2);
    EXPECT_EQ(i->RealValue, 4);
    EXPECT_EQ(next->RealValue, 1);  // execution goes on after the loop
    EXPECT_FALSE(Exec.Break);
  }
  // Nested loops, the break inside a conditional of the inner one: the outer loop goes on.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(0);
    ValueRecord* j = Num(0);
    ValueRecord* inner = Num(0);
    ValueRecord* outer = Num(0);
    Routine* outer_body = For(root, i, Leaf(1), Leaf(3), Leaf(1));
    Routine* inner_body = For(outer_body, j, Leaf(1), Leaf(10), Leaf(1));
    Increase(inner_body, inner, Leaf(1));
    Break(If(inner_body, Logic(ekEq, Leaf(j), Leaf(2))));
    Increase(outer_body, outer, Leaf(1));
    RunProgram(root);
    EXPECT_EQ(inner->RealValue, 6);
    EXPECT_EQ(outer->RealValue, 3);
    EXPECT_EQ(i->RealValue, 4);
    EXPECT_EQ(j->RealValue, 3);
    EXPECT_FALSE(Exec.Break);
  }
  // A break in the main sequence, inside a conditional: the rest of the program is skipped
  // and the flag stays set; a new run starts with it clear.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* x = Num(0);
    Assign(root, x, Leaf(1));
    Break(If(root, Logic(ekEq, Leaf(1), Leaf(1))));
    Assign(root, x, Leaf(2));
    RunProgram(root);
    EXPECT_EQ(x->RealValue, 1);
    EXPECT_TRUE(Exec.Break);
    x->RealValue = 0;
    Routine* other = CreateRootRoutine();
    Assign(other, x, Leaf(3));
    RunProgram(other);
    EXPECT_EQ(x->RealValue, 3);
  }
}

TEST(Exec, WhileRepeatAndConditional) {
  // A while loop whose condition is false at the start never runs its body.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* count = Num(0);
    auto* w = AddCommand<WhileCommand>(root->Commands);
    w->Condition = Logic(ekLt, Leaf(2), Leaf(1));
    Increase(w->Blocks->First, count, Leaf(1));
    RunProgram(root);
    EXPECT_EQ(count->RealValue, 0);
  }
  // ENQUANTO I + 0 < 5: I <- I + 1; SE I = 3 ENTAO INTERROMPA. The condition is evaluated
  // once more after the pass that broke (its sum slot shows 3), then the loop ends.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(0);
    auto* w = AddCommand<WhileCommand>(root->Commands);
    Expression* seen = Arith(ekAdd, Leaf(i), Leaf(0.0));
    w->Condition = Logic(ekLt, seen, Leaf(5));
    Routine* body = w->Blocks->First;
    Increase(body, i, Leaf(1));
    Break(If(body, Logic(ekEq, Leaf(i), Leaf(3))));
    RunProgram(root);
    EXPECT_EQ(i->RealValue, 3);
    EXPECT_EQ(seen->Value->RealValue, 3);
    EXPECT_FALSE(Exec.Break);
  }
  // A repeat loop runs its body before the first test; REPITA I <- I + 1; SE I = 2 ENTAO
  // INTERROMPA ATE_QUE I + 0 = 10: the exit condition is evaluated after the pass that broke.
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(0);
    ValueRecord* count = Num(0);
    auto* r = AddCommand<RepeatCommand>(root->Commands);
    r->Condition = Logic(ekEq, Leaf(1), Leaf(1));
    Increase(r->Blocks->First, count, Leaf(1));
    auto* r2 = AddCommand<RepeatCommand>(root->Commands);
    Expression* seen = Arith(ekAdd, Leaf(i), Leaf(0.0));
    r2->Condition = Logic(ekEq, seen, Leaf(10));
    Increase(r2->Blocks->First, i, Leaf(1));
    Break(If(r2->Blocks->First, Logic(ekEq, Leaf(i), Leaf(2))));
    RunProgram(root);
    EXPECT_EQ(count->RealValue, 1);
    EXPECT_EQ(i->RealValue, 2);
    EXPECT_EQ(seen->Value->RealValue, 2);
    EXPECT_FALSE(Exec.Break);
  }
  // A repeat loop without a condition ends only by a break; the conditional runs one branch:
  // REPITA I <- I + 1; SE T = FALSO ENTAO ODD++ SENAO EVEN++; T <- NAO T; SE I >= 5 INTERROMPA
  {
    Routine* root = CreateRootRoutine();
    ValueRecord* i = Num(0);
    ValueRecord* odd = Num(0);
    ValueRecord* even = Num(0);
    ValueRecord* toggle = Bool(0);
    auto* r = AddCommand<RepeatCommand>(root->Commands);
    Routine* body = r->Blocks->First;
    Increase(body, i, Leaf(1));
    auto* branch = AddCommand<IfCommand>(body->Commands);
    branch->Condition = Logic(ekEq, Leaf(toggle), Leaf(Bool(0)));
    Assign(body, toggle, Logic(ekNot, Leaf(toggle)));
    Increase(branch->ThenBlock, odd, Leaf(1));
    Increase(branch->ElseBlock, even, Leaf(1));
    Break(If(body, Logic(ekGe, Leaf(i), Leaf(5))));
    RunProgram(root);
    EXPECT_EQ(i->RealValue, 5);
    EXPECT_EQ(odd->RealValue, 3);
    EXPECT_EQ(even->RealValue, 2);
    EXPECT_FALSE(Exec.Break);
  }
}

// ---- Console ----

Variable* RefTo(VarList* items, ValueRecord* target) {
  Variable* ref = AddVar(items, "X", vtReference);
  ref->Target = target;
  return ref;
}

TEST(Console, ReadPromptsValidatesAndStores) {
  ChildRun run = InChild(
      "abc\n12 \n1,5\n  +.5\n"       // a number: three rejected lines, one prompt each
      "abcdefgh\n"                  // a text of capacity 5
      "\nx\n s\nVerdadeiro\n"        // a logical: silent re-reads until V
      "",
      [] {
        ValueRecord* x = Num(0);
        ValueRecord* s = Text("", 5);
        ValueRecord* b = Bool(0);
        TypeParam = vtReal;
        ValueRecord* file = NewVariable(vtFile);
        VarList* items = InitVarList(nullptr);
        RefTo(items, x);
        RefTo(items, file);  // no prompt, no line read
        RefTo(items, s);
        RefTo(items, b);
        ReadItems(items);
        ConsoleWrite("|");
        ConsoleWrite(FormatNumber(x->RealValue).view());
        ConsoleWrite("|");
        ConsoleWrite(s->TextView());
        ConsoleWrite("|");
        ConsoleWriteChar(static_cast<char>('0' + b->BoolValue));
      });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "?\bErro.\n?\bErro.\n?\bErro.\n?\b"
            "?\b"
            "(S,N)?\b"
            "|0.5|abcde|1");
}

TEST(Console, LogicalAnswers) {
  // Each value prompts once; lines that are no answer (an n with tilde, x) are read again.
  ChildRun run = InChild("s\nSim\nv\nVerdadeiro\nn\nNao\nf\nF\n\xa4\nx\nS\n", [] {
    std::string values;
    for (int k = 0; k < 9; ++k) {
      std::uint8_t b = 7;
      ReadLogical(b);
      values += static_cast<char>('0' + b);
    }
    ConsoleWrite("|");
    ConsoleWrite(values);
  });
  EXPECT_EQ(run.status, 0);
  std::string prompts;
  for (int k = 0; k < 9; ++k) prompts += "(S,N)?\b";
  EXPECT_EQ(run.output, prompts + "|111100001");
}

TEST(Console, EndOfInputStopsEveryRead) {
  const std::string report = "Runtime error 100 at 0x00000000\n";
  struct Case {
    const char* name;
    std::string input;
    void (*read)();
    std::string output;
  };
  const Case cases[] = {
      {"number", "", [] { double v; ReadNumber(v); }, "?\b" + report},
      {"rejected number", "x\n", [] { double v; ReadNumber(v); }, "?\bErro.\n?\b" + report},
      {"logical", "x\n\n", [] { std::uint8_t b; ReadLogical(b); }, "(S,N)?\b" + report},
      {"text", "", [] { ReadText(Text("", 9)); }, "?\b" + report},
  };
  for (const Case& c : cases) {
    ChildRun run = InChild(c.input, c.read);
    EXPECT_EQ(run.status, 100) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
  }
  // A last line without its line feed is still read.
  ChildRun last = InChild("7", [] {
    double v = 0;
    ReadNumber(v);
    ConsoleWrite(FormatNumber(v).view());
  });
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(last.output, "?\b7");
}

TEST(Console, WriteItemsOnOneLine) {
  ChildRun run = InChild("", [] {
    auto write = [](std::vector<Expression*> exprs) {
      VarList* items = InitVarList(nullptr);
      for (Expression* e : exprs) AddVar(items, "", vtExpression)->Expr = e;
      WriteItems(items);
    };
    write({Leaf(10), Leaf(Text(" kg"))});
    write({Leaf(10), Leaf(20)});
    write({Arith(ekDiv, Leaf(7), Leaf(2)), Leaf(Text(" ")), Op(ekNeg, vtReal, Leaf(0.0))});
    write({Logic(ekEq, Leaf(1), Leaf(1)), Logic(ekEq, Leaf(1), Leaf(2)), Leaf(Bool(2))});
    write({Leaf(Text("")), Leaf(Text(""))});
    TypeParam = vtReal;
    ValueRecord* ref = NewVariable(vtReference);
    ref->Target = Num(-0.5);
    write({Leaf(NewVariable(vtFile)), Leaf(ref)});
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "10 kg\n1020\n3.5 0\nTRUEFALSETRUE\n\n-0.5\n");
}

}  // namespace
