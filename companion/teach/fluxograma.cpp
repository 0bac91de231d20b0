// `alg fluxograma`: the program drawn as the courses draw flowcharts, through Graphviz's `dot`:
// ovals for the start and the end, parallelograms for LEIA and ESCREVA, rectangles for
// assignments, diamonds for the tests with their Sim and Não arrows, loops drawn back to their
// test. The program's commands and lines come from the interpreter's event channel: it reads
// the program in a private folder, with no input, and is stopped as soon as it has listed the
// program's commands.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/encoding.h"
#include "base/visible.h"
#include "common/interpreter.h"
#include "common/source_copy.h"
#include "generated/language.h"
#include "common/subcommands.h"
#include "teach/fluxograma.h"
#include "teach/recording.h"
#include "teach/teach_util.h"

namespace flux {

namespace {

constexpr std::size_t kLabelWidth = 28;  // a longer label is broken at blanks

// A label for dot: broken into lines of about kLabelWidth characters, quotes and backslashes
// escaped, controls shown as visible escapes.
std::string Label(std::string_view text) {
  // Controls are replaced before any width is measured, so the breaks below follow the text as it
  // is drawn.
  const std::string plain = ShowControls(text, VisibleOptions{false, false});
  // Break only at blanks outside the text literals, so that no literal seems to hold a line end.
  std::vector<std::string> lines(1);
  // `start` is the first byte of `plain` not yet placed in a line. It stands at the beginning or
  // just after a blank outside quotes.
  std::size_t start = 0;
  // The quote state is counted again from the first byte at each call, so the answer does not
  // depend on earlier calls. In `ESCREVA "a b" x` the blank inside the literal is passed over and
  // `"a b"` comes out as one word.
  auto next_blank = [&](std::size_t from) {
    bool quoted = false;
    for (std::size_t i = 0; i < from; ++i) quoted = plain[i] == '"' ? !quoted : quoted;
    for (std::size_t i = from; i < plain.size(); ++i) {
      if (plain[i] == '"') quoted = !quoted;
      else if (plain[i] == ' ' && !quoted) return i;
    }
    return std::string::npos;
  };
  // Two blanks in a row give an empty word between them, which still adds its blank below, so
  // spacing inside a line is kept.
  while (start < plain.size()) {
    std::size_t blank = next_blank(start);
    std::string word = plain.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    start = blank == std::string::npos ? plain.size() : blank + 1;
    // The 1 is the blank that would join the word to the line. After 20 columns a word of 7 still
    // fits (28), a word of 8 begins a new line. A word wider than the limit, such as a long
    // literal, is not cut: it gets a line of its own.
    if (!lines.back().empty() && teach::DisplayWidth(lines.back()) + 1 + teach::DisplayWidth(word) > kLabelWidth)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // This is dot's own line break, a backslash and an n. It is added outside the loop over the
    // characters, which would double its backslash.
    if (i > 0) out += "\\n";
    for (char c : lines[i]) {
      // A bare quote would end the label attribute, and a bare backslash would begin one of dot's
      // escapes.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

// True only when strtod consumes the whole text: "10" is a number, "n" and "2*n" are not. `v` is
// written even on failure (2 for "2*n"), so test the result before using it.
bool IsNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return *end == '\0';
}

// An arrow whose source is drawn but whose target is not known yet. List and One receive the
// arrows that enter and return those that leave, and the next command drawn becomes their target.
struct Pending {
  std::string From;
  std::string Label;  // "Sim", "Não" or ""
};

class Writer {
 public:
  std::string Dot(const rec::Program& p) {
    out_ =
        "digraph fluxograma {\n"
        "  graph [fontname=\"Helvetica\", nodesep=0.3, ranksep=0.3, newrank=true];\n"
        "  node [fontname=\"Helvetica\", fontsize=11, style=filled, fillcolor=\"#ffffff\", color=\"#333333\"];\n"
        "  edge [fontname=\"Helvetica\", fontsize=10, color=\"#555555\", fontcolor=\"#333333\", arrowsize=0.7];\n";
    out_ += "  inicio [id=\"inicio\", class=\"inicio\", shape=oval, label=\"Início\"];\n";
    // The first command receives the arrow from `inicio`, and whatever is still open at the end
    // goes to `fim`. An empty program gives back the same arrow, drawn as `inicio -> fim`. There
    // is no loop at this level, hence the null `breaks`.
    std::vector<Pending> open = List(p.Commands, {{"inicio", ""}}, nullptr);
    out_ += "  fim [id=\"fim\", class=\"fim\", shape=oval, label=\"Fim\"];\n";
    Join(open, "fim");
    return out_ + "}\n";
  }

 private:
  void Node(const std::string& name, std::string_view cls, const char* shape, const std::string& label, int line) {
    out_ += "  " + name + " [id=\"" + name + "\", class=\"" + std::string(cls) + "\", shape=" + shape + ", label=\"" +
            Label(label) + "\", tooltip=\"linha " + std::to_string(line) + "\", group=" + group_ + "];\n";
  }
  void Edge(const std::string& from, const std::string& to, const std::string& label, bool back = false) {
    out_ += "  " + from + " -> " + to;
    std::string attrs;
    if (!label.empty()) attrs += "label=\" " + label + " \"";
    if (back) attrs += std::string(attrs.empty() ? "" : ", ") + "class=\"volta\"";
    if (!attrs.empty()) out_ += " [" + attrs + "]";
    out_ += ";\n";
  }
  void Join(const std::vector<Pending>& open, const std::string& to, bool back = false) {
    for (const auto& p : open) Edge(p.From, to, p.Label, back);
  }
  std::string Fresh(const char* stem) { return std::string(stem) + std::to_string(++count_); }

  // The commands of one block share a group, so that dot keeps them in one straight column
  // (without it, each loop's exit would step the rest of the program to the right).
  std::vector<Pending> List(const std::vector<rec::Command>& list, std::vector<Pending> open,
                            std::vector<Pending>* breaks) {
    // The outer group comes back after the block, so nested blocks return to their parent's
    // column. Group numbers only grow: the main block is g1, the branches of its first SE g2 and
    // g3, and their joining point is in g1 again.
    const std::string outer = group_;
    group_ = std::string("g").append(std::to_string(++groups_));
    // The arrows leaving one command are the arrows entering the next. An empty list returns
    // `open` untouched, and the callers rely on that for empty bodies and a missing SENÃO.
    for (const auto& c : list) open = One(c, open, breaks);
    group_ = outer;
    return open;
  }

  std::vector<Pending> One(const rec::Command& c, const std::vector<Pending>& in, std::vector<Pending>* breaks) {
    const std::string id = std::string("c").append(std::to_string(c.Id));
    // The kinds by the interpreter's command table; each node's class is its step name.
    const language::Command* kind = language::CommandOfStep(c.Kind);
    const int code = kind == nullptr ? 0 : static_cast<int>(kind->Code);
    if (code == language::ckRead || code == language::ckWrite) {
      Node(id, kind->Step, "parallelogram", c.Text, c.Line);
      Join(in, id);
      return {{id, ""}};
    }
    if (code == language::ckAssign) {
      Node(id, kind->Step, "box", c.Text, c.Line);
      Join(in, id);
      return {{id, ""}};
    }
    if (code == language::ckBreak) {
      Node(id, kind->Step, "box", std::string(kind->Word), c.Line);
      Join(in, id);
      if (breaks != nullptr) breaks->push_back({id, ""});
      return {};
    }
    if (code == language::ckIf) {
      Node(id, kind->Step, "diamond", c.Condition, c.Line);
      Join(in, id);
      std::vector<Pending> out = List(c.Body, {{id, "Sim"}}, breaks);
      std::vector<Pending> other = List(c.Else, {{id, "Não"}}, breaks);
      out.insert(out.end(), other.begin(), other.end());
      if (out.size() < 2) return out;
      std::string join = Fresh("j");
      out_ += "  " + join + " [shape=point, width=0.06, label=\"\", group=" + group_ + "];\n";
      for (const auto& p : out) out_ += "  " + p.From + " -> " + join + (p.Label.empty() ? "" : " [label=\" " + p.Label + " \"]") + " [arrowhead=none];\n";
      return {{join, ""}};
    }
    if (code == language::ckWhile) {
      Node(id, kind->Step, "diamond", c.Condition, c.Line);
      Join(in, id);
      std::vector<Pending> exits;
      Join(List(c.Body, {{id, "Sim"}}, &exits), id, true);
      exits.insert(exits.begin(), {id, "Não"});
      return exits;
    }
    if (code == language::ckRepeat) {
      std::string start = Fresh("r");
      out_ += "  " + start + " [shape=point, width=0.06, label=\"\", group=" + group_ + "];\n";
      Join(in, start);
      std::vector<Pending> exits;
      std::vector<Pending> body = List(c.Body, {{start, ""}}, &exits);
      if (c.Condition.empty()) {
        Join(body, start, true);
        return exits;
      }
      Node(id, kind->Step, "diamond", c.Condition, c.Line);
      Join(body, id);
      Edge(id, start, "Não", true);
      exits.insert(exits.begin(), {id, "Sim"});
      return exits;
    }
    if (code == language::ckFor) {
      // The index starts at the initial value; the direction comes from comparing the final
      // value with it, and each pass moves the index by the size of the step.
      double from = 0, to = 0, by = 1;
      bool known = IsNumber(c.From, from) && IsNumber(c.To, to);
      bool step_known = c.By.empty() || IsNumber(c.By, by);
      std::string size = c.By.empty() ? "1" : by < 0 && step_known ? c.By.substr(1) : c.By;
      std::string test, next;
      if (known && to >= from) {
        test = c.Index + " <= " + c.To;
        next = c.Index + " <- " + c.Index + " + " + size;
      } else if (known) {
        test = c.Index + " >= " + c.To;
        next = c.Index + " <- " + c.Index + " - " + size;
      } else {
        test = c.Index + " até " + c.To;
        next = "próximo " + c.Index + " (passo " + size + ")";
      }
      const std::string init = id + "_inicio", step = id + "_passo";
      Node(init, std::string(kind->Step) + "_inicio", "box", c.Index + " <- " + c.From, c.Line);
      Join(in, init);
      Node(id, kind->Step, "diamond", test, c.Line);
      Edge(init, id, "");
      std::vector<Pending> exits;
      std::vector<Pending> body = List(c.Body, {{id, "Sim"}}, &exits);
      // The step stands with the body, out of the column of the loop's own block.
      const std::string outer = group_;
      group_ = std::string("g").append(std::to_string(++groups_));
      Node(step, std::string(kind->Step) + "_passo", "box", next, c.Line);
      group_ = outer;
      Join(body, step);
      Edge(step, id, "", true);
      exits.insert(exits.begin(), {id, "Não"});
      return exits;
    }
    // A command this drawing does not know: a plain box with its text.
    Node(id, "outro", "box", c.Text, c.Line);
    Join(in, id);
    return {{id, ""}};
  }

  std::string out_;
  std::string group_ = "g0";
  int count_ = 0;
  int groups_ = 0;
};

}  // namespace

std::string DotSource(const rec::Program& p) { return Writer().Dot(p); }

}  // namespace flux

namespace {

// A null `why` means that help was asked for: the text goes to stdout and the exit code is 0.
// Otherwise the reason and the text go to stderr with code 3. Callers return the result as their
// own.
int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "alg fluxograma: %s\n", why);
  std::fputs(
      "uso: alg fluxograma [--lite] [--cp850|--utf8] [--dot] ARQUIVO [-o ARQUIVO.svg|ARQUIVO.png]\n"
      "Desenha o programa como fluxograma (sem -o: o nome do programa com .svg, na pasta atual).\n"
      "O programa não é executado. --dot escreve o texto do desenho para o Graphviz.\n"
      "Saída: 0 pronto, 1 o programa foi recusado, 3 o alg não conseguiu rodar o interpretador\n"
      "ou o Graphviz (dot).\n",
      why == nullptr ? stdout : stderr);
  return why == nullptr ? 0 : 3;
}

// Reads the program through the interpreter, in a private folder, without running it: the
// interpreter is stopped when the channel says the execution begins (or the run ends).
bool ReadProgram(const std::string& file, bool lite, alg::SourceReading reading, rec::Recording& r,
                 std::string& problem) {
  std::string interpreter = alg::FindInterpreter(lite ? "algexec-lite" : "algexec");
  if (interpreter.empty()) {
    problem = std::string("não encontrei o ") + (lite ? "algexec-lite" : "algexec") + " ao lado do alg nem no PATH";
    return false;
  }
  alg::PreparedSource source = alg::PrepareSource(file, reading);
  std::string code;
  if (!alg::ReadWholeFile(source.open_name, code)) {
    problem = "não foi possível ler " + file;
    return false;
  }
  std::string text;
  if (!teach::ReadThroughInterpreter(interpreter, code, "alg-fluxograma", text, problem)) return false;
  rec::ReadChannel(text, r);
  return true;
}

}  // namespace

