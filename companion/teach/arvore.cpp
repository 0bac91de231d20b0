// `alg arvore`: the syntax tree that PROG.DMP holds, drawn through Graphviz's `dot` (SVG or
// PNG) or printed as an indented text.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/visible.h"
#include "common/subcommands.h"
#include "teach/dumptree.h"
#include "teach/teach_util.h"

extern char** environ;

namespace {

using dumptree::Kind;
using dumptree::Node;
using dumptree::Record;

// Graphviz takes seconds per few thousand nodes; a bigger picture is unreadable anyway.
constexpr std::size_t kMaxPictureNodes = 5000;

std::string LeafText(const Record& n) {
  if (n.Type == "Referência") return n.Title + " → " + n.Value;
  if (n.Value.empty() && n.Type.empty()) return n.Title;
  std::string value = n.Value.empty() ? std::string() : n.Value;
  if (n.Title.empty()) return value + " (" + n.Type + ")";
  if (value.empty()) return n.Title + " (" + n.Type + ")";
  return n.Title + " = " + value + " (" + n.Type + ")";
}

// The indented text, written as the dump is read: it is held back until kHeldText bytes, so
// that a small file that turns out not to be a dump prints nothing but its error.
class TextWriter {
 public:
  static constexpr std::size_t kHeldText = 1 << 20;
  bool Line(const Record& n, std::string_view edge, std::size_t depth) {
    std::string line;
    if (!edge.empty()) line.append(edge).append(": ");
    line += n.What == Kind::Leaf ? LeafText(n) : n.Title;
    out_.append(depth * 2, ' ');
    out_ += ShowControls(line);  // names and values of a dump may hold any byte
    out_ += '\n';
    if (out_.size() >= kHeldText) return Flush();
    return true;
  }
  bool Flush() {
    if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), stdout) != out_.size()) failed_ = true;
    out_.clear();
    return !failed_;
  }
  bool Failed() const { return failed_; }

 private:
  std::string out_;
  bool failed_ = false;
};

std::string DotString(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    if (ch == '\n') out += "\\n";
    else if (ch != '\r') out += ch;
  }
  return out + "\"";
}

void Dot(const Node& n, std::size_t& next, std::string& out) {
  const std::size_t id = next++;
  std::string label;
  const char* style = "";
  switch (n.What) {
    case Kind::Routine:
      label = n.Title;
      style = "shape=box, style=\"rounded,filled,bold\", fillcolor=\"#cfe2ff\"";
      break;
    case Kind::Command:
      label = n.Title;
      style = "shape=box, style=filled, fillcolor=\"#fff3cd\"";
      break;
    case Kind::Operator:
      label = n.Title;
      style = "shape=ellipse, style=filled, fillcolor=\"#f1f1f1\"";
      break;
    case Kind::Leaf:
      if (n.Type == "Referência") label = n.Title + "\n→ " + n.Value;
      else {
        label = n.Title.empty() ? n.Value : n.Title + (n.Value.empty() ? "" : " = " + n.Value);
        if (!n.Type.empty()) label += "\n" + n.Type;
      }
      style = n.Title.empty() ? "shape=box, style=\"rounded,dashed\""
                              : "shape=box, style=\"rounded,filled\", fillcolor=\"#d9f2d9\"";
      break;
  }
  out += "  n" + std::to_string(id) + " [" + style + ", label=" + DotString(label) + "];\n";
  for (const auto& e : n.Children) {
    const std::size_t child = next;
    Dot(*e.Child, next, out);
    out += "  n" + std::to_string(id) + " -> n" + std::to_string(child) + " [label=" + DotString(e.Label) + "];\n";
  }
}

std::string DotSource(const Node& root) {
  std::string out =
      "digraph arvore {\n"
      "  graph [ordering=out, fontname=\"Helvetica\", nodesep=0.25, ranksep=0.4];\n"
      "  node [fontname=\"Helvetica\", fontsize=11];\n"
      "  edge [fontname=\"Helvetica\", fontsize=9, color=\"#666666\", fontcolor=\"#444444\"];\n";
  std::size_t next = 0;
  Dot(root, next, out);
  return out + "}\n";
}

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "alg arvore: %s\n", why);
  std::fputs(
      "uso: alg arvore [PROG.DMP] [-o ARQUIVO.svg|ARQUIVO.png] [--texto]\n"
      "Desenha a árvore sintática guardada no dump (sem -o: arvore.svg na pasta atual).\n"
      "--texto escreve a árvore como texto indentado.\n"
      "Saída: 0 pronto, 1 o arquivo não é um dump, 3 o Graphviz (dot) não está instalado ou faltou memória.\n",
      why == nullptr ? stdout : stderr);
  return why == nullptr ? 0 : 1;
}

