#include "common/source_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/encoding.h"

namespace alg {

bool ReadWholeFile(const std::string& name, std::string& content) {
  // Only a plain file is opened: a writer of a FIFO meets its one reader at the first open,
  // so even an open that reads nothing would take the program away from the interpreter.
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Without waiting, should it have become something else since.
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  content.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

PreparedSource::PreparedSource(PreparedSource&& other) noexcept { *this = std::move(other); }

PreparedSource& PreparedSource::operator=(PreparedSource&& other) noexcept {
  if (this != &other) {
    Remove();
    open_name = std::move(other.open_name);
    converted = other.converted;
    dropped_bom = other.dropped_bom;
    unmapped_lines = std::move(other.unmapped_lines);
    problem = std::move(other.problem);
    tempDir_ = std::move(other.tempDir_);
    other.tempDir_.clear();
  }
  return *this;
}

PreparedSource::~PreparedSource() { Remove(); }

void PreparedSource::Remove() {
  if (tempDir_.empty()) return;
  if (converted) ::unlink(open_name.c_str());
  ::rmdir(tempDir_.c_str());
  tempDir_.clear();
}

namespace {

// Copy folders are named "alg-PID-XXXXXX" after the process that made them.
constexpr std::string_view kCopyPrefix = "alg-";

// The process that made a copy folder of this name, or 0 when the name is not one.
pid_t CopyOwner(std::string_view entry) {
  if (entry.substr(0, kCopyPrefix.size()) != kCopyPrefix) return 0;
  entry.remove_prefix(kCopyPrefix.size());
  std::size_t dash = entry.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || entry.size() - dash - 1 != 6) return 0;
  long pid = 0;
  for (char c : entry.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return static_cast<pid_t>(pid);
}

}  // namespace

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

void RemoveStaleCopies(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  while (struct dirent* e = ::readdir(d)) {
    pid_t owner = CopyOwner(e->d_name);
    if (owner <= 0 || owner == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to tell
    int inner = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    DIR* copy = ::fdopendir(inner);
    if (copy == nullptr) {
      ::close(inner);
      continue;
    }
    // The folder holds the one copy, a plain file: nothing deeper is removed.
    while (struct dirent* f = ::readdir(copy)) {
      if (std::strcmp(f->d_name, ".") != 0 && std::strcmp(f->d_name, "..") != 0) ::unlinkat(inner, f->d_name, 0);
    }
    ::closedir(copy);
    ::unlinkat(::dirfd(d), e->d_name, AT_REMOVEDIR);
  }
  ::closedir(d);
}

PreparedSource PrepareSource(const std::string& name, SourceReading reading) {
  PreparedSource p;
  p.open_name = name;
  if (reading == SourceReading::Cp850 || name.empty()) return p;
  std::string text;
  if (!ReadWholeFile(name, text)) return p;
  if (reading == SourceReading::Auto && (!enc::HasNonAscii(text) || !enc::IsValidUtf8(text))) return p;

  std::string_view body = text;
  if (body.starts_with("\xEF\xBB\xBF")) {
    body.remove_prefix(3);
    p.dropped_bom = true;
  }
  std::string cp850 = enc::Utf8ToCp850(body, &p.unmapped_lines);

  const std::string folder = TemporaryFolder();
  RemoveStaleCopies(folder);
  std::string dir_template = folder + "/" + std::string(kCopyPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> dir_buf(dir_template.begin(), dir_template.end());
  dir_buf.push_back('\0');
  if (::mkdtemp(dir_buf.data()) == nullptr) {
    p.problem = std::strerror(errno);
    p.dropped_bom = false;
    p.unmapped_lines.clear();
    return p;
  }
  std::string dir = dir_buf.data();
  std::size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string copy = dir + "/" + base;
  if (copy.size() > 255) {  // the interpreters keep 255 characters of a name
    ::rmdir(dir.c_str());
    p.problem = "o nome da cópia temporária passaria de 255 caracteres";
    p.dropped_bom = false;
    p.unmapped_lines.clear();
    return p;
  }
  int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  std::size_t done = 0;
  while (ok && done < cp850.size()) {
    ssize_t n = ::write(fd, cp850.data() + done, cp850.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    p.problem = std::strerror(errno);
    ::unlink(copy.c_str());
    ::rmdir(dir.c_str());
    p.dropped_bom = false;
    p.unmapped_lines.clear();
    return p;
  }
  p.tempDir_ = dir;
  p.open_name = copy;
  p.converted = true;
  return p;
}

std::string SourceTextUtf8(const std::string& name, SourceReading reading) {
  std::string text;
  if (name.empty() || !ReadWholeFile(name, text)) return {};
  if (reading == SourceReading::Utf8) return text;
  if (reading == SourceReading::Auto && enc::IsValidUtf8(text)) return text;
  return enc::Cp850ToUtf8(text);
}

}  // namespace alg
