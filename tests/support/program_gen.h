// Writes small well-typed programs that walk every operator over every operand type and
// shape (a variable, a constant, an expression) in every context a value is used in (an
// assignment, a write, a conditional, a while loop, a counted loop's body and bounds, a
// repeat loop's body and exit test, breaks out of nested loops). The twin test runs each one
// by the tree walk and by the compiled form; any difference is a fault of one of them.
//
// The generator is plain text work: it knows the language's type rules, not the programs.
// Every operand is parenthesised, so that the precedence of the language plays no part.
#pragma once
#include <string>
#include <vector>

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
};

// Every operator x left shape x right shape x context x value set: one program each, as a
// stop (a division by zero, an overflow) ends a run and would hide the sets after it.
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
  return out;
}

}  // namespace gen
