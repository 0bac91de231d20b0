// Files: a buffered byte stream for reading (the source, or standard input, which the
// console shares) and a buffered text file for writing (the dump).
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>

class InputStream {
 public:
  explicit InputStream(int fd) : fd_(fd) {}
  // A stream over a text in memory, which must outlive the stream.
  explicit InputStream(std::string_view text) : fd_(-1), text_(text) {}
  // The next byte (0..255), or -1 at the end. A read error ends the run (100).
  int Get() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  int Peek() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  // The bytes buffered and not yet read, after filling the buffer when it is empty; empty
  // at the end. Skip(n) reads n of them.
  std::string_view Buffered() {
    if (pos_ == end_ && !Fill()) return {};
    return {buf_ + pos_, end_ - pos_};
  }
  void Skip(std::size_t n) { pos_ += n; }
  int fd() const { return fd_; }
  void Close();

 private:
  bool Fill();
  int fd_;
  std::string_view text_;  // what a stream over memory has not handed to the buffer yet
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

// The dump file. It is written to a temporary file beside it, which takes its place only once
// it is whole, so that a failure or a kill leaves the earlier file as it was:
// - a file that exists but cannot be opened for writing gives its report and is not touched;
// - a symbolic link, a file with other hard links, or anything that is not a plain file is
//   written in place, through the link; so is a file whose folder takes no new file;
// - a FIFO, a device or a socket, also behind a link, is refused with the write fault (101)
//   at once, never waited on;
// - temporary files of earlier dumps beside it whose process (of the same user) no longer
//   exists, left by a kill that no handler sees, are removed first;
// - the replacement keeps the earlier file's permission bits; a new file gets 0666 less the
//   umask.
// A failure ends the run with its error number (101 for a write), after removing the
// temporary file. SIGINT, SIGTERM and SIGHUP while it is open remove it, then end the process
// by the same signal; the file size limit is a write fault (SIGXFSZ is ignored).
class OutputFile {
 public:
  // Removes the temporary file of a dump under way, if any; for the fatal stops (it neither
  // allocates nor locks).
  static void RemovePartial();

  explicit OutputFile(std::string_view name);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Without Close (a stop raised as an exception), the temporary file is removed.
  ~OutputFile();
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
  // Writes the rest, closes, and puts the file in its place; a failure ends the run with the
  // write fault report (101).
  void Close();

 private:
  bool OpenTemporary(const std::string& name, const struct stat* earlier);
  void OpenInPlace();
  void Spill(std::string_view text);
  void Flush();
  void WriteOrFail(const char* p, std::size_t n);
  [[noreturn]] void Fail(int number);
  void Discard();
  bool CopyInPlace();
  int fd_ = -1;
  bool temporary_ = false;
  std::string name_;
  std::size_t len_ = 0;
  char buf_[1 << 16];
};
