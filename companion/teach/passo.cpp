// `alg passo`: runs a program as `alg` does, recording every executed command, and then lets
// the learner move through the run with single keys: the source lines around the current one,
// the variables after that step (the changed ones marked, with the value before), and the
// output as it stood. On pipes it prints the board of the steps.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/visible.h"
#include "common/explain.h"
#include "common/subcommands.h"
#include "session/session.h"
#include "teach/board.h"
#include "teach/recording.h"
#include "teach/teach_util.h"

namespace {

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "alg passo: %s\n", why);
  std::fputs(
      "uso: alg passo [--lite] [--passos N] [--cp850|--utf8] [--silencioso] ARQUIVO\n"
      "Roda o programa como o alg (responda aos LEIA como sempre), guardando cada comando\n"
      "executado, e depois mostra a execução passo a passo:\n"
      "  Enter próximo passo     v volta um passo      c continua até uma marca\n"
      "  m marca ou desmarca a linha atual (12 m: a linha 12)\n"
      "  12 Enter vai até a linha 12      i primeiro passo      f último passo      q sai\n"
      "Fora de um terminal (em um pipe) escreve a tabela dos passos.\n"
      "--passos N guarda no máximo N passos (100000 sem a opção).\n"
      "Saída: 0 rodou até o fim, 1 recusado, 2 erro de execução, 3 o alg não conseguiu rodar,\n"
      "128+N encerrado pelo sinal N.\n",
      why == nullptr ? stdout : stderr);
  return why == nullptr ? 0 : 3;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) {
      if (pos < text.size()) lines.push_back(text.substr(pos));
      break;
    }
    std::string l = text.substr(pos, nl - pos);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    pos = nl + 1;
  }
  return lines;
}

// Text of the program on the screen: nothing of it moves the cursor or changes the terminal.
std::string Shown(std::string_view s) { return ShowControls(s, VisibleOptions{false, false}); }

class Browser {
 public:
  Browser(const std::string& file, const std::vector<std::string>& source, const board::Board& b, bool utf8)
      : file_(file), source_(source), b_(b), values_(b), utf8_(utf8) {}

  void Run() {
    termios saved{};
    bool raw = ::tcgetattr(0, &saved) == 0;
    if (raw) {
      termios t = saved;
      t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
      t.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      ::tcsetattr(0, TCSANOW, &t);
    }
    Put("\x1b[?1049h\x1b[?25l");
    at_ = 1;
    for (;;) {
      Draw();
      int key = Key();
      if (key < 0 || key == 'q' || key == 'Q' || key == 3 || key == 4) break;
      Handle(key);
    }
    Put("\x1b[?25h\x1b[?1049l");
    if (raw) ::tcsetattr(0, TCSANOW, &saved);
  }

 private:
  enum : int { kUp = 1000, kDown, kLeft, kRight, kHome, kEnd };

