// Keeps the guide honest: every program in docs/guia.md is run and its screen compared, the
// guide's section on messages must be the one generated from data/mensagens.tsv, and the
// commands sections of the guide and of the channel's document follow the command table.
//
//   guide_check programs GUIDE ALGEXEC ALGEXEC_LITE [ALG]   run every program block of the guide
//   guide_check messages GUIDE TABLE                  the messages section matches the table
//   guide_check update GUIDE TABLE                    rewrite that section from the table
//   guide_check commands DOC                          DOC's commands section (the guide's command
//                                                     list, the channel's step table) is the
//                                                     interpreter's command table
//   guide_check update-commands DOC                   rewrite that section from the table
//
// Blocks of the guide that this tool reads (fenced with three backquotes):
//   alg NAME         a source file, shown in UTF-8 (stored in code page 850 for the run)
//   tela NAME        the screen of a run of algexec on NAME; tela-lite NAME: of algexec-lite
//   tela-alg NAME [OPTION...]   the screen of `alg OPTION... NAME` on a UTF-8 terminal: its own
//                    output and then its explanations; the typed lines start with NAME, which
//                    `alg` answers for the user
//   dump NAME        PROG.DMP after the last run of NAME, in UTF-8 with plain line ends
// The lines typed in a run stand in an HTML comment before its screen block:
//   <!-- entrada
//   NAME
//   6.5
//   -->
// Without that comment the only typed line is NAME.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "generated/language.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// ---- the guide's blocks

struct Block {
  std::string kind;  // alg, tela, tela-lite, tela-alg, dump
  std::string name;
  std::vector<std::string> options;  // tela-alg only
  std::vector<std::string> body;
  std::vector<std::string> typed;  // tela only
  std::size_t line = 0;            // 1-based line of the opening fence
};

std::vector<Block> ReadBlocks(const std::vector<std::string>& lines) {
  std::vector<Block> blocks;
  std::vector<std::string> typed;
  bool haveTyped = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l == "<!-- entrada") {
      typed.clear();
      for (++i; i < lines.size() && lines[i] != "-->"; ++i) typed.push_back(lines[i]);
      haveTyped = true;
      continue;
    }
    if (l.rfind("```", 0) != 0) continue;
    std::istringstream info(l.substr(3));
    Block b;
    info >> b.kind >> b.name;
    for (std::string o; info >> o;) b.options.push_back(o);
    b.line = i + 1;
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) b.body.push_back(lines[i]);
    if (b.kind == "alg" || b.kind == "tela" || b.kind == "tela-lite" || b.kind == "tela-alg" ||
        b.kind == "dump") {
      if (b.name.empty()) {
        std::cerr << "line " << b.line << ": block " << b.kind << " without a name\n";
        std::exit(2);
      }
      if (b.kind.rfind("tela", 0) == 0) b.typed = haveTyped ? typed : std::vector<std::string>{b.name};
      blocks.push_back(b);
    }
    if (b.kind.rfind("tela", 0) == 0) haveTyped = false;
  }
  return blocks;
}

// ---- running a program the way a person at the console would see it

struct Run {
  std::string out;  // code page 850 (UTF-8 from alg)
  std::string dump;
  int status = 0;
};

// A name without a program block runs with no such file in the folder. Through `alg` (args not
// empty) the name is an argument, the other typed lines are its input, and all is UTF-8.
Run RunProgram(const std::string& prog, const std::string& name, const std::string* source,
               const std::vector<std::string>& typed, const std::vector<std::string>* args = nullptr) {
  char tmpl[] = "/tmp/guide_check.XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  if (source != nullptr) WriteFile(dir / name, enc::Utf8ToCp850(*source));
  const std::string program = fs::absolute(prog).string();
  std::string cmd = "cd '" + dir.string() + "' && ";
  if (args == nullptr) {
    WriteFile(dir / ".input", enc::Utf8ToCp850(JoinLines(typed)));
    cmd.append("'").append(program).append("'");
  } else {
    std::vector<std::string> rest(typed.begin() + (typed.empty() ? 0 : 1), typed.end());
    WriteFile(dir / ".input", JoinLines(rest));
    cmd.append("LC_ALL=C.UTF-8 '").append(program).append("'");
    for (const std::string& a : *args) cmd.append(" '").append(a).append("'");
  }
  cmd += " < .input > .output 2>&1";
  int st = std::system(cmd.c_str());
  Run r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = ReadFile(dir / ".output");
  if (fs::exists(dir / "PROG.DMP")) r.dump = ReadFile(dir / "PROG.DMP");
  fs::remove_all(dir);
  return r;
}

