// Similarity between the programs of a class (`alg corrige --semelhanca`): each program is read
// by the interpreter's own scanner, its names, numbers and texts made alike and its line breaks,
// comments and declaration sections dropped, and the normalised token stream is fingerprinted
// by winnowing (the least hash of every window of kWindow hashes of kGram consecutive tokens).
// Two programs are as similar as the share of all their distinct fingerprints that both have,
// so renaming, reindenting, new comments and a few commands added do not hide a copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace teach {

// Tokens per hashed k-gram and hashes per window: a run of kGram + kWindow - 1 tokens shared
// by two programs always gives them a fingerprint in common. Chosen, with the threshold, on
// generated classes (bench/similarity_bench.cpp, bench/README.md).
inline constexpr std::size_t kGram = 6;
inline constexpr std::size_t kWindow = 3;
// Pairs at or above this share are reported: above 99% of the pairs of independent solutions.
inline constexpr double kSimilarityThreshold = 0.80;
// The shortest shared run of tokens the report shows as a passage in common.
inline constexpr std::size_t kBlockTokens = 12;

// One token after normalisation: its class (the token code, with every name, every number and
// every text folded into one code each) and the source line it stands on.
struct NormToken {
  int Code = 0;
  std::uint32_t Line = 0;
};

// The normalised tokens of a source in code page 850, read with the reserved words of the
// full dialect or of the reduced one.
std::vector<NormToken> NormalisedTokens(std::string_view cp850, bool lite);

// The fingerprints kept by winnowing: each is the hash of the k-gram that starts at Position.
struct Fingerprint {
  std::uint64_t Hash = 0;
  std::size_t Position = 0;
};
std::vector<Fingerprint> Winnow(const std::vector<NormToken>& tokens, std::size_t gram = kGram,
                                std::size_t window = kWindow);

// The share (0..1) of the distinct fingerprint hashes of either that both have (the size of
// the intersection over that of the union); 0 when either is empty. Hashes of `base` (the
// teacher's model, empty for none) count in neither.
double Similarity(const std::vector<Fingerprint>& a, const std::vector<Fingerprint>& b,
                  const std::vector<Fingerprint>& base = {});

// A run of normalised tokens that two programs share, as the lines that hold it in each.
struct SharedBlock {
  std::uint32_t FirstA = 0, LastA = 0, FirstB = 0, LastB = 0;
  std::size_t Tokens = 0;
};
// The longest shared runs of at least `gram` tokens, each token in at most one run, in the
// order they stand in `a`.
std::vector<SharedBlock> SharedBlocks(const std::vector<NormToken>& a, const std::vector<NormToken>& b,
                                      std::size_t gram = kBlockTokens);

// A program of the class: its label (as given), its text in code page 850 (as the interpreter
// reads it) and whether it could be read.
struct ClassProgram {
  std::string Label;
  std::string Text;
  bool Readable = false;
};

struct SimilarityResult {
  std::string Html;        // the report
  std::size_t Above = 0;   // pairs at or above the threshold
};

// Compares every pair of `programs`; `base` is the text of the teacher's model (empty for none).
SimilarityResult CompareClass(const std::vector<ClassProgram>& programs, bool lite, std::string_view base = {},
                              double threshold = kSimilarityThreshold);

// `alg corrige --semelhanca REPORT`: reads `files` as the interpreter reads them (and `model`,
// the teacher's solution, when not empty), writes the report to `report` and returns 0 when no
// pair reaches the threshold, 1 when some pair does, 3 when the report could not be written
// (its cause on standard error).
int WriteSimilarityReport(const std::string& report, const std::vector<std::string>& files, bool lite,
                          const std::string& model);

}  // namespace teach
