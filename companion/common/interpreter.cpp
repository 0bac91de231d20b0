/*
 * Finds the interpreter's path by looking first beside the running program and then along PATH,
 * accepting only regular files that may be executed.
 */
#include "common/interpreter.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace alg {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // The regular-file test matters because a directory can also pass X_OK, where it means
  // permission to search.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string SelfFolder() {
  char buf[PATH_MAX];
  // readlink writes no NUL, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FindInterpreter(std::string_view program) {
  std::string self = SelfFolder();
  if (!self.empty()) {
    std::string beside = self + "/" + std::string(program);
    if (IsExecutableFile(beside)) return beside;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty PATH entry means the current folder, so "/bin::/opt" tries "/bin", "." and "/opt".
    std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(program);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace alg
