// Running an interpreter with limits, files, CSV/HTML text and widths for the teachers' tools.
#include "teach/teach_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>


extern char** environ;

namespace teach {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return !out.fail();
}

namespace {

std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

// The start time of a process (field 22 of /proc/PID/stat), "" when it does not exist: with the
// process number it names one process, even after the number is taken again.
std::string StartTime(long pid) {
  auto stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return {};
  std::size_t close = stat->rfind(')');
  if (close == std::string::npos) return {};
  std::size_t at = close + 2;  // past ") "; the state is field 3
  for (int field = 3; field < 22 && at < stat->size(); ++field) {
    at = stat->find(' ', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  std::size_t stop = stat->find(' ', at);
  return stat->substr(at, stop == std::string::npos ? std::string::npos : stop - at);
}

constexpr const char* kOwnerNote = ".dono";

// Removes the folders `prefix`XXXXXX of this user whose owner has ended (a checker killed
// outright). A folder without its whole note is left alone for an hour: it may be being made.
void RemoveStaleFolders(const std::string& base, const char* prefix) {
  DIR* d = opendir(base.c_str());
  if (d == nullptr) return;
  std::string p = prefix;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() != p.size() + 6 || name.compare(0, p.size(), p) != 0) continue;
    std::string path = base + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    auto note = ReadWholeFile(path + "/" + kOwnerNote);
    bool stale;
    // A note is whole when its line end is there: one still being written (another checker
    // that has just made its folder) counts as no note yet.
    if (note && !note->empty() && note->back() == '\n') {
      long pid = std::atol(note->c_str());
      std::size_t space = note->find(' ');
      std::string started = space == std::string::npos ? std::string() : note->substr(space + 1);
      while (!started.empty() && started.back() == '\n') started.pop_back();
      stale = pid <= 0 || StartTime(pid) != started;
    } else {
      stale = std::time(nullptr) - st.st_mtime > 3600;
    }
    if (stale) RemoveTree(path);
  }
  closedir(d);
}

}  // namespace

std::string MakeTempFolder(const char* prefix) {
  std::string base = TempBase();
  RemoveStaleFolders(base, prefix);
  std::string pattern = base + "/" + prefix + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return {};
  std::string dir(buf.data());
  long self = static_cast<long>(getpid());
  if (!WriteWholeFile(dir + "/" + kOwnerNote, std::to_string(self) + " " + StartTime(self) + "\n")) {
    RemoveTree(dir);
    return {};
  }
  return dir;
}

bool ReplaceFile(const std::string& path, std::string_view data, std::string& why) {
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = dir + "/." + name + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) {
    why = std::string("não foi possível criar um arquivo em ") + dir + ": " + std::strerror(errno);
    return false;
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  std::string temp(buf.data());
  bool ok = true;
  for (std::size_t done = 0; ok && done < data.size();) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::string("não foi possível escrever ") + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (ok && fsync(fd) != 0 && errno != EINVAL) {
    why = std::string("não foi possível escrever ") + path + ": " + std::strerror(errno);
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    why = std::string("não foi possível escrever ") + path + ": " + std::strerror(errno);
    ok = false;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    why = std::string("não foi possível gravar ") + path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// However busy the machine, a run ends within this many times its backstop.
constexpr double kWallCeiling = 10;

// The interpreter's standard output: a pseudo-terminal in raw mode (no line-end translation, no
// echo, no signal characters), or a pipe. Both ends close on exec.
bool OpenOutput(int& reader, int& writer) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master >= 0) {
    char name[128];
    if (grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, name, sizeof name) == 0) {
      int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios t;
      if (slave >= 0 && tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        if (tcsetattr(slave, TCSANOW, &t) == 0) {
          reader = master, writer = slave;
          return true;
        }
      }
      if (slave >= 0) close(slave);
    }
    close(master);
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  reader = fds[0], writer = fds[1];
  return true;
}

std::string ErrorText(int e) {
  char buf[256];
  return strerror_r(e, buf, sizeof buf);
}

// The descriptors of one run, as this process holds them.
struct RunChannels {
  int OutRead = -1, OutWrite = -1;  // the interpreter's standard output
  int In = -1;                      // its standard input: the case's input file
  int Null = -1;                    // its standard error
  int Report[2] = {-1, -1};         // the child writes errno here when exec fails
  int Events = -1;                  // the event channel, -1 when the caller opened its own
};

// The interpreter's environment: a caller that opened a channel of its own (ALGEXEC_EVENTOS
// set) keeps it and passes the environment on unchanged; else the channel is descriptor 3.
std::vector<std::string> ChildEnvironment(bool own_channel, int events) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (!own_channel || (std::strncmp(*e, "ALGEXEC_EVENTOS=", 16) != 0 && std::strncmp(*e, "ALGEXEC_PASSOS=", 15) != 0))
      env_text.emplace_back(*e);
  if (events >= 0) env_text.emplace_back("ALGEXEC_EVENTOS=3");
  return env_text;
}

