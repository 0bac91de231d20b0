#include "session/session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <editline/readline.h>

#include "base/encoding.h"
#include "base/visible.h"
#include "diag/diag.h"

namespace alg {
namespace {

// State the signal handlers read: the running interpreter, and what to undo when a signal
// ends `alg` while the line editor holds the terminal.
volatile sig_atomic_t gChild = 0;
volatile sig_atomic_t gEditing = 0;
volatile sig_atomic_t gResized = 0;
struct termios gSavedTty;
bool gHaveSavedTty = false;
char gTempCopy[4096];  // the temporary source copy to remove, or empty

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool WriteAll(int fd, std::string_view s) { return WriteAll(fd, s.data(), s.size()); }

// Signals reach the interpreter's whole process group; the group is the interpreter's own.
void SignalChild(pid_t child, int sig) {
  if (::kill(-child, sig) != 0) ::kill(child, sig);
}

void ForwardSignal(int sig) {
  pid_t child = gChild;
  if (child > 0) SignalChild(child, sig);
  if (gEditing == 0 || child <= 0) return;
  // The editor is waiting for a line and cannot be left normally: end as the interpreter ended.
  int st = 0;
  while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
  }
  if (gHaveSavedTty) ::tcsetattr(0, TCSANOW, &gSavedTty);
  (void)::write(1, "\n", 1);
  if (gTempCopy[0] != '\0') {
    ::unlink(gTempCopy);
    char* slash = std::strrchr(gTempCopy, '/');
    if (slash != nullptr) {
      *slash = '\0';
      ::rmdir(gTempCopy);
    }
  }
  ::_exit(WIFSIGNALED(st) ? 128 + WTERMSIG(st) : WIFEXITED(st) ? WEXITSTATUS(st) : 128 + sig);
}

void NoteResize(int) { gResized = 1; }

// Ctrl-Z on pipes: the interpreter, in a process group of its own, stops and goes on with `alg`.
void StopWithChild(int) {
  const int saved_errno = errno;
  pid_t child = gChild;
  if (child > 0) SignalChild(child, SIGSTOP);
  struct sigaction dfl {}, mine {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // `alg` stops here until it is continued
  ::sigaction(SIGTSTP, &mine, nullptr);
  if (child > 0) SignalChild(child, SIGCONT);
  errno = saved_errno;
}

void InstallHandlers() {
  struct sigaction sa {};
  sa.sa_handler = ForwardSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  sa.sa_handler = NoteResize;
  ::sigaction(SIGWINCH, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void RememberTempCopy(const PreparedSource& p) {
  gTempCopy[0] = '\0';
  if (p.converted && p.open_name.size() < sizeof gTempCopy) std::memcpy(gTempCopy, p.open_name.c_str(), p.open_name.size() + 1);
}

// Once the interpreter has ended (`block`: waits for that), whatever is left of its process
// group is killed, while its number is still held by the unreaped process, and it is reaped.
// False when it has not ended yet.
bool Reap(pid_t pid, bool block, SessionResult& r) {
  siginfo_t info{};
  for (;;) {
    info.si_pid = 0;
    int w = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    if (w == 0) break;
    if (errno != EINTR) {
      gChild = 0;
      return true;
    }
  }
  if (info.si_pid == 0) return false;
  ::kill(-pid, SIGKILL);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  gChild = 0;
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  else if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return true;
}

void Finish(pid_t pid, SessionResult& r) { Reap(pid, true, r); }

// The interpreter's output on its way to the screen: kept for the explanations, converted,
// with the given file name shown after the file prompt as if it had been typed.
class OutputPump {
 public:
  OutputPump(Transcript& t, bool convert, const std::string& echo) : t_(t), convert_(convert), echo_(ShowControls(echo)) {}

  // False when standard output can no longer be written.
  bool Take(std::string_view raw) {
    t_.Feed(raw);
    if (since_.size() < 32) since_.append(raw.substr(0, 32));
    std::size_t nl = raw.rfind('\n');
    if (nl == std::string_view::npos) partial_.append(raw);
    else partial_.assign(raw.substr(nl + 1));
    if (partial_.size() > 4096) partial_.erase(0, partial_.size() - 4096);
    if (!echo_.empty()) {
      std::size_t bs = raw.find('\b');
      if (bs != std::string_view::npos) {
        bool ok = Show(raw.substr(0, bs + 1)) && WriteAll(1, echo_ + "\n");
        echo_.clear();
        return ok && Show(raw.substr(bs + 1));
      }
    }
    return Show(raw);
  }
  const std::string& Partial() const { return partial_; }
  void ClearPartial() {
    partial_.clear();
    since_.clear();
  }
  // The start of what came since the last ClearPartial (the answer to a prompt).
  const std::string& Since() const { return since_; }

 private:
  bool Show(std::string_view raw) {
    if (raw.empty()) return true;
    return convert_ ? WriteAll(1, enc::Cp850ToUtf8(raw)) : WriteAll(1, raw);
  }
  Transcript& t_;
  bool convert_;
  std::string echo_;
  std::string partial_;
  std::string since_;
};

// Starts the interpreter; `setup` runs in the child before the program is loaded. A failed
// start is reported through a close-on-exec pipe. The child leads a process group of its
// own (`setup` makes it a session leader instead when `own_session`), and dies with `alg`:
// by the parent-death signal, which holds when `alg` is killed outright.
template <typename Setup>
pid_t Spawn(const std::string& program, bool own_session, Setup setup, std::string& problem) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    problem = std::strerror(errno);
    return -1;
  }
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    problem = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  if (pid == 0) {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGPIPE, SIGTSTP, SIGCONT}) std::signal(sig, SIG_DFL);
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (::getppid() != parent) ::_exit(127);  // `alg` died before the signal was armed
    if (!own_session) ::setpgid(0, 0);
    setup();
    const char* base = std::strrchr(program.c_str(), '/');
    char* argv[] = {const_cast<char*>(base != nullptr ? base + 1 : program.c_str()), nullptr};
    ::execv(program.c_str(), argv);
    int e = errno;
    (void)::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  if (!own_session) ::setpgid(pid, pid);  // also here: signals may be sent before the child runs
  ::close(report[1]);
  int e = 0;
  ssize_t n;
  while ((n = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof e)) {
    problem = std::strerror(e);
    int st;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  gChild = pid;
  return pid;
}

// `invalid`: the typed bytes that were not UTF-8, already made "?"; one warning counts both.
std::string ToCp850(bool convert, std::string_view utf8, std::size_t invalid = 0) {
  if (!convert) {
    WarnUnmapped(invalid);
    return std::string(utf8);
  }
  std::vector<std::size_t> lines;
  std::string out = enc::Utf8ToCp850(utf8, &lines);
  WarnUnmapped(lines.size() + invalid);
  return out;
}

// The editor's reading of the keyboard in a UTF-8 locale: characters are decoded here, so
// that bytes that are not UTF-8 become "?" (counted for the warning) instead of vanishing.
std::size_t gTypedInvalid = 0;
int gPushedBack = -1;

int ReadTypedByte(int wait_ms) {
  if (gPushedBack >= 0) {
    int b = gPushedBack;
    gPushedBack = -1;
    return b;
  }
  for (;;) {
    if (wait_ms >= 0) {
      pollfd p{0, POLLIN, 0};
      int r = ::poll(&p, 1, wait_ms);
      if (r == 0) return -2;  // nothing more came
      if (r < 0 && errno == EINTR) continue;
    }
    unsigned char c = 0;
    ssize_t n = ::read(0, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

// The byte after a Ctrl-V (the editor's quoted insert) is read with the terminal's signal
// and flow-control keys off: a quoted Ctrl-C, Ctrl-\ or Ctrl-Z is a character of the line.
bool gQuoteNext = false;

int ReadQuotedByte() {
  struct termios now {};
  if (::tcgetattr(0, &now) != 0) return ReadTypedByte(-1);
  struct termios raw = now;
  raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
  ::tcsetattr(0, TCSANOW, &raw);
  int b = ReadTypedByte(-1);
  ::tcsetattr(0, TCSANOW, &now);
  return b;
}

int ReadTypedChar(FILE*) {
  const bool quoted = gQuoteNext;
  gQuoteNext = false;
  int b0 = quoted && gPushedBack < 0 ? ReadQuotedByte() : ReadTypedByte(-1);
  if (b0 == 0x16) gQuoteNext = true;
  if (b0 < 0x80) return b0 < 0 ? -1 : b0;
  std::size_t len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
  char bytes[4] = {static_cast<char>(b0)};
  for (std::size_t k = 1; k < len; ++k) {
    int b = ReadTypedByte(100);  // the rest of a character arrives with it
    if (b < 0 || (b & 0xC0) != 0x80) {
      if (b >= 0) gPushedBack = b;
      len = 0;
      break;
    }
    bytes[k] = static_cast<char>(b);
  }
  std::string_view one(bytes, len);
  if (len == 0 || !enc::IsValidUtf8(one)) {
    ++gTypedInvalid;
    return '?';
  }
  char32_t cp = static_cast<unsigned char>(bytes[0]) & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
  return static_cast<int>(cp);
}

// The special characters of the interpreter's terminal: a typed one is sent after the
// literal-next character, so that it reaches the program as a byte and never acts as a
// signal, an erase or an end of input there.
std::string Literally(const struct termios& tty, std::string_view text) {
  static constexpr int kSpecial[] = {VINTR, VQUIT, VERASE, VKILL, VEOF, VEOL, VEOL2, VSTART, VSTOP,
                                     VSUSP, VLNEXT, VWERASE, VREPRINT, VDISCARD};
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    bool special = c == '\r';  // a carriage return would become a line end
    for (int k : kSpecial)
      special = special || (tty.c_cc[k] != _POSIX_VDISABLE && static_cast<char>(tty.c_cc[k]) == c);
    if (special) out += static_cast<char>(tty.c_cc[VLNEXT]);
    out += c;
  }
  return out;
}

// True when the process is blocked reading its standard input (Linux /proc); `fallback` when
// that cannot be told.
bool WaitsForInput(pid_t pid, bool fallback) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallback;
  char buf[128];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return fallback;
  buf[n] = '\0';
  if (std::strncmp(buf, "running", 7) == 0) return false;
  char* end = nullptr;
  long number = std::strtol(buf, &end, 10);
  if (end == buf) return fallback;
  unsigned long first = std::strtoul(end, nullptr, 16);
  return number == SYS_read && first == 0;
}

// The line editor's completion writes a blank or a quote of a name with a backslash before it
// (meu\ programa.alg); the interpreter takes the line as the name itself. A name that does not
// exist as typed, but does without those backslashes, is the completed one.
std::string CompletedName(const std::string& typed) {
  if (typed.find('\\') == std::string::npos || ::access(typed.c_str(), F_OK) == 0) return typed;
  static constexpr std::string_view kEscaped = " \t\"\\'`@$><=;|&{(";
  std::string plain;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == '\\' && i + 1 < typed.size() && kEscaped.find(typed[i + 1]) != std::string_view::npos) ++i;
    plain += typed[i];
  }
  return ::access(plain.c_str(), F_OK) == 0 ? plain : typed;
}

}  // namespace

