// The corpus of beginner mistakes: each case of casos.tsv runs through the interpreter with the
// event channel on, and the diagnosis of its first error (or the warning before the run) must
// name the line of the real cause and hold the words a good explanation holds.
//
//   diag_corpus CASES_DIR ALGEXEC ALGEXEC_LITE
//
// casos.tsv: a header, then one case per line: arquivo (under fontes/), linha (of the real
// cause), palavras (separated by |, all of which the explanation must hold, letter case aside),
// entrada (the typed lines, \n between them; may be empty), dialeto (full or lite).
// It prints the figures: right line, cause named, wrong hints (a cause claimed at another line
// or without the words). It fails below 90% right lines, below 85% causes named, or with any
// wrong hint. With DIAG_CORPUS_SHOW set it prints every explanation.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "diag/diag.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Runs the interpreter on `source` (UTF-8) in a scratch folder; returns the channel's text.
std::string RunWithChannel(const std::string& program, const std::string& source, const std::string& typed) {
  char dir_template[] = "/tmp/diag_corpus.XXXXXX";
  char* dir = ::mkdtemp(dir_template);
  if (dir == nullptr) return {};
  const fs::path d(dir);
  {
    std::ofstream(d / "prog.alg", std::ios::binary) << enc::Utf8ToCp850(source);
    std::ofstream(d / "input", std::ios::binary) << "prog.alg\n" << enc::Utf8ToCp850(typed);
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir) != 0) ::_exit(127);
    int in = ::open("input", O_RDONLY);
    int out = ::open("/dev/null", O_WRONLY);
    int ev = ::open("events", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || ev < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(ev, 3);
    ::setenv("ALGEXEC_EVENTOS", "3", 1);
    ::alarm(20);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int st = 0;
  if (pid > 0) ::waitpid(pid, &st, 0);
  std::string events = ReadFile(d / "events");
  std::error_code ec;
  fs::remove_all(d, ec);
  return events;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "uso: diag_corpus PASTA_DOS_CASOS ALGEXEC ALGEXEC_LITE\n";
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<std::string> rows = Split(ReadFile(root / "casos.tsv"), '\n');
  int total = 0, right_line = 0, named = 0, wrong = 0, not_found = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    std::vector<std::string> cells = Split(rows[i], '\t');
    if (cells.size() < 3) {
      std::cerr << "casos.tsv, linha " << i + 1 << ": faltam colunas\n";
      return 2;
    }
    cells.resize(5);
    const std::string& name = cells[0];
    const long line = std::strtol(cells[1].c_str(), nullptr, 10);
    std::vector<std::string> words = Split(cells[2], '|');
    std::string typed;
    for (std::size_t k = 0; k < cells[3].size(); ++k) {
      if (cells[3][k] == '\\' && k + 1 < cells[3].size() && cells[3][k + 1] == 'n') {
        typed += '\n';
        ++k;
      } else {
        typed += cells[3][k];
      }
    }
    if (!typed.empty() && typed.back() != '\n') typed += '\n';
    const bool lite = cells[4] == "lite";
    const std::string source = ReadFile(root / "fontes" / name);
    if (source.empty()) {
      std::cerr << name << ": a fonte não existe ou está vazia\n";
      return 2;
    }
    ++total;
    std::vector<diag::Diagnosis> warnings = diag::Warnings(source);
    diag::Diagnosis d;
    if (!warnings.empty()) {
      d = warnings.front();
    } else {
      std::string channel = RunWithChannel(fs::absolute(lite ? argv[3] : argv[2]).string(), source, typed);
      diag::Event e = diag::FirstError(channel);
      if (e.evento.empty()) {
        std::cout << "FALHA " << name << ": o interpretador não relatou erro nenhum\n";
        ++wrong;
        continue;
      }
      d = diag::Diagnose(source, lite ? diag::Dialect::Lite : diag::Dialect::Full, e);
    }
    std::string text;
    for (const std::string& l : diag::Render(d, 100)) text += l + "\n";
    const std::string low = Lower(text);
    bool has_words = true;
    std::string missing;
    for (const std::string& w : words) {
      if (w.empty()) continue;
      if (low.find(Lower(w)) == std::string::npos) {
        has_words = false;
        missing += " \"" + w + "\"";
      }
    }
    const bool line_ok = d.found && d.line == line;
    if (line_ok) ++right_line;
    if (d.found && has_words) ++named;
    if (std::getenv("DIAG_CORPUS_SHOW") != nullptr) std::cout << "== " << name << "\n" << text;
    if (!d.found) {
      ++not_found;
      std::cout << "SEM CAUSA " << name << " (linha " << line << ")\n" << text;
    } else if (!line_ok || !has_words) {
      ++wrong;
      std::cout << "DICA ERRADA " << name << ": esperada a linha " << line;
      if (!has_words) std::cout << " e as palavras" << missing;
      std::cout << "\n" << text;
    }
  }
  if (total == 0) {
    std::cerr << "nenhum caso em " << (root / "casos.tsv") << "\n";
    return 2;
  }
  const double pl = 100.0 * right_line / total, pn = 100.0 * named / total;
  std::printf("casos: %d; linha certa: %d (%.1f%%); causa nomeada: %d (%.1f%%); sem causa: %d; dicas erradas: %d\n",
              total, right_line, pl, named, pn, not_found, wrong);
  return pl >= 90.0 && pn >= 85.0 && wrong == 0 ? 0 : 1;
}
