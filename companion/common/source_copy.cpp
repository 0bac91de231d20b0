#include "common/source_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/encoding.h"

namespace alg {

bool ReadWholeFile(const std::string& name, std::string& content) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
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

  const char* tmp = std::getenv("TMPDIR");
  std::string dir_template = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/alg-XXXXXX";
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