// The resource limits of the interpreter's process.
struct ChildLimits {
  rlimit Cpu, NoCore, File;
};

// The CPU limit stops a run that this process could not stop in time (the soft limit sends
// SIGXCPU, the hard one SIGKILL); the file size limit caps the dump; no core files.
ChildLimits LimitsOfChild(const RunLimits& limits) {
  const auto cpu_cap = static_cast<rlim_t>(std::ceil(limits.Seconds)) + 1;
  ChildLimits l{{cpu_cap, cpu_cap + 1}, {0, 0}, {}};
  getrlimit(RLIMIT_FSIZE, &l.File);
  if (limits.FileBytes != 0 && (l.File.rlim_cur == RLIM_INFINITY || l.File.rlim_cur > limits.FileBytes))
    l.File.rlim_cur = static_cast<rlim_t>(limits.FileBytes);
  return l;
}

// The child's side of the fork: only async-signal-safe calls (other threads may hold locks).
[[noreturn]] void ExecChild(const std::string& program, const std::string& folder, const RunChannels& ch,
                            char** argv, char** envp, const ChildLimits& l, pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the checker ended before the line above
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setrlimit(RLIMIT_CPU, &l.Cpu);
  setrlimit(RLIMIT_CORE, &l.NoCore);
  setrlimit(RLIMIT_FSIZE, &l.File);
  int e = 0;
  if (dup2(ch.In, 0) < 0 || dup2(ch.OutWrite, 1) < 0 || dup2(ch.Null, 2) < 0 || chdir(folder.c_str()) != 0) e = errno;
  if (e == 0 && ch.Events >= 0 && (ch.Events == 3 ? fcntl(3, F_SETFD, 0) : dup2(ch.Events, 3)) < 0) e = errno;
  if (e == 0) {
    execve(program.c_str(), argv, envp);
    e = errno;
  }
  ssize_t ignored = write(ch.Report[1], &e, sizeof e);
  (void)ignored;
  _exit(127);
}

