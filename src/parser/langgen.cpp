// Build-time writer of the language's description for the front ends:
// `alg_langgen MESSAGES.tsv OUT.h OUT.json` writes, from the interpreter's own tables, the
// reserved words (with their other spellings), the words reserved but used by no production of
// the grammar (and of the reduced grammar), the words that name a variable's type, the words the
// reduced dialect leaves free, the commands (ALG_COMMANDS), the operators with their spellings
// and priorities (the grammar's precedence table, spelt as the scanner's automaton reads them),
// the reserved words that begin the program, that can begin a line and that can end one (read
// from each grammar's LALR(1) automaton) and the message codes (the `codigo` column of the
// message table). The same description goes out as a C++ header (namespace language) and as
// JSON.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/automaton.h"
#include "lexer/keyword_list.h"
#include "lite/lite_words.h"
#include "model/tree.h"
#include "parser/grammar.h"
#include "parser/lalr.h"
#include "parser/token_names.h"

namespace {

struct CommandRow {
  std::string Kind, Record, Trace, Step, Word, DumpLabel;
  int Code;
  std::vector<std::string> Closers;
  bool Writes, Reads, LineAlone;
};

struct OperatorRow {
  std::string Token, Spelling, Associativity;
  int Level, Priority, Arity;
};

struct SymbolRow {
  std::string Token;
  std::vector<std::string> Spellings;  // the shortest first, then in byte order
};

struct MessageRow {
  std::string Type, Code;
};

struct Description {
  std::vector<std::string> Reserved;                         // ascending byte order
  std::vector<std::pair<std::string, std::string>> Others;   // spelling, token
  std::vector<std::string> Unused;
  std::vector<std::string> LiteUnused;                       // reserved in both, used by the full only
  std::vector<std::string> Types;                            // ascending byte order
  std::vector<std::string> LiteFree;
  // In token order: the words that begin the program, those the parser takes right after a
  // line break (in each dialect), those it takes a line break after.
  std::vector<std::string> ProgramStart, LineStart, LiteLineStart, LineEnd;
  std::vector<CommandRow> Commands;                          // ascending code
  std::vector<OperatorRow> Operators;                        // loosest first
  std::vector<SymbolRow> Symbols;                            // ascending token code
  std::vector<MessageRow> Messages;                          // the table's order
};

std::vector<std::string> Words(std::string_view blank_separated) {
  std::vector<std::string> out;
  std::istringstream in{std::string(blank_separated)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The token a scanner rule returns.
int RuleToken(int rule) {
  switch (rule) {
#define ALG_RULE_TOKEN(name, number, token) \
  case number:                              \
    return token;
    ALG_SCANNER_RULES(ALG_RULE_TOKEN)
#undef ALG_RULE_TOKEN
  }
  return END_OF_INPUT;
}

// Every fixed spelling of a symbol token, as the automaton reads it: the strings of one or two
// characters (no letters, digits or underscores) on which the automaton stops in a state whose
// first rule returns the token. The first, the shortest and then the lowest in byte order, is
// the token's spelling.
std::map<int, std::vector<std::string>> SymbolSpellings() {
  std::map<int, std::vector<std::string>> out;
  auto try_text = [&](const std::string& text) {
    int state = lex::kStartState;
    for (char c : text) {
      std::uint8_t next = lex::kAutomaton.States[state].Next[static_cast<unsigned char>(c)];
      if (next == lex::kNoMove) return;
      state = next;
    }
    const lex::AutomatonState& s = lex::kAutomaton.States[state];
    if (s.AcceptCount == 0) return;
    int token = RuleToken(s.Accepts[0]);
    if (token == END_OF_INPUT || token == BAD_CHAR) return;
    out[token].push_back(text);
  };
  auto plain = [](int c) { return c > ' ' && c < 127 && !std::isalnum(c) && c != '_'; };
  for (int a = 0; a < 256; ++a)
    if (plain(a)) try_text(std::string(1, static_cast<char>(a)));
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      if (plain(a) && plain(b)) try_text(std::string{static_cast<char>(a), static_cast<char>(b)});
  return out;
}

bool IsReservedToken(int code) {
#define ALG_RESERVED_CODE(name, value) if (code == value) return true;
#define ALG_OTHER_CODE(name, value)
  ALG_TOKENS(ALG_RESERVED_CODE, ALG_OTHER_CODE)
#undef ALG_RESERVED_CODE
#undef ALG_OTHER_CODE
  return false;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (char c : line) {
    if (c == '\t') {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  return cells;
}

// The `tipo` and `codigo` columns of the message table, found by the header's names.
bool ReadMessages(const char* path, std::vector<MessageRow>& rows) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  std::vector<std::string> head = SplitTabs(line);
  auto column = [&](std::string_view name) {
    return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  };
  const std::size_t type = column("tipo"), code = column("codigo");
  if (type == head.size() || code == head.size()) return false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> cells = SplitTabs(line);
    if (cells.size() <= std::max(type, code)) return false;
    rows.push_back({cells[type], cells[code]});
  }
  return true;
}

std::vector<std::string> Names(const std::set<Symbol>& tokens) {
  std::vector<std::string> out;
  for (Symbol s : tokens) out.emplace_back(TokenName(s));
  return out;
}

// The grammar's words at the ends of lines: every kernel item of a state has the symbol the
// state was entered on just before the dot; a state entered on a line break takes what may
// begin a line, a state entered on a word with an action or a lookahead on the line break
// ends a line with it.
void LineWords(const Grammar& g, std::vector<std::string>* program_start, std::vector<std::string>& line_start,
               std::vector<std::string>* line_end) {
  const LalrTables t = BuildLalr(g);
  std::set<Symbol> first, start, end;
  for (std::size_t i = 0; i < t.States.size(); ++i) {
    const LalrState& st = t.States[i];
    Symbol entered = -1;
    if (!st.Kernel.empty() && st.Kernel[0].Rule > 0 && st.Kernel[0].Dot > 0)
      entered = g.Rules[static_cast<std::size_t>(st.Kernel[0].Rule - 1)].Rhs[static_cast<std::size_t>(st.Kernel[0].Dot - 1)];
    if (i == 0 || entered == NEWLINE)
      for (const LalrAction& a : st.Actions)
        if (IsReservedToken(a.Terminal)) (i == 0 ? first : start).insert(a.Terminal);
    if (!IsReservedToken(entered)) continue;
    bool break_next = false;
    for (const LalrAction& a : st.Actions) break_next = break_next || a.Terminal == NEWLINE;
    for (const LalrReduction& r : st.Reductions)
      for (Symbol la : r.Lookahead) break_next = break_next || la == NEWLINE;
    if (break_next) end.insert(entered);
  }
  if (program_start != nullptr) *program_start = Names(first);
  line_start = Names(start);
  if (line_end != nullptr) *line_end = Names(end);
}

Description Describe() {
  Description d;
  for (const KeywordEntry& e : kAllKeywords) d.Reserved.emplace_back(e.Word);
  for (const KeywordEntry& e : kOtherSpellings) d.Others.emplace_back(e.Word, TokenName(e.Code));
  for (std::string_view w : kLiteFreeWords) d.LiteFree.emplace_back(w);

  const Grammar& g = FullGrammar();
  auto used_tokens = [](const Grammar& grammar) {
    std::set<int> used;
    for (const Production& p : grammar.Rules)
      for (Symbol s : p.Rhs)
        if (!IsNonterminal(s)) used.insert(s);
    return used;
  };
  const std::set<int> used = used_tokens(g), lite_used = used_tokens(LiteGrammar());
  auto lite_free = [&](std::string_view w) {
    return std::find(d.LiteFree.begin(), d.LiteFree.end(), w) != d.LiteFree.end();
  };
  for (const KeywordEntry& e : kAllKeywords) {
    if (!IsReservedToken(e.Code)) continue;
    if (!used.count(e.Code)) d.Unused.emplace_back(e.Word);
    if (used.count(e.Code) && !lite_used.count(e.Code) && !lite_free(e.Word)) d.LiteUnused.emplace_back(e.Word);
  }
  // The type words: the reserved words of the productions of a variable's type that no other
  // production has (ARQUIVO, not the DE that a counted loop shares), with their other spellings.
  std::set<int> in_types, elsewhere;
  for (const Production& p : g.Rules)
    for (Symbol s : p.Rhs)
      if (!IsNonterminal(s) && IsReservedToken(s))
        (p.Lhs == ntVarType || p.Lhs == ntBaseType ? in_types : elsewhere).insert(s);
  for (const KeywordEntry& e : kAllKeywords)
    if (in_types.count(e.Code) && !elsewhere.count(e.Code)) d.Types.emplace_back(e.Word);
  LineWords(g, &d.ProgramStart, d.LineStart, &d.LineEnd);
  LineWords(LiteGrammar(), nullptr, d.LiteLineStart, nullptr);

#define ALG_COMMAND_ROW(kind, code, record, trace, event, word, closers, label, flags, fields)      \
  d.Commands.push_back({#kind, #record, trace, event, word, label, code, Words(closers),            \
                        ((flags) & cfWrites) != 0, ((flags) & cfReads) != 0, ((flags) & cfLineAlone) != 0});
  ALG_COMMANDS(ALG_COMMAND_ROW, ALG_COMMAND_NO_FIELDS)
#undef ALG_COMMAND_ROW
  std::sort(d.Commands.begin(), d.Commands.end(),
            [](const CommandRow& a, const CommandRow& b) { return a.Code < b.Code; });

  const std::map<int, std::vector<std::string>> spelt = SymbolSpellings();
  auto spelling = [&](int token) -> std::string {
    if (IsReservedToken(token)) return std::string(TokenName(token));
    auto it = spelt.find(token);
    return it == spelt.end() ? std::string() : it->second.front();
  };
  int top = 0;
  for (const PrecedenceLevel& l : g.Precedence) top = std::max(top, l.Level);
  for (const PrecedenceLevel& l : g.Precedence) {
    const int priority = top - l.Level + 1;  // 1: applied first
    if (l.Associativity != Assoc::Prefix) {
      const char* assoc = l.Associativity == Assoc::Left ? "left" : "none";
      for (Token t : l.Operators)
        d.Operators.push_back({std::string(TokenName(t)), spelling(t), assoc, l.Level, priority, 2});
      continue;
    }
    // A prefix level names no operator: the productions that take its level begin with theirs.
    for (const Production& p : g.Rules)
      if (p.Precedence == l.Level && !p.Rhs.empty() && !IsNonterminal(p.Rhs[0]))
        d.Operators.push_back({std::string(TokenName(p.Rhs[0])), spelling(p.Rhs[0]), "prefix", l.Level,
                               priority, 1});
  }
  for (const auto& [token, texts] : spelt) d.Symbols.push_back({std::string(TokenName(token)), texts});
  return d;
}

// ---- JSON

std::string Json(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Json(items[i]);
  return out + "]";
}

std::string WriteJson(const Description& d) {
  std::ostringstream o;
  o << "{\n  \"reservedWords\": " << JsonList(d.Reserved) << ",\n  \"otherSpellings\": [";
  for (std::size_t i = 0; i < d.Others.size(); ++i)
    o << (i ? ", " : "") << "{\"word\": " << Json(d.Others[i].first) << ", \"token\": " << Json(d.Others[i].second)
      << "}";
  o << "],\n  \"unusedWords\": " << JsonList(d.Unused) << ",\n  \"liteUnusedWords\": " << JsonList(d.LiteUnused)
    << ",\n  \"typeWords\": " << JsonList(d.Types) << ",\n  \"liteFreeWords\": " << JsonList(d.LiteFree)
    << ",\n  \"programStartWords\": " << JsonList(d.ProgramStart) << ",\n  \"lineStartWords\": "
    << JsonList(d.LineStart) << ",\n  \"liteLineStartWords\": " << JsonList(d.LiteLineStart)
    << ",\n  \"lineEndWords\": " << JsonList(d.LineEnd) << ",\n  \"commands\": [\n";
  for (std::size_t i = 0; i < d.Commands.size(); ++i) {
    const CommandRow& c = d.Commands[i];
    o << "    {\"kind\": " << Json(c.Kind) << ", \"code\": " << c.Code << ", \"record\": " << Json(c.Record)
      << ", \"trace\": " << Json(c.Trace) << ", \"step\": " << Json(c.Step) << ", \"word\": " << Json(c.Word)
      << ", \"closers\": " << JsonList(c.Closers) << ", \"dumpLabel\": " << Json(c.DumpLabel)
      << ", \"writes\": " << (c.Writes ? "true" : "false") << ", \"reads\": " << (c.Reads ? "true" : "false")
      << ", \"lineAlone\": " << (c.LineAlone ? "true" : "false")
      << "}" << (i + 1 < d.Commands.size() ? "," : "") << "\n";
  }
  o << "  ],\n  \"operators\": [\n";
  for (std::size_t i = 0; i < d.Operators.size(); ++i) {
    const OperatorRow& p = d.Operators[i];
    o << "    {\"token\": " << Json(p.Token) << ", \"spelling\": " << Json(p.Spelling) << ", \"arity\": " << p.Arity
      << ", \"associativity\": " << Json(p.Associativity) << ", \"level\": " << p.Level
      << ", \"priority\": " << p.Priority << "}" << (i + 1 < d.Operators.size() ? "," : "") << "\n";
  }
  o << "  ],\n  \"symbols\": [";
  for (std::size_t i = 0; i < d.Symbols.size(); ++i)
    o << (i ? ", " : "") << "{\"token\": " << Json(d.Symbols[i].Token) << ", \"spellings\": "
      << JsonList(d.Symbols[i].Spellings) << "}";
  o << "],\n  \"messageCodes\": [\n";
  for (std::size_t i = 0; i < d.Messages.size(); ++i)
    o << "    {\"tipo\": " << Json(d.Messages[i].Type) << ", \"codigo\": " << Json(d.Messages[i].Code) << "}"
      << (i + 1 < d.Messages.size() ? "," : "") << "\n";
  o << "  ]\n}\n";
  return o.str();
}

// ---- C++

std::string Cpp(std::string_view s) { return Json(s); }  // the same escapes serve both

std::string CppList(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Cpp(items[i]);
  return out + "}";
}

std::string WriteHeader(const Description& d) {
  std::size_t closers = 1;
  for (const CommandRow& c : d.Commands) closers = std::max(closers, c.Closers.size());
  std::ostringstream o;
  o << "// Generated by alg_langgen from the interpreter's tables; do not edit.\n"
    << "// The language as the front ends know it (the same as language.json).\n"
    << "#pragma once\n#include <array>\n#include <cstddef>\n#include <string_view>\n\n"
    << "namespace language {\n\n";
  o << "// Every reserved word of the full language (other spellings too), ascending byte order.\n"
    << "inline constexpr std::string_view kReservedWords[] = " << CppList(d.Reserved) << ";\n\n";
  o << "// A reserved word spelt other than its token's name.\n"
    << "struct OtherSpelling {\n  std::string_view Word, Token;\n};\n"
    << "inline constexpr OtherSpelling kOtherSpellings[] = {";
  for (std::size_t i = 0; i < d.Others.size(); ++i)
    o << (i ? ", " : "") << "{" << Cpp(d.Others[i].first) << ", " << Cpp(d.Others[i].second) << "}";
  o << "};\n\n";
  o << "// The reserved words that no production of the grammar uses: reserved, but no command or\n"
    << "// expression has them.\n"
    << "inline constexpr std::string_view kUnusedWords[] = " << CppList(d.Unused) << ";\n\n";
  o << "// The words reserved in both dialects that only the full grammar uses: the reduced\n"
    << "// dialect reserves them for no command of its own.\n"
    << "inline constexpr std::string_view kLiteUnusedWords[] = " << CppList(d.LiteUnused) << ";\n\n";
  o << "// The words that name a variable's type (other spellings too), ascending byte order.\n"
    << "inline constexpr std::string_view kTypeWords[] = " << CppList(d.Types) << ";\n\n";
  o << "// The words the reduced dialect leaves free (ordinary names there).\n"
    << "inline constexpr std::string_view kLiteFreeWords[] = " << CppList(d.LiteFree) << ";\n\n";
  o << "// The reserved words that begin the program; those the parser takes right after a line\n"
    << "// break (they begin a line), in the full language and in the reduced one; and those it\n"
    << "// takes a line break after (they can end a line). In token order.\n"
    << "inline constexpr std::string_view kProgramStartWords[] = " << CppList(d.ProgramStart) << ";\n"
    << "inline constexpr std::string_view kLineStartWords[] = " << CppList(d.LineStart) << ";\n"
    << "inline constexpr std::string_view kLiteLineStartWords[] = " << CppList(d.LiteLineStart) << ";\n"
    << "inline constexpr std::string_view kLineEndWords[] = " << CppList(d.LineEnd) << ";\n\n";
  o << "// The command kinds with the interpreter's codes (the dump's and the tree's).\nenum Kind : int {\n";
  for (const CommandRow& c : d.Commands) o << "  " << c.Kind << " = " << c.Code << ",\n";
  o << "};\n\n";
  o << "inline constexpr std::size_t kMaxClosers = " << closers << ";\n\n"
    << "// A command kind: its step name (the channel's `comando`), the word that begins it (empty\n"
    << "// for an assignment), the words that close its block (the plain form's first; empty ones\n"
    << "// pad the list), its `->Tipo:` label in PROG.DMP (UTF-8), whether it writes to the console,\n"
    << "// whether it reads lines from it and whether its word stands alone on its line.\n"
    << "struct Command {\n  Kind Code;\n  std::string_view Name, Record, Trace, Step, Word;\n"
    << "  std::array<std::string_view, kMaxClosers> Closers;\n  std::string_view DumpLabel;\n"
    << "  bool Writes, Reads, LineAlone;\n};\n\n"
    << "// In ascending code.\ninline constexpr Command kCommands[] = {\n";
  for (const CommandRow& c : d.Commands) {
    o << "    {" << c.Kind << ", " << Cpp(c.Kind) << ", " << Cpp(c.Record) << ", " << Cpp(c.Trace) << ", "
      << Cpp(c.Step) << ", " << Cpp(c.Word) << ", " << CppList(c.Closers) << ", " << Cpp(c.DumpLabel) << ", "
      << (c.Writes ? "true" : "false") << ", " << (c.Reads ? "true" : "false") << ", "
      << (c.LineAlone ? "true" : "false") << "},\n";
  }
  o << "};\n\n";
  o << "// The command of a step name or of a dump label; none for a name no command has.\n"
    << "constexpr const Command* CommandOfStep(std::string_view step) {\n"
    << "  for (const Command& c : kCommands)\n    if (c.Step == step) return &c;\n  return nullptr;\n}\n"
    << "constexpr const Command* CommandOfDumpLabel(std::string_view label) {\n"
    << "  for (const Command& c : kCommands)\n    if (c.DumpLabel == label) return &c;\n  return nullptr;\n}\n"
    << "constexpr const Command& CommandOf(Kind kind) {\n"
    << "  for (const Command& c : kCommands)\n    if (c.Code == kind) return c;\n  return kCommands[0];\n}\n\n";
  o << "// The operators, loosest level first: their token, spelling, operands, associativity\n"
    << "// (\"left\", \"none\": two in a row are an error, \"prefix\"), the grammar's level (1 binds\n"
    << "// loosest) and the priority as the guide counts it (1 is applied first).\n"
    << "struct Operator {\n  std::string_view Token, Spelling;\n  int Arity;\n  std::string_view Associativity;\n"
    << "  int Level, Priority;\n};\ninline constexpr Operator kOperators[] = {\n";
  for (const OperatorRow& p : d.Operators)
    o << "    {" << Cpp(p.Token) << ", " << Cpp(p.Spelling) << ", " << p.Arity << ", " << Cpp(p.Associativity) << ", "
      << p.Level << ", " << p.Priority << "},\n";
  o << "};\n\n";
  std::size_t spellings = 1;
  for (const SymbolRow& s : d.Symbols) spellings = std::max(spellings, s.Spellings.size());
  o << "// The tokens spelt with symbols, as the scanner reads them: every spelling, the shortest\n"
    << "// first (empty ones pad the list).\n"
    << "struct Symbol {\n  std::string_view Token;\n  std::array<std::string_view, " << spellings
    << "> Spellings;\n};\ninline constexpr Symbol kSymbols[] = {\n";
  for (const SymbolRow& s : d.Symbols) o << "    {" << Cpp(s.Token) << ", " << CppList(s.Spellings) << "},\n";
  o << "};\n\n";
  o << "// The message codes of data/mensagens.tsv with their kind, in the table's order.\n"
    << "struct MessageCode {\n  std::string_view Type, Code;\n};\ninline constexpr MessageCode kMessageCodes[] = {\n";
  for (const MessageRow& m : d.Messages) o << "    {" << Cpp(m.Type) << ", " << Cpp(m.Code) << "},\n";
  o << "};\n\n}  // namespace language\n";
  return o.str();
}

bool Write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (out) return true;
  std::fprintf(stderr, "alg_langgen: cannot write %s\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: alg_langgen MESSAGES.tsv OUT.h OUT.json\n");
    return 2;
  }
  Description d = Describe();
  if (!ReadMessages(argv[1], d.Messages)) {
    std::fprintf(stderr, "alg_langgen: %s: no `tipo` and `codigo` columns\n", argv[1]);
    return 1;
  }
  for (const OperatorRow& p : d.Operators)
    if (p.Spelling.empty()) {
      std::fprintf(stderr, "alg_langgen: the operator %s has no spelling the scanner reads\n", p.Token.c_str());
      return 1;
    }
  return Write(argv[2], WriteHeader(d)) && Write(argv[3], WriteJson(d)) ? 0 : 1;
}
