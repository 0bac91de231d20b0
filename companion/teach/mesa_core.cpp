// algexec-mesa: the interpreter built with the desk-check hooks, which `alg mesa` runs in place
// of algexec. Its dialogue, input, output and PROG.DMP are those of algexec (or algexec-lite);
// besides, it writes one row per executed command into the trace file that `alg mesa` opened
// for it. The environment names that file: ALG_MESA_TRACE (a file descriptor), ALG_MESA_LINHAS
// (rows kept; the rest are only counted), ALG_MESA_LITE=1 (the reduced dialect). Without
// ALG_MESA_TRACE it is a plain interpreter.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/dialect.h"
#include "common/encoding.h"
#include "interp/desk_check.h"
#include "interp/interp.h"
#include "teach/mesa_trace.h"
#include "platform/fatal.h"

namespace {

int TraceFd = -1;
mesa::TraceHeader* Header = nullptr;
std::uint64_t RowLimit = 1000;

// The values of the declared variables as the last row left them.
struct Seen {
  Variable* Var;
  std::string Text;
};
std::vector<Seen> Snapshot;

// ---- Values and commands as text ----

std::string Quoted(std::string_view cp850) {
  std::string out = "\"";
  for (std::size_t i = 0; i < cp850.size(); ++i) {
    char c = cp850[i];
    if (c == '"') out += "\"\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\b') out += "\\b";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') {
      out += "\\n";
      if (i + 1 < cp850.size() && cp850[i + 1] == '\r') ++i;
    } else if (static_cast<unsigned char>(c) < 32) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += enc::Cp850ToUtf8(std::string_view(&cp850[i], 1));
    }
  }
  return out + "\"";
}

std::string ValueText(const ValueRecord* v) {
  switch (v->VarType) {
    case vtReal:
      return std::string(FormatNumber(v->RealValue).view());
    case vtBoolean:
      return v->BoolValue != 0 ? "TRUE" : "FALSE";
    case vtString:
      return Quoted(v->TextView());
    default:
      return {};
  }
}