void WarnUnmapped(std::size_t count) {
  if (count == 0) return;
  std::string text = "alg: aviso: " + std::to_string(count) +
                     (count == 1 ? " caractere sem equivalente na página de código 850 virou \"?\".\n"
                                 : " caracteres sem equivalente na página de código 850 viraram \"?\".\n");
  WriteAll(2, text);
}

std::size_t ExplanationWidth() {
  struct winsize ws {};
  if (::isatty(2) == 1 && ::ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) return ws.ws_col;
  return 80;
}

void WarnSource(const std::string& shown_name, const PreparedSource& source) {
  std::size_t last = 0;
  for (std::size_t line : source.unmapped_lines) {
    if (line == last) continue;
    last = line;
    WriteAll(2, "alg: aviso: " + ShowControls(shown_name) + ", linha " + std::to_string(line) +
                    ": caractere sem equivalente na página de código 850 trocado por \"?\".\n");
  }
  for (const diag::Diagnosis& d : diag::Warnings(SourceTextUtf8(shown_name, SourceReading::Auto))) {
    std::string text;
    for (const std::string& l : diag::Render(d, ExplanationWidth())) text += l + "\n";
    const char* cs = nl_langinfo(CODESET);
    const bool utf8 = cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
    WriteAll(2, utf8 ? text : enc::Utf8ToCp850(text));
  }
  if (!source.problem.empty())
    WriteAll(2, "alg: aviso: não foi possível converter " + ShowControls(shown_name) + " para a página de código 850 (" +
                    source.problem + "); o arquivo é lido como está.\n");
}

