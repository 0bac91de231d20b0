// Helpers shared by the unit tests.
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/cp850.h"

// UTF-8 text (as the tests are written) to the cp850 bytes that the system emits.
inline std::string ToCp850(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
      out += static_cast<char>(cp850::kLatin1[cp - 0xA0]);
    }
  }
  return out;
}

// Every "\n" becomes CR LF, as in the dump file.
inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string TempPath(const std::string& stem) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "/tmp/algtest-%d-%s", static_cast<int>(::getpid()), stem.c_str());
  return buf;
}
