// Scanner throughput: about 10 MB of generated source (identifiers, reserved words, numbers,
// strings with escapes, operators, comments, blank lines) scanned to the end with NextToken.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "lexer/keywords.h"
#include "lexer/scanner.h"

namespace {

// Shared by every function that builds the text. The fixed start makes each launch generate the
// same source, so figures can be compared; it must not be zero, since xor-shifts would keep it at
// zero forever.
std::uint64_t rng_state = 0x9E3779B97F4A7C15ull;
// Gives a number from 0 to n - 1, so n must be at least 1. One extra or missing call changes all
// the text generated after it.
std::uint32_t Next(std::uint32_t n) {
  rng_state ^= rng_state << 13;
  rng_state ^= rng_state >> 7;
  rng_state ^= rng_state << 17;
  return static_cast<std::uint32_t>(rng_state % n);
}

void AddIdentifier(std::string& s) {
  static const char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  static const char kRest[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
  // sizeof also counts the closing zero byte, hence the - 1.
  s += kFirst[Next(sizeof kFirst - 1)];
  for (std::uint32_t n = Next(11); n > 0; --n) s += kRest[Next(sizeof kRest - 1)];
}

void AddNumber(std::string& s) {
  s += std::to_string(Next(100000));
  if (Next(3) == 0) {
    s += '.';
    s += std::to_string(Next(1000));
  }
}

void AddString(std::string& s) {
  // The doubled quote in the third piece keeps the string literal open, and the escapes are a
  // backslash followed by plain characters, for the scanner to meet as typed. The 8 below is the
  // number of pieces.
  static const char* kPieces[] = {"texto", " ", "a\"\"b", "\\n", "\\x41", "\\\\", "valor: ", "\xa0\x87"};
  s += '"';
  for (std::uint32_t n = 1 + Next(5); n > 0; --n) s += kPieces[Next(8)];
  s += '"';
}

void AddOperator(std::string& s) {
  static const char* kOps[] = {"<-", "+", "-", "*", "/", "**", "=", "<>", "<=", ">=", "<",
                               ">", "(", ")", "[", "]", ",", ":", ";", "..", ".", "->", "^"};
  s += kOps[Next(sizeof kOps / sizeof kOps[0])];
}

std::string Generate(std::size_t bytes) {
  std::string s;
  s.reserve(bytes + 256);
  while (s.size() < bytes) {
    std::uint32_t kind = Next(20);
    if (kind == 0) {
      s += "\n";  // a blank line
      continue;
    }
    if (kind == 1) {
      s += Next(2) ? "{ um comentario de linha inteira }\n" : "(* outro comentario *)\n";
      continue;
    }
    std::size_t start = s.size();
    s.append(Next(3) * 2, ' ');
    // The limit is drawn again on each pass: below 60 bytes the line always goes on, at 119 or
    // more it always stops.
    while (s.size() - start < 60 + Next(60)) {
      switch (Next(8)) {
        case 0:
        case 1:
          AddIdentifier(s);
          break;
        case 2:
          s += kFullKeywords.Entries[Next(static_cast<std::uint32_t>(kFullKeywords.Count))].Word;
          break;
        case 3:
          AddNumber(s);
          break;
        case 4:
          AddString(s);
          break;
        default:
          AddOperator(s);
          break;
      }
      // The separator keeps neighbours apart: "<" followed directly by "-" would read as "<-".
      s += Next(4) == 0 ? "\t" : " ";
    }
    if (Next(10) == 0) s += "{ nota }";
    s += Next(8) == 0 ? "\r\n" : "\n";
  }
  return s;
}

}  // namespace

int main() {
  // 10 << 20 is 10,485,760 bytes, which the report, dividing by 1e6, shows as 10.5 MB.
  const std::string text = Generate(10u << 20);
  char path[64];
  std::snprintf(path, sizeof path, "/tmp/scanner-bench-%d.alg", static_cast<int>(::getpid()));
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) return 1;
  std::fclose(f);

  // The same table Generate drew its reserved words from.
  Keywords = &kFullKeywords;
  double best = 1e300;
  long tokens = 0, bad = 0;
  for (int run = 0; run < 5; ++run) {
    SourceFile = OpenSourceFile(path);  // closed and freed by the scanner at the end
    ResetScanner();
    // Cleared on each run, so the report shows the counts of one pass, not the sum of five.
    tokens = bad = 0;
    // The clock starts after the file is opened and the scanner reset, which leaves both out of
    // the figure.
    auto t0 = std::chrono::steady_clock::now();
    for (Token t = NextToken(); t != END_OF_INPUT; t = NextToken()) {
      ++tokens;
      bad += t == BAD_CHAR;
    }
    auto t1 = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(t1 - t0).count();
    if (s < best) best = s;
  }
  std::remove(path);
  double mb = static_cast<double>(text.size()) / 1e6;
  std::printf("scanner: %.1f MB, %ld lines, %ld tokens (%ld BAD_CHAR), best of 5: %.1f ms\n", mb,
              static_cast<long>(LineNumber), tokens, bad, best * 1e3);
  std::printf("throughput: %.1f MB/s, %.1f Mtokens/s\n", mb / best, static_cast<double>(tokens) / best / 1e6);
  return 0;
}