SessionResult RunOnPipes(const SessionOptions& o, Transcript& transcript) {
  SessionResult r;
  InstallHandlers();
  struct sigaction stop {};
  stop.sa_handler = StopWithChild;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  struct sigaction earlier_stop {};
  ::sigaction(SIGTSTP, nullptr, &earlier_stop);
  if (earlier_stop.sa_handler != SIG_IGN) ::sigaction(SIGTSTP, &stop, nullptr);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    r.start_problem = std::strerror(errno);
    return r;
  }
  pid_t pid = Spawn(o.interpreter, false, [&] {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
  }, r.start_problem);
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return r;
  }
  r.started = true;
  int child_in = in[1], child_out = out[0];
  ::fcntl(child_in, F_SETFL, ::fcntl(child_in, F_GETFL) | O_NONBLOCK);

  OutputPump pump(transcript, o.convert, o.answer_name && ::isatty(1) ? o.shown_name : std::string());
  std::string pending;
  if (o.answer_name) pending = o.open_name + "\n";
  bool name_line = !o.answer_name;  // the first typed line is the file name
  std::string name;
  PreparedSource typed;
  enc::Utf8Decoder decoder;
  bool stdin_open = true, output_open = true;
  char buf[65536];

  auto take_input = [&](std::string_view bytes) {
    while (name_line && !bytes.empty()) {
      std::size_t nl = bytes.find('\n');
      if (nl == std::string_view::npos) {
        name.append(bytes);
        return;
      }
      name.append(bytes.substr(0, nl));
      bytes.remove_prefix(nl + 1);
      name_line = false;
      r.name_typed = true;
      r.typed_name = name;
      typed = PrepareSource(name, o.reading);
      WarnSource(name, typed);
      RememberTempCopy(typed);
      pending += typed.open_name + "\n";
    }
    if (bytes.empty()) return;
    if (!o.convert) {
      pending.append(bytes);
      return;
    }
    std::size_t bad = 0;
    pending += decoder.Feed(bytes, &bad);
    WarnUnmapped(bad);
  };

  while (output_open) {
    pollfd fds[3] = {{child_out, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (stdin_open && pending.size() < sizeof buf) fds[1].fd = 0;
    if (child_in >= 0 && !pending.empty()) fds[2].fd = child_in;
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      ssize_t n = ::read(child_out, buf, sizeof buf);
      if (n > 0) {
        if (!pump.Take(std::string_view(buf, static_cast<std::size_t>(n)))) {
          ::close(child_out);  // the interpreter meets the closed output itself
          child_out = -1;
          output_open = false;
        }
      } else if (n == 0 || errno != EINTR) {
        output_open = false;
      }
    }
    if (fds[1].fd >= 0 && fds[1].revents != 0) {
      ssize_t n = ::read(0, buf, sizeof buf);
      if (n > 0) {
        take_input(std::string_view(buf, static_cast<std::size_t>(n)));
      } else if (n == 0 || errno != EINTR) {
        stdin_open = false;
        if (name_line && !name.empty()) pending += name;  // a name without a line end goes as it is
        name_line = false;
        if (o.convert) {
          std::size_t bad = 0;
          pending += decoder.Finish(&bad);
          WarnUnmapped(bad);
        }
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      ssize_t n = ::write(child_in, pending.data(), pending.size());
      if (n > 0) {
        pending.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        pending.clear();
        ::close(child_in);
        child_in = -1;
        stdin_open = false;
      }
    }
    if (child_in >= 0 && !stdin_open && pending.empty()) {
      ::close(child_in);
      child_in = -1;
    }
  }
  if (child_in >= 0) ::close(child_in);
  if (child_out >= 0) ::close(child_out);
  Finish(pid, r);
  gTempCopy[0] = '\0';
  return r;
}

SessionResult RunOnTerminal(const SessionOptions& o, Transcript& transcript) {
  SessionResult r;
  InstallHandlers();
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    r.start_problem = std::strerror(errno);
    if (master >= 0) ::close(master);
    return r;
  }
  std::string slave_name = ::ptsname(master);
  struct termios tty {};
  gHaveSavedTty = ::tcgetattr(0, &gSavedTty) == 0;
  if (gHaveSavedTty) tty = gSavedTty;
  // The interpreter's terminal reads whole lines; `alg` edits them, so it does not echo.
  tty.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
  tty.c_lflag |= ICANON | ISIG | IEXTEN;
  if (tty.c_cc[VLNEXT] == _POSIX_VDISABLE) tty.c_cc[VLNEXT] = 0x16;  // Ctrl-V
  // Line ends reach `alg` as the interpreter wrote them; its own output (a terminal or not)
  // does what is right with them.
  tty.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  struct winsize ws {};
  bool have_size = ::ioctl(1, TIOCGWINSZ, &ws) == 0 || ::ioctl(0, TIOCGWINSZ, &ws) == 0;

  pid_t pid = Spawn(o.interpreter, true, [&] {
    ::setsid();
    int fd = ::open(slave_name.c_str(), O_RDWR);
    if (fd < 0) ::_exit(127);
    ::ioctl(fd, TIOCSCTTY, 0);
    ::tcsetattr(fd, TCSANOW, &tty);
    if (have_size) ::ioctl(fd, TIOCSWINSZ, &ws);
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    if (fd > 2) ::close(fd);
  }, r.start_problem);
  if (pid < 0) {
    ::close(master);
    return r;
  }
  r.started = true;

  rl_readline_name = const_cast<char*>("alg");
  if (o.convert) rl_getc_function = ReadTypedChar;
  // The line being edited belongs on the terminal, also when the output goes elsewhere.
  FILE* editor_out = ::isatty(1) ? nullptr : std::fopen("/dev/tty", "w");
  if (editor_out != nullptr) rl_outstream = editor_out;
  using_history();
  stifle_history(1000);
  // The file prompt and the program's answers keep separate histories: a file name never comes
  // back at a LEIA, an answer never at the file prompt.
  const std::string names_history = o.history_file.empty() ? std::string() : o.history_file + "-arquivos";

  const bool screen_out = ::isatty(1) == 1;
  // What is typed ahead while the program computes shows once, when the editor takes it up.
  if (gHaveSavedTty) {
    struct termios quiet = gSavedTty;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    ::tcsetattr(0, TCSANOW, &quiet);
  }
  OutputPump pump(transcript, o.convert, o.answer_name && screen_out ? o.shown_name : std::string());
  if (o.answer_name) WriteAll(master, Literally(tty, o.open_name) + "\n");
  gTempCopy[0] = '\0';
  if (o.answer_name && o.open_name != o.shown_name && o.open_name.size() < sizeof gTempCopy)
    std::memcpy(gTempCopy, o.open_name.c_str(), o.open_name.size() + 1);
  bool name_asked = o.answer_name;
  std::string last_answer;  // the last line typed for the program, and whether it was for a logical value
  bool answered = false, last_logical = false;
  PreparedSource typed;
  bool reaped = false;
  char buf[65536];
  for (;;) {
    if (gResized != 0) {
      gResized = 0;
      if (::ioctl(1, TIOCGWINSZ, &ws) == 0) ::ioctl(master, TIOCSWINSZ, &ws);
    }
    pollfd pfd{master, POLLIN, 0};
    int ready = ::poll(&pfd, 1, 20);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        pump.Take(std::string_view(buf, static_cast<std::size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // every end of the terminal is closed: the interpreter has ended
    }
    if (!reaped) {
      if (Reap(pid, false, r)) {
        reaped = true;
        continue;  // what it wrote last is still to be read
      }
    } else {
      break;
    }
    if (!WaitsForInput(pid, true)) continue;

    // The interpreter waits for a line: edit it, with what the current line shows as prompt.
    std::string shown = pump.Partial();
    const bool file_prompt = !name_asked && shown == "Arquivo a ser aberto: ?\b";
    // The last answer was refused: a number answered with "Erro." and the prompt again, a
    // logical answer read again without a word. Say what the rule is.
    if (!last_answer.empty() || answered) {
      const std::string& since = pump.Since();
      const bool refused_number = !last_logical && (since == "Erro.\n?\b" || since == "Erro.\r\n?\b");
      const bool refused_logical = last_logical && since.empty();
      if (refused_number || refused_logical) {
        std::string advice = diag::AnswerAdvice(last_answer, refused_logical);
        if (!advice.empty()) {
          std::string text;
          for (const std::string& l : diag::Wrap("alg: " + ShowControls(advice), ExplanationWidth(), 2)) text += l + "\n";
          WriteAll(2, o.convert ? text : enc::Utf8ToCp850(text));
        }
      }
    }
    name_asked = true;
    std::string prompt;
    if (shown.size() >= 2 && shown.back() == '\b') {
      // The cursor stands on the prompt's last character: draw it, but let typing start on it.
      std::string head = shown.substr(0, shown.size() - 2);
      std::string last = shown.substr(shown.size() - 2, 1);
      prompt = enc::Cp850ToUtf8(head) + RL_PROMPT_START_IGNORE + enc::Cp850ToUtf8(last) + "\b" + RL_PROMPT_END_IGNORE;
      if (!o.convert) prompt = head + RL_PROMPT_START_IGNORE + last + "\b" + RL_PROMPT_END_IGNORE;
    } else {
      prompt = o.convert ? enc::Cp850ToUtf8(shown) : shown;
    }
    rl_inhibit_completion = file_prompt ? 0 : 1;
    rl_completion_append_character = '\0';  // a blank after the name would become part of it
    // The whole line is one name, blanks included: completion takes it all as the word.
    static char no_breaks[] = "";
    static char word_breaks[] = " \t\n\"\\'`@$><=;|&{(";
    rl_basic_word_break_characters = file_prompt ? no_breaks : word_breaks;
    const std::string& history = file_prompt ? names_history : o.history_file;
    clear_history();
    if (!history.empty()) read_history(history.c_str());
    WriteAll(editor_out != nullptr ? ::fileno(editor_out) : 1, "\r");
    gEditing = 1;
    char* line = readline(prompt.c_str());
    gEditing = 0;
    pump.ClearPartial();
    if (line == nullptr) {
      char eof = static_cast<char>(tty.c_cc[VEOF]);
      WriteAll(master, &eof, 1);
      continue;
    }
    std::string text = line;
    std::free(line);
    if (file_prompt) text = CompletedName(text);
    if (!text.empty()) {
      add_history(text.c_str());
      if (!history.empty()) write_history(history.c_str());
    }
    const std::size_t invalid = gTypedInvalid;
    gTypedInvalid = 0;
    if (file_prompt) {
      WarnUnmapped(invalid);
      r.name_typed = true;
      r.typed_name = text;
      typed = PrepareSource(text, o.reading);
      WarnSource(text, typed);
      RememberTempCopy(typed);
      WriteAll(master, Literally(tty, typed.open_name) + "\n");
    } else {
      WriteAll(master, Literally(tty, ToCp850(o.convert, text, invalid)) + "\n");
      answered = true;
      last_answer = text;
      last_logical = shown == "(S,N)?\b" || (last_logical && shown.empty());
    }
  }
  ::close(master);
  if (gHaveSavedTty) ::tcsetattr(0, TCSANOW, &gSavedTty);
  if (editor_out != nullptr) std::fclose(editor_out);
  if (!reaped) Finish(pid, r);
  gTempCopy[0] = '\0';
  return r;
}

}  // namespace alg