// A literal as it could be written in the source.
std::string ConstantText(const ValueRecord* v) {
  if (v->VarType == vtString) return Quoted(v->TextView());
  if (v->VarType == vtReal) {
    char buf[64];
    double x = v->RealValue;
    if (x == std::floor(x) && std::fabs(x) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", x);
    else std::snprintf(buf, sizeof buf, "%.17g", x);
    // The shortest text that reads back as the same number.
    for (int digits = 1; digits <= 17; ++digits) {
      char shorter[64];
      std::snprintf(shorter, sizeof shorter, "%.*g", digits, x);
      if (std::strtod(shorter, nullptr) == x) {
        std::strcpy(buf, shorter);
        break;
      }
    }
    return buf;
  }
  return ValueText(v);
}

// Binding levels of the language, loosest first: + -, * /, prefix -, comparisons, OU, E,
// XOR, NAO; operands bind tightest.
int Level(const Expression* e) {
  switch (e->Kind) {
    case ekAdd: case ekSub: return 1;
    case ekMul: case ekDiv: return 2;
    case ekNeg: return 3;
    case ekEq: case ekNe: case ekLt: case ekGt: case ekLe: case ekGe: return 4;
    case ekOr: return 5;
    case ekAnd: return 6;
    case ekXor: return 7;
    case ekNot: return 8;
    default: return 9;
  }
}

const char* Operator(ExprKind k) {
  switch (k) {
    case ekAdd: return " + ";
    case ekSub: return " - ";
    case ekMul: return " * ";
    case ekDiv: return " / ";
    case ekEq: return " = ";
    case ekNe: return " <> ";
    case ekLt: return " < ";
    case ekGt: return " > ";
    case ekLe: return " <= ";
    case ekGe: return " >= ";
    case ekOr: return " OU ";
    case ekAnd: return " E ";
    case ekXor: return " XOR ";
    default: return " ? ";
  }
}

std::string ExprText(const Expression* e, std::size_t budget);

std::string Operand(const Expression* e, bool paren, std::size_t budget) {
  std::string s = ExprText(e, budget);
  return paren ? "(" + s + ")" : s;
}

// The expression in the language's own notation, with the parentheses its grouping needs.
// Long expressions are cut: the table shows at most about `budget` characters of one.
std::string ExprText(const Expression* e, std::size_t budget) {
  if (e == nullptr) return "?";
  if (budget == 0) return "…";
  const int level = Level(e);
  switch (e->Kind) {
    case ekValue:
      if (e->Value == nullptr) return "?";
      return !e->Value->NameView().empty() ? std::string(e->Value->NameView()) : ConstantText(e->Value);
    case ekNeg: {
      const int inner = Level(e->Left);
      std::string s(1, '-');
      return s.append(Operand(e->Left, inner <= 2, budget / 2));
    }
    case ekNot: {
      const int inner = Level(e->Left);
      std::string s("NAO ");
      return s.append(Operand(e->Left, inner < 8, budget / 2));
    }
    default: {
      const int left = Level(e->Left), right = Level(e->Right);
      std::string l = Operand(e->Left, left < level || (left == level && level == 4), budget / 2);
      std::string r = Operand(e->Right, right <= level, budget / 2);
      return l + Operator(e->Kind) + r;
    }
  }
}

constexpr std::size_t kExprBudget = 120;

std::string CommandText(const Command* c) {
  switch (c->Kind) {
    case ckRead: {
      std::string s = "LEIA ";
      for (const Variable* v = c->Items->First; v != nullptr; v = v->Next)
        s += std::string(v->Name.view()) + (v->Next != nullptr ? ", " : "");
      return s;
    }
    case ckWrite: {
      std::string s = "ESCREVA ";
      for (const Variable* v = c->Items->First; v != nullptr; v = v->Next)
        s += ExprText(v->Expr, kExprBudget) + (v->Next != nullptr ? ", " : "");
      return s;
    }
    case ckAssign:
      return std::string(c->Destination->NameView()) + " <- " + ExprText(c->Source, kExprBudget);
    case ckIf:
      return "SE " + ExprText(c->Condition, kExprBudget) + " ENTAO";
    case ckWhile:
      return "ENQUANTO " + ExprText(c->Condition, kExprBudget);
    case ckRepeat:
      return "ATE_QUE " + ExprText(c->Condition, kExprBudget);
    case ckFor: {
      std::string s = "PARA " + std::string(c->IndexVar->NameView()) + " DE " +
                      ExprText(c->InitialValue, kExprBudget) + " ATE " + ExprText(c->FinalValue, kExprBudget);
      const Expression* step = c->Step;
      bool plain_one = step->Kind == ekValue && step->Value != nullptr && step->Value->NameView().empty() &&
                      step->Value->VarType == vtReal && step->Value->RealValue == 1.0;
      if (!plain_one) s += " PASSO " + ExprText(step, kExprBudget);
      return s;
    }
    case ckBreak:
      return "INTERROMPA";
    default:
      return {};
  }
}

// ---- Rows ----

void Escape(std::string_view s, std::string& out) {
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
}

void WriteAll(const std::string& s) {
  std::size_t at = 0;
  while (at < s.size()) {
    ssize_t n = ::write(TraceFd, s.data() + at, s.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// The variables that changed since the last row, with their new values.
std::string Changes() {
  std::string out;
  for (auto& s : Snapshot) {
    std::string now = ValueText(s.Var);
    if (now == s.Text) continue;
    s.Text = std::move(now);
    if (!out.empty()) out += ", ";
    out += std::string(s.Var->Name.view()) + " = " + s.Text;
  }
  return out;
}

void Row(const Command* c, char outcome) {
  if (Header == nullptr) return;
  if (Header->Rows >= RowLimit) {
    ++Header->Omitted;
    return;
  }
  ++Header->Rows;
  std::string line = std::to_string(c->Line) + "\t" + outcome + "\t";
  Escape(CommandText(c), line);
  line += '\t';
  Escape(Changes(), line);
  line += '\n';
  WriteAll(line);
}

bool Open() {
  const char* fd = std::getenv("ALG_MESA_TRACE");
  if (fd == nullptr) return false;
  TraceFd = std::atoi(fd);
  if (const char* n = std::getenv("ALG_MESA_LINHAS")) RowLimit = std::strtoull(n, nullptr, 10);
  void* map = ::mmap(nullptr, sizeof(mesa::TraceHeader), PROT_READ | PROT_WRITE, MAP_SHARED, TraceFd, 0);
  if (map == MAP_FAILED) return false;
  Header = static_cast<mesa::TraceHeader*>(map);
  ::lseek(TraceFd, mesa::kRowsOffset, SEEK_SET);
  return true;
}

std::vector<const Command*> UnderWay;

// A run-time report ends the process: the command under way gets its row.
void StoppedByReport(int status) {
  if (Header != nullptr && status != 0 && !UnderWay.empty()) Row(UnderWay.back(), 'E');
}

}  // namespace

void DeskBegin(const Command* command) {
  if (Header != nullptr) UnderWay.push_back(command);
}

void DeskEnd() {
  if (Header != nullptr) UnderWay.pop_back();
}

void DeskRunStarted(const Routine* root) {
  if (Header == nullptr) return;
  Header->Started = 1;
  FatalExitHook = StoppedByReport;
  for (Variable* v = root->Vars->First; v != nullptr; v = v->Next)
    if (v->VarType == vtReal || v->VarType == vtBoolean || v->VarType == vtString)
      Snapshot.push_back({v, ValueText(v)});
}

void DeskCommandDone(const Command* command) { Row(command, '-'); }

bool DeskTest(const Command* command, bool outcome) {
  Row(command, outcome ? 'V' : 'F');
  return outcome;
}

int main() {
  Open();
  const char* lite = std::getenv("ALG_MESA_LITE");
  return RunDriver(lite != nullptr && std::strcmp(lite, "1") == 0 ? kLiteDialect : kFullDialect);
}
