// Files: a buffered byte stream for reading (the source, or standard input, which the
// console shares) and a buffered text file for writing (the dump).
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

class InputStream {
 public:
  explicit InputStream(int fd) : fd_(fd) {}
  // The next byte (0..255), or -1 at the end. A read error ends the run (100).
  int Get() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  int Peek() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  int fd() const { return fd_; }
  void Close();

 private:
  bool Fill();
  int fd_;
  bool eof_ = false;
  std::size_t pos_ = 0, end_ = 0;
  char buf_[1 << 16];
};

// The process's standard input, shared by the console and a source read from it.
InputStream& StdinStream();
// Makes the console read from another stream (fuzz targets and tests).
void SetStdinStream(InputStream* stream);

// Opens a source file by name; the empty name gives standard input. A name that cannot be
// opened ends the run with the report of its error number: 2 not found, 3 path not found,
// 4 too many open files, 5 access denied (also for a directory).
InputStream* OpenSourceFile(std::string_view name);
// Closes and frees a source opened by OpenSourceFile and clears the pointer; standard input
// is never closed. Closing twice does nothing.
void CloseSourceFile(InputStream*& file);

// Maps an errno value of a failed open or create to the report's error number.
int OpenErrorNumber(int err, std::string_view name);

class OutputFile {
 public:
  // Creates or truncates the file; a failure ends the run with its error number.
  explicit OutputFile(std::string_view name);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void Write(std::string_view text) {
    if (text.size() > sizeof buf_ - len_) {
      Spill(text);
    } else if (!text.empty()) {
      std::memcpy(buf_ + len_, text.data(), text.size());
      len_ += text.size();
    }
  }
  void Put(char c) {
    if (len_ == sizeof buf_) Flush();
    buf_[len_++] = c;
  }
  // Writes the rest and closes; a failure ends the run with the write fault report (101).
  void Close();

 private:
  void Spill(std::string_view text);
  void Flush();
  int fd_ = -1;
  std::size_t len_ = 0;
  char buf_[1 << 16];
};
