// Buffered file access over POSIX descriptors, with the error numbers of the run-time report.
#include "platform/files.h"

#include <cerrno>
#include <atomic>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fatal.h"
#include "platform/fdio.h"

bool InputStream::Fill() {
  if (!text_.empty()) {
    const std::size_t n = text_.size() < sizeof buf_ ? text_.size() : sizeof buf_;
    std::memcpy(buf_, text_.data(), n);
    text_.remove_prefix(n);
    pos_ = 0;
    end_ = n;
    return true;
  }
  if (eof_ || fd_ < 0) return false;
  ssize_t r = ReadSome(fd_, buf_, sizeof buf_);
  if (r < 0) FatalRuntime(reReadFault);
  if (r == 0) {
    // A terminal may go on after an end of input; a file or pipe stays ended.
    if (!::isatty(fd_)) eof_ = true;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(r);
  return true;
}

void InputStream::Close() {
  if (fd_ > 0) ::close(fd_);
  fd_ = -1;
  text_ = {};
  pos_ = end_ = 0;
}

namespace {
InputStream* stdin_stream = nullptr;
}

InputStream& StdinStream() {
  if (stdin_stream == nullptr) stdin_stream = new InputStream(0);
  return *stdin_stream;
}

void SetStdinStream(InputStream* stream) { stdin_stream = stream; }

int OpenErrorNumber(int err, std::string_view name) {
  switch (err) {
    case ENOENT: {
      // Not found when the folder that should hold it exists, else the path is missing.
      std::string path(name);
      std::size_t slash = path.find_last_of('/');
      if (slash == std::string::npos) return reFileNotFound;
      std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
      struct stat st;
      if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return reFileNotFound;
      return rePathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return rePathNotFound;
    case EMFILE:
    case ENFILE:
      return reTooManyOpenFiles;
    case EIO:
      return reReadFault;
    default:  // EACCES, EPERM, EISDIR, EROFS, ...
      return reAccessDenied;
  }
}

InputStream* OpenSourceFile(std::string_view name) {
  if (name.empty()) return &StdinStream();
  if (name.find('\0') != std::string_view::npos) FatalRuntime(reFileNotFound);
  std::string path(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FatalRuntime(OpenErrorNumber(errno, name));
  struct stat st;
  if (::fstat(fd, &st) != 0) FatalRuntime(reReadFault);
  if (S_ISDIR(st.st_mode)) FatalRuntime(reAccessDenied);
  return new InputStream(fd);
}

void CloseSourceFile(InputStream*& file) {
  if (file != nullptr && file != stdin_stream) {
    file->Close();
    delete file;
  }
  file = nullptr;
}

// ---- The dump file ----------------------------------------------------------------------

namespace {

// The temporary file's path, for the signal handler, which may neither allocate nor lock.
char TempPath[4096];
volatile std::sig_atomic_t TempLive = 0;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction EarlierActions[3];
bool HandlersSet = false;

void RemoveAndResignal(int sig) {
  if (TempLive != 0) ::unlink(TempPath);
  TempLive = 0;
  // The disposition is back to the default (SA_RESETHAND): once this handler returns, the
  // signal raised again ends the process as it would have without us.
  ::raise(sig);
}

void SetEndHandlers() {
  for (int i = 0; i < 3; ++i) {
    struct sigaction now;
    if (::sigaction(kEndSignals[i], nullptr, &now) != 0) continue;
    EarlierActions[i] = now;
    if (now.sa_handler == SIG_IGN) continue;  // an ignored signal stays ignored
    struct sigaction act = {};
    act.sa_handler = RemoveAndResignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;
    ::sigaction(kEndSignals[i], &act, nullptr);
  }
  HandlersSet = true;
}

void RestoreEndHandlers() {
  if (!HandlersSet) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kEndSignals[i], &EarlierActions[i], nullptr);
  HandlersSet = false;
}

// The error number of a failed create: a missing folder on the way (also behind a dangling
// link) is a missing path.
int CreateErrorNumber(int err, std::string_view name) {
  return err == ENOENT ? rePathNotFound : OpenErrorNumber(err, name);
}

// True when `text` is `prefix` followed by a process number, a dot and an attempt number;
// sets `pid`.
bool IsPartialName(std::string_view text, std::string_view prefix, long& pid) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  std::size_t dot = text.find('.');
  auto digits = [](std::string_view d) {
    if (d.empty() || d.size() > 18) return false;
    for (char c : d)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (dot == std::string_view::npos || !digits(text.substr(0, dot)) || !digits(text.substr(dot + 1))) return false;
  pid = std::strtol(std::string(text.substr(0, dot)).c_str(), nullptr, 10);
  return pid > 0;
}

// Removes the temporary files of dumps that a process of this user began beside `name` and
// never finished because it was killed outright: files named as OpenTemporary names them,
// owned by this user, whose process no longer exists.
void RemoveStalePartials(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
  std::string prefix = "." + (slash == std::string::npos ? name : name.substr(slash + 1)) + ".";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const long self = static_cast<long>(::getpid());
  while (struct dirent* e = ::readdir(d)) {
    long pid = 0;
    if (!IsPartialName(e->d_name, prefix, pid) || pid == self) continue;
    if (pid != static_cast<long>(static_cast<pid_t>(pid))) continue;
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to tell
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace

void OutputFile::RemovePartial() {
  if (TempLive != 0) ::unlink(TempPath);
  TempLive = 0;
}

OutputFile::OutputFile(std::string_view name) : name_(name) {
  if (name.find('\0') != std::string_view::npos) FatalRuntime(reFileNotFound);
  RemoveStalePartials(name_);
  struct stat st;
  if (::lstat(name_.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
      // Who may write it is asked of the file itself, without changing it.
      int probe = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (probe < 0) FatalRuntime(CreateErrorNumber(errno, name));
      ::close(probe);
      if (OpenTemporary(name_, &st)) return;
    }
  } else if (errno == ENOENT) {
    if (OpenTemporary(name_, nullptr)) return;
  }
  OpenInPlace();
}

// A FIFO, a device or a socket (also behind a link) is no place for a dump: writing to it
// could block for ever or reach a terminal. It is refused as a write fault, without opening
// it for long and without waiting for a reader.
void OutputFile::OpenInPlace() {
  struct stat st;
  auto special = [](const struct stat& s) { return !S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode); };
  if (::stat(name_.c_str(), &st) == 0 && special(st)) FatalRuntime(reWriteFault);
  fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) FatalRuntime(errno == ENXIO ? reWriteFault : CreateErrorNumber(errno, name_));
  if (::fstat(fd_, &st) != 0 || special(st)) {
    ::close(fd_);
    fd_ = -1;
    FatalRuntime(reWriteFault);
  }
  if (::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd_);
    fd_ = -1;
    FatalRuntime(reWriteFault);
  }
}

bool OutputFile::OpenTemporary(const std::string& name, const struct stat* earlier) {
  std::size_t slash = name.find_last_of('/');
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (name.size() + 40 > sizeof TempPath) return false;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string path = name.substr(0, base) + "." + name.substr(base) + "." +
                       std::to_string(::getpid()) + "." + std::to_string(attempt);
    std::memcpy(TempPath, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is whole before it is live
    if (!HandlersSet) SetEndHandlers();
    TempLive = 1;  // before the create, so that a signal right after it finds the name
    fd_ = ::open(TempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    TempLive = 0;
    if (errno != EEXIST) break;
  }
  if (fd_ < 0) {
    RestoreEndHandlers();
    return false;
  }
  temporary_ = true;
  if (earlier != nullptr) {
    // The replacement stands in for the earlier file: its owner where we may set it (a
    // change of owner is accepted where we may not), then its permission bits.
    if (earlier->st_uid != ::geteuid() || earlier->st_gid != ::getegid()) {
      int kept = ::fchown(fd_, earlier->st_uid, earlier->st_gid);
      (void)kept;
    }
    if (::fchmod(fd_, earlier->st_mode & 07777) != 0) {
      Discard();
      return false;
    }
  }
  return true;
}

// Closes and removes the temporary file, if any; the earlier file is not touched.
void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_) {
    ::unlink(TempPath);
    TempLive = 0;
    temporary_ = false;
    RestoreEndHandlers();
  }
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Fail(int number) {
  Discard();
  FatalRuntime(number);
}

void OutputFile::WriteOrFail(const char* p, std::size_t n) {
  if (!WriteFully(fd_, p, n)) Fail(reWriteFault);
}

void OutputFile::Flush() {
  WriteOrFail(buf_, len_);
  len_ = 0;
}

void OutputFile::Spill(std::string_view text) {
  Flush();
  if (text.size() >= sizeof buf_) {
    WriteOrFail(text.data(), text.size());
  } else {
    std::memcpy(buf_, text.data(), text.size());
    len_ = text.size();
  }
}

// Where the finished temporary file cannot take the earlier file's place (a sticky folder,
// say), its content is copied over the earlier file.
bool OutputFile::CopyInPlace() {
  int in = ::open(TempPath, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = out >= 0;
  while (ok) {
    ssize_t r = ReadSome(in, buf_, sizeof buf_);
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    ok = WriteFully(out, buf_, static_cast<std::size_t>(r));
  }
  if (out >= 0 && ::close(out) != 0) ok = false;
  ::close(in);
  return ok;
}

void OutputFile::Close() {
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(reWriteFault);
  if (!temporary_) return;
  if (::rename(TempPath, name_.c_str()) == 0) {
    TempLive = 0;
    temporary_ = false;
    RestoreEndHandlers();
    return;
  }
  if (!CopyInPlace()) Fail(reWriteFault);
  Discard();
}