int FluxogramaMain(int argc, char** argv) {
  bool lite = false, dot_only = false, options_end = false;
  alg::SourceReading reading = alg::SourceReading::Auto;
  std::string file, output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A lone "-" is taken as a file name, and after "--" so is a name that begins with a dash.
    if (!options_end && a.size() > 1 && a[0] == '-') {
      if (a == "--") options_end = true;
      else if (a == "--lite") lite = true;
      else if (a == "--dot") dot_only = true;
      else if (a == "--cp850") reading = alg::SourceReading::Cp850;
      else if (a == "--utf8") reading = alg::SourceReading::Utf8;
      else if (a == "--ajuda" || a == "--help") return Usage(nullptr);
      else if (a == "-o" || a == "--saida") {
        if (i + 1 >= argc) return Usage("-o precisa do nome do arquivo");
        // The next argument is taken as it stands, even if it looks like an option.
        output = argv[++i];
      } else {
        return Usage(("opção desconhecida: " + a).c_str());
      }
      continue;
    }
    if (!file.empty()) return Usage("indique um só ARQUIVO");
    file = a;
  }
  if (file.empty()) return Usage("indique o ARQUIVO do programa");
  std::string format = "svg";
  // With --dot the output name is neither completed nor checked, since no file is written.
  if (!dot_only) {
    if (output.empty()) {
      std::string base = teach::BaseName(file);
      std::size_t dot = base.rfind('.');
      // "aula.alg" gives "aula.svg" and "aula" the same. In ".alg" the dot is the first character,
      // so the name is kept whole: ".alg.svg".
      output = (dot == std::string::npos || dot == 0 ? base : base.substr(0, dot)) + ".svg";
    }
    std::size_t dot = output.rfind('.');
    std::string ext = dot == std::string::npos ? "" : output.substr(dot + 1);
    // ".PNG" is accepted like ".png". Only this copy is lowered; the file keeps the name as typed.
    // A wrong ending is refused here, before the interpreter runs.
    for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (ext == "png") format = "png";
    else if (ext != "svg") return Usage("o arquivo de saída deve terminar em .svg ou .png");
  }
  rec::Recording r;
  std::string problem;
  if (!ReadProgram(file, lite, reading, r, problem)) {
    std::fprintf(stderr, "alg fluxograma: %s\n", problem.c_str());
    return 3;
  }
  // Errors on the channel mean a refused program, and their absence one that was not read at all.
  // Both end with code 1.
  if (!r.Code.Known) {
    if (!r.Errors.empty()) {
      std::fprintf(stderr, "alg fluxograma: o programa foi recusado, não há o que desenhar:\n");
      for (const auto& e : r.Errors) std::fprintf(stderr, "  linha %d: %s\n", e.Line, e.Message.c_str());
    } else {
      std::fprintf(stderr, "alg fluxograma: o interpretador não leu o programa %s\n", file.c_str());
    }
    return 1;
  }
  std::string source = flux::DotSource(r.Code);
  if (dot_only) {
    std::fwrite(source.data(), 1, source.size(), stdout);
    // stdout is buffered, so a failed write may show only at the flush. It must give a failure
    // code.
    return std::fflush(stdout) == 0 ? 0 : 3;
  }
  // RunDot's 3 is taken as a missing `dot`, any other nonzero value as a failed drawing.
  int rc = teach::RunDot(source, format, output);
  if (rc == 3) {
    std::fputs("alg fluxograma: o Graphviz não está instalado (falta o comando dot); instale-o com: "
               "apt-get install graphviz\n", stderr);
    return 3;
  }
  if (rc != 0) {
    std::fprintf(stderr, "alg fluxograma: o dot não conseguiu escrever %s\n", output.c_str());
    return 3;
  }
  std::printf("%s\n", output.c_str());
  return 0;
}