// Waits for the child's exec report and closes it; the errno of a failed exec, none when the
// interpreter runs.
std::optional<int> ExecFailure(int report) {
  int exec_errno = 0;
  ssize_t got_errno;
  while ((got_errno = read(report, &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  close(report);
  if (got_errno == static_cast<ssize_t>(sizeof exec_errno)) return exec_errno;
  return std::nullopt;
}

// The CPU time of a running child and the time it waited to run, as the system tells them.
class ChildClock {
 public:
  explicit ChildClock(pid_t pid)
      : sched_path_("/proc/" + std::to_string(pid) + "/schedstat"),
        have_clock_(clock_getcpuclockid(pid, &cpu_clock_) == 0) {}

  double Queued() const {
    char text[96];
    int fd = open(sched_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0.0;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0.0;
    text[n] = '\0';
    unsigned long long run_ns = 0, wait_ns = 0;
    if (std::sscanf(text, "%llu %llu", &run_ns, &wait_ns) != 2) return 0.0;
    return static_cast<double>(wait_ns) / 1e9;
  }

  double CpuUsed() const {
    timespec ts{};
    if (!have_clock_ || clock_gettime(cpu_clock_, &ts) != 0) return 0.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }

 private:
  std::string sched_path_;
  clockid_t cpu_clock_{};
  bool have_clock_;
};

// Keeps what one read gave; false when the output limit is passed.
bool KeepOutput(const char* buf, ssize_t got, const RunLimits& limits, RunResult& r) {
  std::size_t room = limits.OutputBytes - r.Output.size();
  if (static_cast<std::size_t>(got) > room) {
    r.Output.append(buf, room);
    r.OutputExceeded = true;
    return false;
  }
  r.Output.append(buf, static_cast<std::size_t>(got));
  return true;
}

// Reads the output until the interpreter closes it (true) or a limit or the caller's stop
// request ends the run (false; `stopped` for the request, r's flags for a limit).
bool ReadWhileRunning(int out_r, pid_t pid, const RunLimits& limits, RunResult& r, bool& stopped) {
  using Clock = std::chrono::steady_clock;
  const double wall = limits.WallSeconds > 0 ? limits.WallSeconds : WallBackstop(limits.Seconds);
  const auto started = Clock::now();
  // A run that works but waits for a busy machine is not stopped by the clock: the time it
  // spent waiting to run is left out (when the system tells it), up to a ceiling far above.
  const ChildClock child_clock(pid);
  char buf[65536];
  for (;;) {
    if (limits.Stop != nullptr && limits.Stop->load() != 0) {
      stopped = true;
      return false;
    }
    const double cpu_left = limits.Seconds - child_clock.CpuUsed();
    if (cpu_left <= 0) {
      r.TimedOut = true;
      return false;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    const double idle = elapsed - (limits.Seconds - cpu_left) - child_clock.Queued();
    auto wall_left = static_cast<long long>(std::min(wall - idle, kWallCeiling * wall - elapsed) * 1000);
    if (wall_left <= 0) {
      r.WallTimedOut = true;
      return false;
    }
    // The CPU time left is at least as much wall time: the clock is read again no sooner.
    long long wait_ms = std::min<long long>({200, wall_left + 1, static_cast<long long>(cpu_left * 1000) + 1});
    pollfd p{out_r, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(wait_ms));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    ssize_t got = read(out_r, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return true;  // the interpreter closed its output (EIO on a pseudo-terminal): it has ended
    if (!KeepOutput(buf, got, limits, r)) return false;
  }
}

// Keeps what is already waiting in the output, without waiting for more.
void ReadWhatIsLeft(int out_r, const RunLimits& limits, RunResult& r) {
  char buf[65536];
  for (;;) {
    pollfd p{out_r, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    ssize_t got = read(out_r, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !KeepOutput(buf, got, limits, r)) break;
  }
}

// Waits for the ended interpreter and gives the run its one verdict and exit status or signal.
void ReapAndJudge(pid_t pid, const RunLimits& limits, bool stopped, RunResult& r) {
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  r.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // One verdict, in a fixed order: the output limit, then the CPU time (also of a run that
  // ended just past it, or that the CPU limit itself stopped), then the wall clock.
  if (r.OutputExceeded) {
    r.TimedOut = r.WallTimedOut = false;
  } else if (r.TimedOut || r.CpuSeconds > limits.Seconds ||
             (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
    r.TimedOut = true, r.WallTimedOut = false, stopped = true;
  }
  if (WIFEXITED(status) && !r.TimedOut) r.ExitStatus = WEXITSTATUS(status);
  else if (WIFSIGNALED(status) && !stopped) r.Signal = WTERMSIG(status);
}

// Reads the whole event channel into r and closes it.
void ReadEvents(int events, RunResult& r) {
  char buf[65536];
  for (off_t at = 0;;) {
    const ssize_t got = pread(events, buf, sizeof buf, at);
    if (got <= 0) break;
    r.Events.append(buf, static_cast<std::size_t>(got));
    at += got;
  }
  close(events);
}

// Opens the descriptors of a run; false (r.Fault set, nothing left open) when one fails.
bool OpenChannels(const std::string& input_path, RunChannels& ch, RunResult& r) {
  if (!OpenOutput(ch.OutRead, ch.OutWrite)) {
    r.Fault = "não foi possível criar a saída do interpretador: " + ErrorText(errno);
    return false;
  }
  ch.In = open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
  ch.Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (ch.In < 0 || ch.Null < 0 || pipe2(ch.Report, O_CLOEXEC) != 0) {
    r.Fault = "não foi possível preparar a execução: " + ErrorText(errno);
    for (int fd : {ch.In, ch.Null, ch.OutRead, ch.OutWrite})
      if (fd >= 0) close(fd);
    return false;
  }
  return true;
}

// Starts the interpreter in the folder; false (r.Fault set, nothing left open) when it could
// not be created or could not run.
bool StartChild(const std::string& program, const std::string& folder, const RunLimits& limits,
                RunChannels& ch, pid_t& pid, RunResult& r) {
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // The event channel: a memory file the interpreter finds as descriptor 3, named in its
  // environment (built here: after fork nothing may allocate).
  const bool own_channel = std::getenv("ALGEXEC_EVENTOS") == nullptr;
  ch.Events = own_channel ? memfd_create("alg-eventos", MFD_CLOEXEC) : -1;
  std::vector<std::string> env_text = ChildEnvironment(own_channel, ch.Events);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const ChildLimits child_limits = LimitsOfChild(limits);
  const pid_t parent = getpid();
  pid = fork();
  if (pid == 0) ExecChild(program, folder, ch, argv, envp.data(), child_limits, parent);
  int fork_errno = errno;
  close(ch.In);
  close(ch.Null);
  close(ch.OutWrite);
  close(ch.Report[1]);
  if (pid < 0) {
    if (ch.Events >= 0) close(ch.Events);
    close(ch.OutRead);
    close(ch.Report[0]);
    r.Fault = "não foi possível criar um processo para o interpretador: " + ErrorText(fork_errno);
    return false;
  }
  setpgid(pid, pid);  // also here: the group must exist before any kill below
  if (const std::optional<int> exec_errno = ExecFailure(ch.Report[0])) {
    close(ch.OutRead);
    if (ch.Events >= 0) close(ch.Events);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    r.Fault = "não foi possível iniciar o interpretador " + program + ": " + ErrorText(*exec_errno);
    return false;
  }
  return true;
}

}  // namespace

RunResult RunInFolder(const std::string& program, const std::string& folder,
                      const std::string& input_path, const RunLimits& limits) {
  RunResult r;
  RunChannels ch;
  if (!OpenChannels(input_path, ch, r)) return r;
  pid_t pid = -1;
  if (!StartChild(program, folder, limits, ch, pid, r)) return r;
  r.Started = true;
  bool stopped = false;
  const bool ended = ReadWhileRunning(ch.OutRead, pid, limits, r, stopped);
  if (r.TimedOut || r.WallTimedOut || r.OutputExceeded || stopped) {
    kill(-pid, SIGKILL);
    stopped = true;
  }
  // What it wrote before it was stopped counts too: the verdict is decided by what it did, not
  // by how soon this process read it.
  if (!ended && !r.OutputExceeded) ReadWhatIsLeft(ch.OutRead, limits, r);
  close(ch.OutRead);
  ReapAndJudge(pid, limits, stopped, r);
  if (ch.Events >= 0) ReadEvents(ch.Events, r);
  return r;
}

double WallBackstop(double cpu_seconds) { return 10 * cpu_seconds + 2; }

// Runs `dot` on the source; 0 done, 3 dot is missing, 1 dot failed (its message on stderr).
int RunDot(const std::string& source, const std::string& format, const std::string& output) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  std::string t = "-T" + format, o = "-o" + output;
  char* argv[] = {const_cast<char*>("dot"), t.data(), o.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "dot", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return rc == ENOENT ? 3 : 1;
  }
  // dot reads everything before it writes, so one writer is enough.
  signal(SIGPIPE, SIG_IGN);
  std::size_t at = 0;
  while (at < source.size()) {
    ssize_t n = write(fds[1], source.data() + at, source.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string Clip(std::string_view utf8, std::size_t width) {
  if (DisplayWidth(utf8) <= width) return std::string(utf8);
  std::string out;
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    bool lead = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    if (lead && ++n > width - 1) break;
    out += utf8[i];
  }
  return out + "…";
}

std::string PadRight(std::string_view utf8, std::size_t width) {
  std::string out(utf8);
  for (std::size_t n = DisplayWidth(utf8); n < width; ++n) out += ' ';
  return out;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::vector<std::string> CsvRecord(std::string_view text, std::size_t& pos) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  while (pos < text.size()) {
    char c = text[pos++];
    if (quoted) {
      if (c == '"') {
        if (pos < text.size() && text[pos] == '"') {
          fields.back() += '"';
          ++pos;
        } else {
          quoted = false;
        }
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool ReadThroughInterpreter(const std::string& interpreter, const std::string& code, const char* prefix,
                            std::string& text, std::string& problem) {
  std::string folder = MakeTempFolder(prefix);
  if (folder.empty()) {
    problem = "não foi possível criar uma pasta temporária";
    return false;
  }
  bool ok = WriteWholeFile(folder + "/programa.alg", code) &&
            WriteWholeFile(folder + "/entrada", "programa.alg\n");
  int fd = ok ? ::open((folder + "/canal").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600) : -1;
  if (fd < 0) {
    RemoveTree(folder);
    problem = "não foi possível preparar a pasta temporária";
    return false;
  }
  ::setenv("ALGEXEC_EVENTOS", std::to_string(fd).c_str(), 1);
  ::setenv("ALGEXEC_PASSOS", "1", 1);  // step mode: the channel lists the program's commands
  std::atomic<int> stop{0}, done{0};
  std::thread watch([&] {
    std::string seen;
    char buf[4096];
    off_t at = 0;
    while (done.load() == 0) {
      ssize_t n = ::pread(fd, buf, sizeof buf, at);
      if (n > 0) {
        seen.append(buf, static_cast<std::size_t>(n));
        at += n;
        std::size_t program = seen.find("\"evento\":\"programa\"");
        if (program != std::string::npos && seen.find('\n', program) != std::string::npos) {
          stop.store(1);
          return;
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  });
  RunLimits limits;
  limits.Seconds = 10.0;
  limits.Stop = &stop;
  RunResult run = RunInFolder(interpreter, folder, folder + "/entrada", limits);
  done.store(1);
  watch.join();
  ::unsetenv("ALGEXEC_EVENTOS");
  ::unsetenv("ALGEXEC_PASSOS");
  text.clear();
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  ::close(fd);
  RemoveTree(folder);
  if (!run.Started) {
    problem = "não consegui rodar " + interpreter;
    return false;
  }
  return true;
}

}  // namespace teach
