// Writes small well-typed programs that walk every operator over every operand type and
// shape (a variable, a constant, an expression) in every context a value is used in (an
// assignment, a write, a conditional, a while loop, a counted loop's body and bounds, a
// repeat loop's body and exit test, breaks out of nested loops), every pair of loop kinds one
// inside the other with the expression in the inner loop's test, counted loops whose body
// accumulates into one variable with every number operator and the expression as the other
// operand (the variable on either side, the loop's own index among them, with values that
// stop the loop mid-way), and every command that evaluates two or more expressions in one
// step with a stop in two of them. The twin test runs each one by the tree walk and by the
// compiled form; any difference is a fault of one of them.
//
// The generator is plain text work: it knows the language's type rules, not the programs.
// Every operand is parenthesised, so that the precedence of the language plays no part.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/exit_status.h"

namespace gen {

enum Type { kNum, kText, kBool };
enum Shape { kVar, kConst, kExpr };

struct Operator {
  const char* word;  // as written in the source
  bool prefix;       // -X, NAO X
  Type operand;
  Type result;
};

// Every operator with every operand type it accepts.
inline const std::vector<Operator>& Operators() {
  static const std::vector<Operator> ops = {
      {"+", false, kNum, kNum},    {"-", false, kNum, kNum},     {"*", false, kNum, kNum},
      {"/", false, kNum, kNum},    {"-", true, kNum, kNum},      {"+", false, kText, kText},
      {"=", false, kNum, kBool},   {"<>", false, kNum, kBool},   {"<", false, kNum, kBool},
      {">", false, kNum, kBool},   {"<=", false, kNum, kBool},   {">=", false, kNum, kBool},
      {"=", false, kText, kBool},  {"<>", false, kText, kBool},  {"<", false, kText, kBool},
      {">", false, kText, kBool},  {"<=", false, kText, kBool},  {">=", false, kText, kBool},
      {"=", false, kBool, kBool},  {"<>", false, kBool, kBool},  {"E", false, kBool, kBool},
      {"OU", false, kBool, kBool}, {"XOR", false, kBool, kBool}, {"NAO", true, kBool, kBool},
  };
  return ops;
}

// The declarations every program starts with. A and B are the numeric operands, S and T the
// texts (S short, so that stores cut; V is never assigned: the empty text, which has no
// literal), P and Q the logical ones; R, X and W receive results,
// I and K count.
inline const char* kHead =
    "ALGORITMO GERADO\n"
    "DECLARE\n"
    "A, B, R, I, K NUMERICO\n"
    "S LITERAL[3]\n"
    "T, X, V LITERAL\n"
    "P, Q, W LOGICO\n"
    "FIM_DECLARE\n";

// Operand values set before each evaluation: equal, smaller, greater, zero, negative zero,
// huge (so that products and sums overflow), and texts that are equal, prefixes, empty and
// longer than S holds.
struct Values {
  const char* a;
  const char* b;
  const char* s;
  const char* t;
  const char* p;  // a logical expression
  const char* q;
};

inline const std::vector<Values>& ValueSets() {
  static const std::vector<Values> sets = {
      {"3", "3", "\"ab\"", "\"ab\"", "(1 = 1)", "(1 = 1)"},
      {"2.5", "-4", "\"abcdef\"", "\"abc\"", "(1 = 1)", "(1 = 2)"},
      {"-7", "0.125", "V", "\"b\"", "(1 = 2)", "(1 = 1)"},
      {"0", "-0", "\"b\"", "V", "(1 = 2)", "(1 = 2)"},
      {"1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 "
       "* 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 "
       "* 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 "
       "* 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 "
       "* 1000000000 * 1000000000 * 1000000000 * 1000000000 * 100000000",
       "1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 "
       "* 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 "
       "* 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 "
       "* 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 * 1000000000 "
       "* 1000000000 * 1000000000 * 1000000000 * 1000000000 * -70000000", "\"zz\"", "\"zy\"", "(2 > 1)", "(2 < 1)"},
  };
  return sets;
}

inline std::string SetValues(const Values& v) {
  return std::string("A <- ") + v.a + "\nB <- " + v.b + "\nS <- " + v.s + "\nT <- " + v.t +
         "\nP <- " + v.p + "\nQ <- " + v.q + "\n";
}

// An operand of type t in the given shape; `side` 0 is the left operand, 1 the right.
inline std::string Operand(Type t, Shape shape, int side) {
  switch (t) {
    case kNum:
      if (shape == kVar) return side == 0 ? "A" : "B";
      if (shape == kConst) return side == 0 ? "2" : "0.5";
      return side == 0 ? "(A * 2 - B)" : "(B + 1)";
    case kText:
      if (shape == kVar) return side == 0 ? "S" : "T";
      if (shape == kConst) return side == 0 ? "\"ab\"" : "\"b\"";
      return side == 0 ? "(S + \"c\")" : "(\"a\" + T)";
    case kBool:
      // The language has no logical constant: a comparison of two constants stands for one.
      if (shape == kVar) return side == 0 ? "P" : "Q";
      if (shape == kConst) return side == 0 ? "(1 = 1)" : "(2 < 1)";
      return side == 0 ? "(A < B)" : "(NAO Q)";
  }
  return "?";
}

inline std::string Apply(const Operator& op, const std::string& l, const std::string& r) {
  if (op.prefix) return std::string("(") + op.word + " " + l + ")";
  return "(" + l + " " + op.word + " " + r + ")";
}

inline const char* ResultVar(Type t) { return t == kNum ? "R" : t == kText ? "X" : "W"; }

enum Context {
  kAssign,       // R <- e, then written
  kWrite,        // ESCREVA e, with text before it on the line
  kIf,           // SE e ENTAO ... SENAO ... (logical results)
  kWhile,        // ENQUANTO e, with a counter and a break
  kForBody,      // inside a counted loop whose index is an operand
  kForBounds,    // as a counted loop's start, end and step (numeric results)
  kRepeat,       // REPITA ... ATE_QUE e, with a break (logical results)
  kNestedBreak,  // in a while loop inside a counted loop, left by breaks at both depths
};

inline bool FullOnly(Context c) {
  return c == kWhile || c == kForBody || c == kForBounds || c == kNestedBreak;
}

// The body that uses e (of type t) in context c, or "" where c does not take that type.
inline std::string InContext(Context c, Type t, const std::string& e) {
  const std::string dest = ResultVar(t);
  switch (c) {
    case kAssign:
      return dest + " <- " + e + "\nESCREVA " + dest + "\n";
    case kWrite:
      return "ESCREVA \"=\", " + e + ", \";\"\n";
    case kIf:
      if (t != kBool) return "";
      return "SE " + e + " ENTAO\nESCREVA \"sim\"\nSENAO\nESCREVA \"nao\"\nFIM_SE\n";
    case kWhile:
      if (t != kBool) return "";
      return "K <- 0\nENQUANTO " + e + "\nK <- K + 1\nA <- A + 1\nSE K >= 3 ENTAO\nINTERROMPA\nFIM_SE\n"
             "FIM_ENQUANTO\nESCREVA K\n";
    case kForBody:
      return "PARA I DE 1 ATE 3\nA <- A + I\n" + dest + " <- " + e + "\nESCREVA I, " + dest +
             "\nFIM_PARA\nESCREVA I\n";
    case kForBounds:
      if (t != kNum) return "";
      // A huge index plus one is the same index: the breaks end such loops.
      return "K <- 0\nPARA I DE " + e + " ATE " + e + " + 3\nK <- K + 1\nSE K > 9 ENTAO\nINTERROMPA\nFIM_SE\n"
             "FIM_PARA\nESCREVA I, K\n"
             "PARA I DE 4 ATE 1 PASSO " + e + "\nK <- K + 1\nSE K > 9 ENTAO\nINTERROMPA\nFIM_SE\nFIM_PARA\n"
             "ESCREVA I, K\n";
    case kRepeat:
      if (t != kBool) return "";
      return "K <- 0\nREPITA\nK <- K + 1\nSE K > 3 ENTAO\nINTERROMPA\nFIM_SE\nB <- B - 1\nATE_QUE " + e +
             "\nESCREVA K\n";
    case kNestedBreak:
      return "PARA I DE 1 ATE 2\nENQUANTO 1 = 1\n" + dest + " <- " + e +
             "\nSE I = 2 ENTAO\nINTERROMPA\nFIM_SE\nA <- A - 1\nINTERROMPA\nFIM_ENQUANTO\nESCREVA I, " + dest +
             "\nFIM_PARA\n";
  }
  return "";
}

struct Program {
  std::string label;
  std::string source;
  bool full_only;
  int status = -1;  // the status the run must stop with, or -1 when the walk alone decides
};

// J counts the outer loops' passes; Z (zero) and H (huge) make the stops, J keeps the huge value.
inline const char* kMoreHead = "DECLARE\nJ, Z, H NUMERICO\nFIM_DECLARE\n";

// ---- Loops inside loops ----
// Each outer loop runs two passes, so that its inner loop is entered twice (its state set
// again, its break flag cleared); the inner loop's test is the generated expression e.
enum LoopKind { kFor, kWhileLoop, kRepeatLoop };

inline std::string Outer(LoopKind k, const std::string& body) {
  switch (k) {
    case kFor: return "PARA J DE 1 ATE 2\n" + body + "FIM_PARA\n";
    case kWhileLoop: return "J <- 0\nENQUANTO J < 2\nJ <- J + 1\n" + body + "FIM_ENQUANTO\n";
    case kRepeatLoop: return "J <- 0\nREPITA\nJ <- J + 1\n" + body + "ATE_QUE J >= 2\n";
  }
  return "";
}

// The inner loop of kind k tested by e of type t (logical: the loop's condition, or a
// conditional in a counted loop's body; numeric: the counted loop's bounds, or compared with
// the counter). Every pass changes the operands, and a break ends a loop that would not end.
inline std::string Inner(LoopKind k, Type t, const std::string& e) {
  const std::string guard = "SE K > 3 ENTAO\nINTERROMPA\nFIM_SE\n";
  switch (k) {
    case kFor:
      if (t == kBool)
        return "K <- 0\nPARA I DE 1 ATE 3\nA <- A + I\nSE " + e + " ENTAO\nK <- K + 1\nSENAO\nINTERROMPA\nFIM_SE\n"
               "P <- NAO P\nFIM_PARA\nESCREVA J, I, K\n";
      return "K <- 0\nPARA I DE " + e + " ATE " + e + " + 2\nK <- K + 1\nA <- A + 1\n" + guard +
             "FIM_PARA\nESCREVA J, I, K\n";
    case kWhileLoop:
      return "K <- 0\nENQUANTO " + (t == kBool ? e : e + " > K") + "\nK <- K + 1\nA <- A + 1\nP <- NAO P\n" +
             guard + "FIM_ENQUANTO\nESCREVA J, K\n";
    case kRepeatLoop:
      return "K <- 0\nREPITA\nK <- K + 1\nB <- B - 1\nQ <- NAO Q\n" + guard + "ATE_QUE " +
             (t == kBool ? e : e + " < K") + "\nESCREVA J, K\n";
  }
  return "";
}

// Every pair of loop kinds, outer and inner, with e in the inner one: the repeat loop in a
// repeat loop on its own (the reduced dialect has no other loop), the other eight pairs in
// one program of the full dialect. Each program runs the pairs once with every value set,
// so that the loops are what multiplies: a stop hides only the sets after it.
inline void AddNested(std::vector<Program>& out, Type t, const std::string& e) {
  if (t == kText) return;
  std::string pairs;
  for (LoopKind o : {kFor, kWhileLoop, kRepeatLoop})
    for (LoopKind i : {kFor, kWhileLoop, kRepeatLoop})
      if (o != kRepeatLoop || i != kRepeatLoop) pairs += Outer(o, Inner(i, t, e));
  const std::string repeats = Outer(kRepeatLoop, Inner(kRepeatLoop, t, e));
  std::string all = std::string(kHead) + kMoreHead, lite = all;
  for (const Values& v : ValueSets()) {
    all += SetValues(v) + pairs;
    lite += SetValues(v) + repeats;
  }
  out.push_back({"nested loops: " + e, all + "FIM_ALGORITMO.\n", true});
  out.push_back({"repeat in repeat: " + e, lite + "FIM_ALGORITMO.\n", false});
}

// ---- Two stops in one command ----
// Each command that evaluates two or more expressions in one step, with a stop in two of
// them: the run stops with the status of the one evaluated first (left to right, and a
// counted loop's initial value, then its final value, then its step).
struct Failing {
  const char* text;
  int status;
};

// A division by zero and an overflow, each as one operation and at the end of a chain.
inline const std::vector<std::pair<Failing, Failing>>& FailingPairs() {
  static const std::vector<std::pair<Failing, Failing>> pairs = {
      {{"(A / Z)", reDivisionByZero}, {"(H * H)", reFloatOverflow}},
      {{"(H * H)", reFloatOverflow}, {"(A / Z)", reDivisionByZero}},
      {{"(A * 2 / Z)", reDivisionByZero}, {"(H * 2 * H)", reFloatOverflow}},
      {{"(H * 2 * H)", reFloatOverflow}, {"(A * 2 / Z)", reDivisionByZero}},
  };
  return pairs;
}

struct StopShape {
  const char* name;
  const char* code;  // $1 is the first failing expression, $2 the second
  bool full_only;
};

inline const std::vector<StopShape>& StopShapes() {
  static const std::vector<StopShape> shapes = {
      {"sum", "R <- $1 + $2", false},
      {"difference", "R <- $1 - $2", false},
      {"product", "R <- $1 * $2", false},
      {"quotient", "R <- $1 / $2", false},
      {"chain", "R <- A + $1 + $2", false},
      {"chain from an expression", "R <- $1 * 2 + $2", false},
      {"comparison", "W <- $1 < $2", false},
      {"equality", "W <- $1 = $2", false},
      {"E", "W <- ($1 > 0) E ($2 > 0)", false},
      {"OU", "W <- ($1 > 0) OU ($2 > 0)", false},
      {"XOR", "W <- ($1 > 0) XOR ($2 > 0)", false},
      {"logical equality", "W <- ($1 > 0) = ($2 < 0)", false},
      {"write", "ESCREVA \"a\", $1, \"b\", $2", false},
      {"write of a comparison", "ESCREVA $1 < $2, \"c\"", false},
      {"if comparison", "SE $1 > $2 ENTAO\nESCREVA \"sim\"\nFIM_SE", false},
      {"if E", "SE ($1 > 0) E ($2 > 0) ENTAO\nESCREVA \"sim\"\nFIM_SE", false},
      {"if OU", "SE ($1 > 0) OU ($2 > 0) ENTAO\nESCREVA \"sim\"\nSENAO\nESCREVA \"nao\"\nFIM_SE", false},
      {"if NAO", "SE NAO ($1 < $2) ENTAO\nESCREVA \"sim\"\nFIM_SE", false},
      {"if XOR", "SE ($1 > 0) XOR ($2 > 0) ENTAO\nESCREVA \"sim\"\nFIM_SE", false},
      {"repeat test", "REPITA\nK <- K + 1\nATE_QUE $1 < $2", false},
      {"repeat test OU", "REPITA\nK <- K + 1\nATE_QUE ($1 > 0) OU ($2 > 0)", false},
      {"repeat test after a break", "REPITA\nK <- K + 1\nINTERROMPA\nATE_QUE $1 < $2", false},
      {"while test", "ENQUANTO $1 < $2\nK <- K + 1\nINTERROMPA\nFIM_ENQUANTO", true},
      {"while test E", "ENQUANTO ($1 > 0) E ($2 > 0)\nK <- K + 1\nFIM_ENQUANTO", true},
      // The first test passes; the pass makes both operands fail, then breaks.
      {"while test after a break", "Z <- 1\nH <- 1\nENQUANTO $1 <> $2\nZ <- 0\nH <- J\nINTERROMPA\nFIM_ENQUANTO", true},
      {"initial and final value", "PARA I DE $1 ATE $2\nK <- K + 1\nFIM_PARA", true},
      {"initial value and step", "PARA I DE $1 ATE 5 PASSO $2\nK <- K + 1\nFIM_PARA", true},
      {"final value and step", "PARA I DE 1 ATE $1 PASSO $2\nK <- K + 1\nFIM_PARA", true},
      {"counted loop's carried chain", "PARA I DE 1 ATE 2\nR <- R + $1 + $2\nFIM_PARA", true},
  };
  return shapes;
}

// The code with $1 and $2 replaced by the two failing expressions.
inline std::string Replaced(const std::string& code, const std::string& x, const std::string& y) {
  std::string out;
  for (std::size_t k = 0; k < code.size(); ++k) {
    if (code[k] == '$' && k + 1 < code.size() && (code[k + 1] == '1' || code[k + 1] == '2')) {
      out += code[++k] == '1' ? x : y;
    } else {
      out += code[k];
    }
  }
  return out;
}

inline void AddStopPairs(std::vector<Program>& out) {
  // H is the huge number of the last value set: its square overflows.
  const std::string start = std::string(kHead) + kMoreHead + SetValues(ValueSets()[0]) + "Z <- 0\nJ <- " +
                            ValueSets().back().a + "\nH <- J\nK <- 0\nR <- 1\nESCREVA \"antes\"\n";
  for (const StopShape& shape : StopShapes())
    for (const auto& [x, y] : FailingPairs())
      out.push_back({std::string("two stops, ") + shape.name + ": " + x.text + " then " + y.text,
                     start + Replaced(shape.code, x.text, y.text) + "\nESCREVA \"depois\", K, R\nFIM_ALGORITMO.\n",
                     shape.full_only, x.status});
}

// The factor written `times` times in a row.
inline std::string Power(const std::string& factor, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += factor;
  return out;
}

// ---- Accumulation in a counted loop ----
// A counted loop whose body is the one assignment A <- A op e keeps A in a register from pass
// to pass; A <- e op A and A <- A op e op A are its neighbours (the first not so kept, the
// second a chain that reads A again after e). A is also an operand of most e, so that the
// operands read the value the last pass stored. Each program runs the loop with several
// passes upward, 1 pass and several downward, writing the index and A after each. (A counted
// loop always runs at least once: its direction is the one that reaches the final value.)
inline const std::vector<Values>& AccumulationSets() {
  static const std::vector<Values> sets = [] {
    std::vector<Values> all = ValueSets();
    // A / (A - B) makes A equal to B after one pass and divides by zero in the second; the
    // products of A with itself overflow after some passes.
    all.push_back({"4", "2", "\"ab\"", "\"b\"", "(1 = 1)", "(1 = 2)"});
    // Sums and differences of A overflow after a few passes, quotients by B after one. A
    // source line holds 255 characters: each value takes two assignments.
    static const std::string a = Power("1000000000 * ", 17) + "1\nA <- A * " + Power("1000000000 * ", 17) + "20";
    static const std::string b = "0.5" + Power(" / 1000000000", 17) + "\nB <- B" + Power(" / 1000000000", 17);
    all.push_back({a.c_str(), b.c_str(), "\"b\"", "\"ab\"", "(1 = 2)", "(1 = 1)"});
    return all;
  }();
  return sets;
}

// The accumulating operators: the four of numbers.
inline const char* const kAccumulating[] = {"+", "-", "*", "/"};

inline std::string CountedLoops(const std::string& body) {
  std::string out;
  for (const char* bounds : {"1 ATE 8", "2 ATE 2", "9 ATE 3 PASSO -2"})
    out += std::string("PARA I DE ") + bounds + "\n" + body + "FIM_PARA\nESCREVA I, \" \", A\n";
  return out;
}

// The index as the accumulator: its own loop's variable, assigned in the body. The other
// operand moves the index on by at least one each pass (up: 1 + e * e, or what makes the
// operator add at least that or double; down: the opposite), so that every loop ends, also
// when each pass started from the value the last pass stored without its step.
inline std::string IndexAccumulation(const std::string& e) {
  const std::string sq = "(" + e + " * " + e + ")";
  const std::string up[] = {"(1 + " + sq + ")", "(0 - (1 + " + sq + "))", "(2 + " + sq + ")",
                            "(1 / (2 + " + sq + "))"};
  const std::string down[] = {"(0 - (1 + " + sq + "))", "(1 + " + sq + ")", "(1 / (2 + " + sq + "))",
                              "(2 + " + sq + ")"};
  std::string out;
  for (int k = 0; k < 4; ++k) {
    for (const char* bounds : {"2 ATE 2", "1 ATE 30"})
      out += std::string("PARA I DE ") + bounds + "\nI <- I " + kAccumulating[k] + " " + up[k] +
             "\nFIM_PARA\nESCREVA I\n";
    out += std::string("PARA I DE 30 ATE 1\nI <- I ") + kAccumulating[k] + " " + down[k] + "\nFIM_PARA\nESCREVA I\n";
  }
  return out;
}

// For a numeric e: with every accumulating operator, A on the left, on the right and at both
// ends of a chain, one program each (a stop ends the run: mid-loop it is the thing compared);
// then the index accumulated, with every operator in one program. Every value set.
inline void AddAccumulation(std::vector<Program>& out, const std::string& e) {
  int set = 0;
  for (const Values& v : AccumulationSets()) {
    const std::string start = kHead + SetValues(v);
    const std::string tag = " #" + std::to_string(set++) + ": ";
    for (const char* op : kAccumulating) {
      const std::string o = std::string(" ") + op + " ";
      const std::pair<const char*, std::string> bodies[] = {
          {"left", "A <- A" + o + e}, {"right", "A <- " + e + o + "A"}, {"chain", "A <- A" + o + e + o + "A"}};
      for (const auto& [where, body] : bodies)
        out.push_back({std::string("accumulate ") + where + tag + body,
                       start + CountedLoops(body + "\n") + "FIM_ALGORITMO.\n", true});
    }
    out.push_back({"accumulate the index" + tag + e, start + IndexAccumulation(e) + "FIM_ALGORITMO.\n", true});
  }
}

// Every operator x left shape x right shape x context x value set: one program each, as a
// stop (a division by zero, an overflow) ends a run and would hide the sets after it. Then
// the loops inside loops (one program an expression) and the commands with two stops.
inline std::vector<Program> AllPrograms() {
  static const Context kContexts[] = {kAssign, kWrite, kIf, kWhile, kForBody, kForBounds, kRepeat, kNestedBreak};
  static const char* kContextNames[] = {"assign", "write", "if", "while", "for-body", "for-bounds", "repeat", "nested-break"};
  std::vector<Program> out;
  for (const Operator& op : Operators()) {
    for (int ls = kVar; ls <= kExpr; ++ls) {
      for (int rs = kVar; rs <= kExpr; ++rs) {
        if (op.prefix && rs != kVar) continue;  // one operand: its shape is the left one
        const std::string e = Apply(op, Operand(op.operand, Shape(ls), 0), Operand(op.operand, Shape(rs), 1));
        for (int ci = 0; ci < 8; ++ci) {
          const std::string use = InContext(kContexts[ci], op.result, e);
          if (use.empty()) continue;
          int set = 0;
          for (const Values& v : ValueSets())
            out.push_back({std::string(kContextNames[ci]) + " #" + std::to_string(set++) + ": " + e,
                           kHead + SetValues(v) + use + "FIM_ALGORITMO.\n", FullOnly(kContexts[ci])});
        }
        // In loops inside loops, where the loops are what is tested, the operands take one
        // shape on both sides.
        if (op.prefix || ls == rs) {
          AddNested(out, op.result, e);
          if (op.result == kNum) AddAccumulation(out, e);
        }
      }
    }
  }
  // Plain copies of every type (a variable into another, itself, a constant), the assignment
  // of file variables (accepted, and stores nothing), and writes of plain variables.
  int set = 0;
  for (const Values& v : ValueSets())
    out.push_back({"copies #" + std::to_string(set++),
                   std::string(kHead) + "DECLARE\nF, G ARQUIVO DE NUMERICO\nFIM_DECLARE\n" + SetValues(v) +
                       "R <- A\nA <- A\nX <- S\nS <- T\nT <- T\nW <- P\nP <- Q\nQ <- Q\nF <- G\n"
                       "ESCREVA R, A, X, S, T, W, P, Q\nESCREVA A\nESCREVA S\nESCREVA P\nFIM_ALGORITMO.\n",
                   false});
  AddStopPairs(out);
  return out;
}

}  // namespace gen