  void Put(const std::string& s) const {
    std::string t = utf8_ ? s : enc::Utf8ToCp850(s);
    std::size_t done = 0;
    while (done < t.size()) {
      ssize_t n = ::write(1, t.data() + done, t.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  int Key() const {
    unsigned char c = 0;
    if (::read(0, &c, 1) != 1) return -1;
    if (c != 0x1b) return c;
    unsigned char seq[3] = {0, 0, 0};
    if (::read(0, &seq[0], 1) != 1) return 0x1b;
    if (seq[0] != '[' && seq[0] != 'O') return 0x1b;
    if (::read(0, &seq[1], 1) != 1) return 0x1b;
    switch (seq[1]) {
      case 'A': return kUp;
      case 'B': return kDown;
      case 'C': return kRight;
      case 'D': return kLeft;
      case 'H': return kHome;
      case 'F': return kEnd;
      default: break;
    }
    if (seq[1] >= '0' && seq[1] <= '9') {
      while (::read(0, &seq[2], 1) == 1 && seq[2] != '~') {
      }
      if (seq[1] == '1' || seq[1] == '7') return kHome;
      if (seq[1] == '4' || seq[1] == '8') return kEnd;
    }
    return 0;
  }

  std::size_t Count() const { return b_.Steps.size(); }
  int LineAt(std::size_t k) const { return b_.Steps[k - 1].Line; }

  void Handle(int key) {
    message_.clear();
    if (key >= '0' && key <= '9') {
      if (typed_.size() < 7) typed_ += static_cast<char>(key);
      return;
    }
    if ((key == 127 || key == 8) && !typed_.empty()) {
      typed_.pop_back();
      return;
    }
    std::string number = typed_;
    typed_.clear();
    if (!number.empty() && (key == '\r' || key == '\n')) {
      int line = std::atoi(number.c_str());
      for (std::size_t k = at_ + 1; k <= Count(); ++k)
        if (LineAt(k) == line) {
          at_ = k;
          return;
        }
      message_ = "A linha " + number + " não é executada depois deste passo.";
      return;
    }
    switch (key) {
      case '\r': case '\n': case ' ': case kRight: case kDown:
        if (at_ < Count()) ++at_;
        else message_ = "Este é o último passo registrado.";
        break;
      case 'v': case 'V': case kLeft: case kUp: case 127: case 8:
        if (at_ > 1) --at_;
        else message_ = "Este é o primeiro passo.";
        break;
      case 'i': case 'I': case kHome: at_ = 1; break;
      case 'f': case 'F': case kEnd: at_ = Count(); break;
      case 'm': case 'M': {
        int line = number.empty() ? LineAt(at_) : std::atoi(number.c_str());
        if (marks_.erase(line) == 0) {
          marks_.insert(line);
          message_ = "Marca na linha " + std::to_string(line) + ".";
        } else {
          message_ = "Marca da linha " + std::to_string(line) + " retirada.";
        }
        break;
      }
      case 'c': case 'C': {
        if (marks_.empty()) {
          message_ = "Nenhuma linha marcada: m marca a linha atual.";
          break;
        }
        for (std::size_t k = at_ + 1; k <= Count(); ++k)
          if (marks_.count(LineAt(k)) != 0) {
            at_ = k;
            return;
          }
        at_ = Count();
        message_ = "Nenhuma linha marcada é executada depois: este é o último passo.";
        break;
      }
      default:
        break;
    }
  }

  void Draw() const {
    winsize ws{};
    int rows = 24, cols = 80;
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) {
      rows = ws.ws_row;
      cols = ws.ws_col;
    }
    const std::size_t width = static_cast<std::size_t>(std::max(cols, 20));
    std::vector<std::string> lines;
    const board::Step& s = b_.Steps[at_ - 1];
    std::string head = "Passo " + std::to_string(at_) + " de " + std::to_string(Count()) + " · linha " +
                       std::to_string(s.Line);
    if (s.Outcome != board::Test::None) {
      head += " · teste: ";
      head += s.Outcome == board::Test::True ? "verdadeiro" : "falso";
    }
    lines.push_back("\x1b[1m" + Shown(file_) + "\x1b[0m · " + head);

    // The source around the current line.
    const int budget = std::max(3, std::min(9, rows / 3));
    int first = std::max(1, s.Line - budget / 2);
    int last = std::min(static_cast<int>(source_.size()), first + budget - 1);
    first = std::max(1, last - budget + 1);
    lines.push_back("");
    for (int n = first; n <= last; ++n) {
      std::string num = std::to_string(n);
      std::string l = (n == s.Line ? "▶ " : "  ") + std::string(num.size() < 4 ? 4 - num.size() : 0, ' ') + num +
                      (marks_.count(n) != 0 ? "●" : " ") + " " + Shown(source_[static_cast<std::size_t>(n - 1)]);
      l = teach::Clip(l, width);
      lines.push_back(n == s.Line ? "\x1b[7m" + l + "\x1b[0m" : l);
    }

    // The variables after this step: the changed ones marked with *, with the value before.
    lines.push_back("");
    lines.push_back("Variáveis:");
    std::vector<std::string> now = values_.After(at_), before = values_.After(at_ - 1);
    std::string row;
    for (std::size_t i = 0; i < b_.Vars.size(); ++i) {
      bool set = false;
      for (const auto& a : s.Set) set = set || a.Name == b_.Vars[i].Name;
      board::Assigned shown{b_.Vars[i].Name, now[i]};
      std::string item = Shown(b_.Vars[i].Name) + " = " + board::Cell(b_, shown);
      if (set) {
        board::Assigned old{b_.Vars[i].Name, before[i]};
        item = "\x1b[1m" + item + " *\x1b[0m (era " + board::Cell(b_, old) + ")";
      }
      std::size_t item_width = teach::DisplayWidth(item) - (set ? 8 : 0);
      if (!row.empty() && teach::DisplayWidth(row) + item_width + 3 > width) {
        lines.push_back(row);
        row.clear();
      }
      row += (row.empty() ? "  " : "   ") + item;
    }
    if (b_.Vars.empty()) row = "  (nenhuma)";
    lines.push_back(row);

    // The output as it stood after this step: its last lines.
    lines.push_back("");
    lines.push_back("Saída:");
    const int keys_lines = 3;
    int room = rows - static_cast<int>(lines.size()) - keys_lines;
    std::vector<std::string> out;
    std::string tail;
    for (std::size_t k = at_; k > 0 && std::count(tail.begin(), tail.end(), '\n') <= room; --k)
      tail = rec::ScreenText(b_.Steps[k - 1]) + tail;
    out = SplitLines(tail);
    std::size_t from = out.size() > static_cast<std::size_t>(std::max(room, 0))
                           ? out.size() - static_cast<std::size_t>(std::max(room, 0))
                           : 0;
    for (std::size_t i = from; i < out.size(); ++i) lines.push_back("  " + teach::Clip(Shown(out[i]), width - 2));
    while (static_cast<int>(lines.size()) < rows - keys_lines) lines.push_back("");

    lines.push_back(message_.empty() ? (typed_.empty() ? "" : "Linha " + typed_ + " (Enter vai até ela, m marca)")
                                     : message_);
    lines.push_back(teach::Clip("Enter próximo · v volta · c até a marca · m marca · número+Enter vai à linha", width));
    lines.push_back(teach::Clip("i primeiro · f último · q sai", width));

    std::string screen = "\x1b[H\x1b[2J";
    for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(rows); ++i)
      screen += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
    Put(screen);
  }

  std::string file_;
  const std::vector<std::string>& source_;
  const board::Board& b_;
  rec::Values values_;
  bool utf8_;
  std::size_t at_ = 1;
  std::set<int> marks_;
  std::string typed_, message_;
};

}  // namespace