struct Job {
  int argc;
  char** argv;
  int status;
};

int Arvore(int argc, char** argv) {
  std::string input, output;
  bool text = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ajuda" || a == "--help") return Usage(nullptr);
    if (a == "--texto") text = true;
    else if (a == "-o" || a == "--saida") {
      if (i + 1 >= argc) return Usage("-o precisa do nome do arquivo");
      output = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("opção desconhecida: " + ShowControls(a)).c_str());
    } else if (input.empty()) {
      input = a;
    } else {
      return Usage("indique um só dump");
    }
  }
  if (input.empty()) input = "PROG.DMP";
  std::string format = "svg";
  if (!text) {
    if (output.empty()) output = "arvore.svg";
    std::size_t dot = output.rfind('.');
    std::string ext = dot == std::string::npos ? "" : output.substr(dot + 1);
    for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (ext == "png") format = "png";
    else if (ext != "svg") return Usage("o arquivo de saída deve terminar em .svg ou .png");
  }
  const std::string shown_input = ShowControls(input);
  // Only a plain file: a FIFO or a device could be read once or never end.
  struct stat st {};
  int fd = ::stat(input.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? ::open(input.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    std::fprintf(stderr, "alg arvore: não foi possível ler %s\n", shown_input.c_str());
    return 1;
  }
  dumptree::Pull pull = [fd](char* buffer, std::size_t size) -> long {
    for (;;) {
      ssize_t n = ::read(fd, buffer, size);
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  };
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::string error;
  auto not_a_dump = [&] {
    std::fprintf(stderr, "alg arvore: %s não é um dump: %s\n", shown_input.c_str(), ShowControls(error).c_str());
    return 1;
  };
  auto unreadable = [&] {
    std::fprintf(stderr, "alg arvore: não foi possível ler %s até o fim\n", shown_input.c_str());
    return 1;
  };
  if (text) {
    TextWriter writer;
    auto outcome = dumptree::Read(pull, [&](const Record& n, std::string_view edge, std::size_t depth) {
      return writer.Line(n, edge, depth);
    }, error);
    if (outcome == dumptree::Outcome::NotADump) return not_a_dump();
    if (outcome == dumptree::Outcome::ReadError) return unreadable();
    writer.Flush();
    return std::fflush(stdout) == 0 && !writer.Failed() ? 0 : 1;
  }
  // A picture is refused as soon as the tree passes its size, without reading further.
  dumptree::Tree tree;
  auto outcome = dumptree::Read(pull, dumptree::TreeBuilder(tree, kMaxPictureNodes), error);
  if (outcome == dumptree::Outcome::NotADump) return not_a_dump();
  if (outcome == dumptree::Outcome::ReadError) return unreadable();
  if (tree.Cut) {
    std::fprintf(stderr, "alg arvore: a árvore tem mais de %zu nós, grande demais para um desenho legível; use --texto\n",
                 kMaxPictureNodes);
    return 1;
  }
  const Node& root = tree.Nodes.front();
  int rc = teach::RunDot(DotSource(root), format, output);
  if (rc == 3) {
    std::fputs("alg arvore: o Graphviz não está instalado (falta o comando dot); instale-o com: "
               "apt-get install graphviz\n", stderr);
    return 3;
  }
  if (rc != 0) {
    std::fprintf(stderr, "alg arvore: o dot não conseguiu escrever %s\n", ShowControls(output).c_str());
    return 1;
  }
  std::printf("%s\n", ShowControls(output).c_str());
  return 0;
}

// Out of memory is the tool's failure, said in a message.
int ArvoreGuarded(int argc, char** argv) {
  try {
    return Arvore(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("alg arvore: faltou memória para ler o dump\n", stderr);
    return 3;
  }
}

void* ArvoreThread(void* p) {
  auto* job = static_cast<Job*>(p);
  job->status = ArvoreGuarded(job->argc, job->argv);
  return nullptr;
}

}  // namespace

// The reader and the writers recurse once per level of the tree: they run on a stack sized for
// the deepest tree they accept.
int ArvoreMain(int argc, char** argv) {
  Job job{argc, argv, 1};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{256} << 20);
  pthread_t thread;
  if (pthread_create(&thread, &attr, ArvoreThread, &job) != 0) {
    pthread_attr_destroy(&attr);
    return ArvoreGuarded(argc, argv);
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return job.status;
}
