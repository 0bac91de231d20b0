// Reading PROG.DMP back as a tree: code page 850 lines ending in CR LF, each record at its
// level (one blank more than the level, levels counted modulo 256), as the interpreters write it.
// The reader takes the dump in pieces and hands each node over as soon as it is read, so that
// its memory does not grow with the dump.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dumptree {

enum class Kind { Routine, Command, Operator, Leaf };

// What a node holds of its own.
struct Record {
  Kind What = Kind::Leaf;
  std::string Title;  // UTF-8: "Rotina TESTE", "Atribuição", "Soma"; a variable's name ("" for a constant)
  std::string Type;   // a variable or constant: "Real", "String", "Booleano", "Arquivo de Real", ...
  std::string Value;  // its value as the dump writes it, a text in double quotes; a reference: the target
};

// Called once per node, parent before children, children in order: the node, how its parent
// holds it ("condição", "comando 1", ...; "" for the root) and its depth (0 for the root).
// Returning false stops the reading.
using Visitor = std::function<bool(const Record& node, std::string_view edge, std::size_t depth)>;

// Fills `buffer` with up to `size` bytes of the dump; 0 at its end, -1 on a read error.
using Pull = std::function<long(char* buffer, std::size_t size)>;

enum class Outcome { Read, Stopped, NotADump, ReadError };

// Reads a dump from `pull`. NotADump sets `error`, naming the line.
Outcome Read(const Pull& pull, const Visitor& visit, std::string& error);
// The same over bytes in memory.
Outcome Read(std::string_view bytes, const Visitor& visit, std::string& error);

// A tree kept whole, for a picture: at most `max_nodes` nodes.
struct Node : Record {
  struct Edge {
    std::string Label;
    Node* Child;
  };
  std::vector<Edge> Children;
};

struct Tree {
  std::deque<Node> Nodes;  // Nodes.front() is the root
  bool Cut = false;        // the dump holds more than the nodes allowed: reading stopped there
};

// The visitor that builds `tree`, stopping once it would exceed `max_nodes` (tree.Cut).
Visitor TreeBuilder(Tree& tree, std::size_t max_nodes);

}  // namespace dumptree