int PassoMain(int argc, char** argv) {
  rec::RunOptions o;
  o.tool = "alg passo";
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!options_end && a.size() > 1 && a[0] == '-') {
      if (a == "--") options_end = true;
      else if (rec::CommonOption(a, o)) continue;
      else if (a == "--ajuda" || a == "--help") return Usage(nullptr);
      else if (a == "--passos") {
        if (i + 1 >= argc || !rec::WholeNumber(argv[++i], o.steps) || o.steps == 0)
          return Usage("--passos precisa de um número maior que zero");
      } else {
        return Usage(("opção desconhecida: " + a).c_str());
      }
      continue;
    }
    if (!o.file.empty()) return Usage("indique um só ARQUIVO");
    o.file = a;
  }
  if (o.file.empty()) return Usage("indique o ARQUIVO do programa");

  rec::Recording r;
  rec::RunOutcome out = rec::RecordRun(o, r);
  if (!out.ran) return out.exit_status;
  r.Board.End.LimitOption = "--passos N";
  const bool browse = out.terminal && ::isatty(1) == 1 && r.Board.End.Started && !r.Board.Steps.empty();
  if (!browse) {
    rec::PrintBoard(r.Board, 80, out.utf8);
    return out.exit_status;
  }
  std::vector<std::string> source = SplitLines(alg::SourceTextUtf8(o.file, o.reading));
  Browser(o.file, source, r.Board, out.utf8).Run();
  return out.exit_status;
}
