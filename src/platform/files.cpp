// Buffered file access over POSIX descriptors, with the error numbers of the run-time report.
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fatal.h"

bool InputStream::Fill() {
  if (eof_ || fd_ < 0) return false;
  for (;;) {
    ssize_t r = ::read(fd_, buf_, sizeof buf_);
    if (r > 0) {
      pos_ = 0;
      end_ = static_cast<std::size_t>(r);
      return true;
    }
    if (r == 0) {
      // A terminal may go on after an end of input; a file or pipe stays ended.
      if (!::isatty(fd_)) eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    FatalRuntime(reReadFault);
  }
}

void InputStream::Close() {
  if (fd_ > 0) ::close(fd_);
  fd_ = -1;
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

OutputFile::OutputFile(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) FatalRuntime(reFileNotFound);
  std::string path(name);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) FatalRuntime(OpenErrorNumber(errno, name));
}

static void WriteAllOrFail(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      FatalRuntime(reWriteFault);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void OutputFile::Flush() {
  WriteAllOrFail(fd_, buf_, len_);
  len_ = 0;
}

void OutputFile::Spill(std::string_view text) {
  Flush();
  if (text.size() >= sizeof buf_) {
    WriteAllOrFail(fd_, text.data(), text.size());
  } else {
    std::memcpy(buf_, text.data(), text.size());
    len_ = text.size();
  }
}

void OutputFile::Close() {
  Flush();
  if (::close(fd_) != 0) FatalRuntime(reWriteFault);
  fd_ = -1;
}
