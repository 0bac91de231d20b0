// Dump bytes in: the reader of `alg arvore`. The same bytes read whole and in small pieces
// give the same nodes in the same order and the same outcome; every depth is at most one more
// than the one before; every text shown on a terminal holds no control byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/visible.h"
#include "teach/dumptree.h"

namespace {

struct Trace {
  std::string nodes;
  std::size_t last_depth = 0;
  std::size_t count = 0;
  bool Visit(const dumptree::Record& r, std::string_view edge, std::size_t depth) {
    if (count > 0 && depth > last_depth + 1) __builtin_trap();
    if (count == 0 && depth != 0) __builtin_trap();
    last_depth = depth;
    ++count;
    std::string shown = ShowControls(std::string(edge) + ": " + r.Title + " " + r.Type + " " + r.Value);
    for (char c : shown)
      if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127) __builtin_trap();
    nodes += std::to_string(depth) + "|" + std::string(edge) + "|" + r.Title + "|" + r.Type + "|" + r.Value + "\n";
    return count < 20000;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Trace whole, pieces;
  std::string error_whole, error_pieces;
  auto a = dumptree::Read(bytes, [&](const dumptree::Record& r, std::string_view e, std::size_t d) {
    return whole.Visit(r, e, d);
  }, error_whole);
  // Pieces of 1 to 7 bytes, so that a CR and its LF often arrive apart.
  std::size_t at = 0, turn = 0;
  dumptree::Pull pull = [&](char* buffer, std::size_t room) -> long {
    std::size_t n = std::min({room, bytes.size() - at, 1 + turn++ % 7});
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
  auto b = dumptree::Read(pull, [&](const dumptree::Record& r, std::string_view e, std::size_t d) {
    return pieces.Visit(r, e, d);
  }, error_pieces);
  if (a != b || error_whole != error_pieces || whole.nodes != pieces.nodes) __builtin_trap();
  if (a == dumptree::Outcome::ReadError) __builtin_trap();
  if ((a == dumptree::Outcome::NotADump) == error_whole.empty()) __builtin_trap();
  // The picture's tree holds the first nodes read, its root first.
  dumptree::Tree tree;
  std::string error_tree;
  dumptree::Read(bytes, dumptree::TreeBuilder(tree, 50), error_tree);
  if (tree.Nodes.size() > 50 || tree.Nodes.size() > whole.count) __builtin_trap();
  return 0;
}
