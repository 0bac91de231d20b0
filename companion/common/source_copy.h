// Preparing a source file for the interpreters, which read code page 850: a UTF-8 source is
// converted into a temporary copy that the interpreter opens instead.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace alg {

enum class SourceReading {
  Auto,   // valid UTF-8 holding non-ASCII bytes is converted, anything else is used as it is
  Cp850,  // the file is code page 850 already: used as it is
  Utf8,   // the file is UTF-8: always converted (bytes that are not UTF-8 become "?")
};

// A prepared source. The temporary copy is removed when the object goes away.
class PreparedSource {
 public:
  PreparedSource() = default;
  PreparedSource(const PreparedSource&) = delete;
  PreparedSource& operator=(const PreparedSource&) = delete;
  PreparedSource(PreparedSource&& other) noexcept;
  PreparedSource& operator=(PreparedSource&& other) noexcept;
  ~PreparedSource();

  std::string open_name;                    // the name to give the interpreter
  bool converted = false;                  // open_name is a temporary code page 850 copy
  bool dropped_bom = false;                 // the copy lost a leading byte-order mark
  std::vector<std::size_t> unmapped_lines;  // 1-based line of each character the code page lacks
  std::string problem;                     // why no copy could be made (the original is used)

 private:
  friend PreparedSource PrepareSource(const std::string&, SourceReading);
  std::string tempDir_;
  void Remove();
};

// Reads `name` and decides; a file that cannot be read is handed over unchanged, so that the
// interpreter reports it in its own words. The copy keeps the file's own base name.
PreparedSource PrepareSource(const std::string& name, SourceReading reading);

// The folder for temporary files: $TMPDIR, else /tmp.
std::string TemporaryFolder();
// Removes the copy folders in `folder` that a process of this user made and left when it was
// killed outright (the process no longer exists). PrepareSource calls it before each copy.
void RemoveStaleCopies(const std::string& folder);

// The whole content of a plain file; false when it cannot be read or is not a plain file
// (a FIFO is not opened for reading, so its data stays for the interpreter).
bool ReadWholeFile(const std::string& name, std::string& content);

// The source's text in UTF-8, read as `reading` says, for quoting its lines in an explanation;
// empty when there is no name or the file cannot be read.
std::string SourceTextUtf8(const std::string& name, SourceReading reading);

}  // namespace alg