// A logical prompt keeps reading, without a new prompt, until a line starts with S, V, N or F.
bool LogicalAnswer(const std::string& line) {
  if (line.empty()) return false;
  char c = line[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c == 'S' || c == 'V' || c == 'N' || c == 'F';
}

// Plays the output on a text screen: the backspace after each prompt moves the cursor onto its
// last character, and the typed line, echoed there, overwrites it.
std::vector<std::string> Screen(const std::string& out, const std::vector<std::string>& typedUtf8, bool utf8 = false) {
  std::vector<std::string> typed;
  for (const std::string& t : typedUtf8) typed.push_back(utf8 ? t : enc::Utf8ToCp850(t));
  std::vector<std::string> screen;
  std::string line;
  std::size_t col = 0, next = 0;
  auto put = [&](char c) {
    if (c == '\n') {
      screen.push_back(line);
      line.clear();
      col = 0;
    } else if (c == '\r') {
      col = 0;
    } else if (c == '\b') {
      if (col > 0) --col;
    } else {
      if (col < line.size()) line[col] = c;
      else line += c;
      ++col;
    }
  };
  for (char c : out) {
    put(c);
    if (c != '\b' || next >= typed.size()) continue;
    bool logical = line.size() >= 6 && line.compare(line.size() - 6, 6, "(S,N)?") == 0;
    for (;;) {
      const std::string& t = typed[next++];
      for (char k : t) put(k);
      put('\n');
      if (!logical || LogicalAnswer(t) || next >= typed.size()) break;
    }
  }
  if (!line.empty()) screen.push_back(line);
  if (!utf8)
    for (std::string& l : screen) l = enc::Cp850ToUtf8(l);
  return screen;
}

std::string StripCr(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

bool Same(const std::string& what, const Block& b, const std::vector<std::string>& got) {
  if (got == b.body) return true;
  std::cerr << "docs/guia.md line " << b.line << ": " << what << " of " << b.name << " differs\n";
  std::size_t n = std::max(got.size(), b.body.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string w = i < b.body.size() ? b.body[i] : "(nothing)";
    std::string g = i < got.size() ? got[i] : "(nothing)";
    if (w == g) continue;
    std::cerr << "  line " << i + 1 << " of the block\n    guide: " << w << "\n    run:   " << g << "\n";
  }
  return false;
}

int CheckPrograms(const fs::path& guide, const std::string& full, const std::string& lite,
                  const std::string& alg) {
  std::vector<Block> blocks = ReadBlocks(SplitLines(ReadFile(guide)));
  std::map<std::string, std::string> sources;
  std::map<std::string, Run> lastRun;
  int failures = 0, runs = 0, dumps = 0;
  for (const Block& b : blocks) {
    if (b.kind == "alg") {
      sources[b.name] = JoinLines(b.body);
    } else if (b.kind == "dump") {
      auto it = lastRun.find(b.name);
      if (it == lastRun.end()) {
        std::cerr << "line " << b.line << ": dump of " << b.name << " before any run of it\n";
        ++failures;
        continue;
      }
      ++dumps;
      if (!Same("PROG.DMP", b, SplitLines(enc::Cp850ToUtf8(StripCr(it->second.dump))))) ++failures;
    } else {
      auto it = sources.find(b.name);
      const std::string* source = it == sources.end() ? nullptr : &it->second;
      const bool viaAlg = b.kind == "tela-alg";
      if (viaAlg && alg.empty()) {
        std::cerr << "line " << b.line << ": a screen of alg, but no alg was given\n";
        ++failures;
        continue;
      }
      std::vector<std::string> args = b.options;
      args.push_back(b.name);
      Run r = viaAlg ? RunProgram(alg, b.name, source, b.typed, &args)
                     : RunProgram(b.kind == "tela" ? full : lite, b.name, source, b.typed);
      ++runs;
      if (!Same("the screen", b, Screen(r.out, b.typed, viaAlg))) ++failures;
      lastRun[b.name] = r;
    }
  }
  std::cout << runs << " runs and " << dumps << " dumps of the guide checked, " << failures
            << " differ\n";
  return failures == 0 && runs > 0 ? 0 : 1;
}

// ---- the messages section

struct Message {
  std::string tipo, codigo, texto, significado, dica, acao;
};

std::vector<Message> ReadTable(const fs::path& p) {
  std::vector<std::string> lines = SplitLines(ReadFile(p));
  std::vector<Message> rows;
  if (lines.empty() || lines[0] != "tipo\tcodigo\ttexto\tsignificado\tdica\tacao") {
    std::cerr << p << ": the header is not the table's\n";
    std::exit(2);
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells;
    std::string cell;
    for (char c : lines[i]) {
      if (c == '\t') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    cells.push_back(cell);
    if (cells.size() != 6) {
      std::cerr << p << " line " << i + 1 << ": " << cells.size() << " cells, 6 expected\n";
      std::exit(2);
    }
    rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
  }
  return rows;
}

const char* const kBegin = "<!-- mensagens: início (gerado de data/mensagens.tsv) -->";
const char* const kEnd = "<!-- mensagens: fim -->";

std::vector<std::string> MessagesSection(const std::vector<Message>& rows) {
  struct Group {
    const char* tipo;
    const char* title;
    const char* intro;
  };
  const Group groups[] = {
      {"sintaxe", "Erros na leitura do programa",
       "Escritos depois de `Erro na linha N: `; o programa não é executado, mas o PROG.DMP é escrito "
       "e o código de saída é 0."},
      {"leitura", "Outros avisos da leitura", "Escritos sozinhos numa linha."},
      {"lexlib", "Limites do leitor de texto",
       "Escritos depois de `LexLib: `; o programa para na hora, sem executar e sem PROG.DMP, com código "
       "de saída 1."},
      {"execucao", "Erros de execução",
       "Escritos como `Runtime error N at 0x00000000`; o programa para na hora, sem escrever o PROG.DMP, "
       "e o código de saída é o número N."},
      {"interno", "Erros internos", "A tela é limpa e a mensagem aparece em vermelho; código de saída 255."},
  };
  std::vector<std::string> out;
  for (const Group& g : groups) {
    out.push_back("### " + std::string(g.title));
    out.push_back("");
    out.push_back(g.intro);
    out.push_back("");
    for (const Message& m : rows) {
      if (m.tipo != g.tipo) continue;
      out.push_back("- **" + m.texto + "**" + (m.tipo == "execucao" ? "" : " (`" + m.codigo + "`)") + ": " +
                    m.significado);
      if (!m.dica.empty()) out.push_back("  - *Dica:* " + m.dica);
      if (!m.acao.empty()) out.push_back("  - *O que fazer:* " + m.acao);
    }
    out.push_back("");
  }
  for (const Message& m : rows) {
    bool known = false;
    for (const Group& g : groups) known = known || m.tipo == g.tipo;
    if (!known) {
      std::cerr << "unknown tipo " << m.tipo << " for " << m.codigo << "\n";
      std::exit(2);
    }
  }
  return out;
}

int Messages(const fs::path& guide, const fs::path& table, bool update) {
  std::vector<std::string> lines = SplitLines(ReadFile(guide));
  std::size_t begin = lines.size(), end = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == kBegin) begin = i;
    if (lines[i] == kEnd && begin < lines.size()) end = i;
  }
  if (begin >= lines.size() || end >= lines.size()) {
    std::cerr << guide << ": the markers of the messages section are missing\n";
    return 1;
  }
  std::vector<std::string> want = MessagesSection(ReadTable(table));
  std::vector<std::string> have(lines.begin() + static_cast<long>(begin) + 1,
                                lines.begin() + static_cast<long>(end));
  if (have == want) {
    std::cout << "the messages section matches the table\n";
    return 0;
  }
  if (!update) {
    std::cerr << guide << ": the messages section differs from " << table
              << "; rewrite it with: guide_check update " << guide.string() << " " << table.string() << "\n";
    return 1;
  }
  std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<long>(begin) + 1);
  out.insert(out.end(), want.begin(), want.end());
  out.insert(out.end(), lines.begin() + static_cast<long>(end), lines.end());
  WriteFile(guide, JoinLines(out));
  std::cout << "the messages section was rewritten\n";
  return 0;
}

// ---- the sections made from the command table
//
// The command list of the guide (the **Comandos** item of section 9) and the step table of the
// channel's document (docs/eventos.md) are made from the interpreter's command table
// (language.h): one entry per kind, in the table's order, with its words. What each entry says
// besides is written in the document and kept by `update-commands`, matched by its kind; a new
// kind gets the section's mark of a text to write, which the check refuses until someone
// writes it.

// How one document lays its section out.
struct CommandSection {
  const char* begin;
  const char* end;
  std::vector<std::string> head;  // the lines before the entries
  // The generated part of a kind's entry; its kept text follows it on the line.
  std::string (*entry)(const language::Command&);
  const char* continuation;  // a line that starts with it continues the entry above ("" for none)
  const char* to_write;      // the kept part of a new kind's entry
  const char* mark;          // what to_write says
};

// The words of a kind: `WORD`, `WORD` ... `CLOSER` (alternatives joined by `joiner`), or the
// assignment's sign for the kind without a word.
std::string KindWords(const language::Command& c, const std::string& joiner, const std::string& unnamed) {
  std::string out = "`";
  if (c.Word.empty()) {
    for (const language::Symbol& s : language::kSymbols)
      if (s.Token == "ASSIGN") out.append(s.Spellings[0]).append("` (").append(unnamed).append(")");
    return out;
  }
  out.append(c.Word).append("`");
  bool first = true;
  for (std::string_view w : c.Closers) {
    if (w.empty()) continue;
    out.append(first ? " ... `" : joiner + "`").append(w).append("`");
    first = false;
  }
  return out;
}

std::string GuideEntry(const language::Command& c) { return "- " + KindWords(c, " ou ", "atribuição") + ": "; }
std::string EventsEntry(const language::Command& c) {
  return "| `" + std::string(c.Step) + "` | " + KindWords(c, " or ", "assignment") + " | ";
}

const CommandSection kGuideCommands = {
    "<!-- comandos: início (gerado da tabela de comandos) -->",
    "<!-- comandos: fim -->",
    {"**Comandos**, um por linha, com as palavras que os começam e as que fecham o seu bloco:", ""},
    GuideEntry,
    "  ",
    "(por escrever)",
    "(por escrever)",
};
const CommandSection kEventSteps = {
    "<!-- steps: begin (generated from the command table) -->",
    "<!-- steps: end -->",
    {"| `comando` | command | when | members |", "|---|---|---|---|"},
    EventsEntry,
    "",
    "(to be written) | (to be written) |",
    "(to be written)",
};

int Commands(const fs::path& doc, bool update) {
  std::vector<std::string> lines = SplitLines(ReadFile(doc));
  const CommandSection* section = nullptr;
  std::size_t begin = lines.size(), end = lines.size();
  for (const CommandSection* s : {&kGuideCommands, &kEventSteps})
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == s->begin) begin = i, section = s;
      if (section == s && lines[i] == s->end && begin < i) end = i;
    }
  if (section == nullptr || end >= lines.size()) {
    std::cerr << doc << ": the markers of the commands section are missing\n";
    return 1;
  }
  // The kept text of each entry, found by the generated part it follows; in the guide, the
  // indented lines below an entry continue it.
  std::map<std::string, std::string> kept;
  std::string current;
  for (std::size_t i = begin + 1; i < end; ++i) {
    const std::string& l = lines[i];
    bool starts = false;
    for (const language::Command& c : language::kCommands) {
      const std::string entry = section->entry(c);
      if (l.compare(0, entry.size(), entry) != 0) continue;
      kept[entry] = l.substr(entry.size());
      current = entry;
      starts = true;
    }
    if (starts) continue;
    if (!current.empty() && *section->continuation != '\0' && l.rfind(section->continuation, 0) == 0)
      kept[current] += "\n" + l;
    else
      current.clear();
  }
  std::vector<std::string> want = section->head;
  bool unwritten = false;
  for (const language::Command& c : language::kCommands) {
    const std::string entry = section->entry(c);
    auto it = kept.find(entry);
    const std::string text = it == kept.end() ? section->to_write : it->second;
    if (text.find(section->mark) != std::string::npos) unwritten = true;
    for (const std::string& l : SplitLines(entry + text)) want.push_back(l);
  }
  std::vector<std::string> have(lines.begin() + static_cast<long>(begin) + 1, lines.begin() + static_cast<long>(end));
  if (have == want && !unwritten) {
    std::cout << doc.filename().string() << ": the commands section matches the command table\n";
    return 0;
  }
  if (!update) {
    if (have == want)
      std::cerr << doc << ": an entry of the commands section still says " << section->mark << ": write it\n";
    else
      std::cerr << doc << ": the commands section differs from the command table; rewrite it with: "
                << "guide_check update-commands " << doc.string() << "\n";
    return 1;
  }
  if (have != want) {
    std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<long>(begin) + 1);
    out.insert(out.end(), want.begin(), want.end());
    out.insert(out.end(), lines.begin() + static_cast<long>(end), lines.end());
    WriteFile(doc, JoinLines(out));
    std::cout << doc.filename().string() << ": the commands section was rewritten\n";
  }
  if (unwritten) std::cout << doc.filename().string() << ": write the entries that say " << section->mark << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if ((a.size() == 4 || a.size() == 5) && a[0] == "programs")
    return CheckPrograms(a[1], a[2], a[3], a.size() == 5 ? a[4] : "");
  if (a.size() == 3 && (a[0] == "messages" || a[0] == "update")) return Messages(a[1], a[2], a[0] == "update");
  if (a.size() == 2 && (a[0] == "commands" || a[0] == "update-commands")) return Commands(a[1], a[0] == "update-commands");
  std::cerr << "usage: guide_check programs GUIDE ALGEXEC ALGEXEC_LITE [ALG] | messages GUIDE TABLE |"
               " update GUIDE TABLE | commands DOC | update-commands DOC\n";
  return 2;
}
