// Reading PROG.DMP back into a tree: code page 850 lines ending in CR LF, each record at its
// level (one blank more than the level, levels counted modulo 256), as the interpreters write it.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace dumptree {

enum class Kind { Routine, Command, Operator, Leaf };

struct Node;

struct Edge {
  std::string Label;  // how the parent holds the child: "condição", "comando 1", ...
  Node* Child;
};

struct Node {
  Kind What = Kind::Leaf;
  std::string Title;  // UTF-8: "Rotina TESTE", "Atribuição", "Soma"; a variable's name ("" for a constant)
  std::string Type;   // a variable or constant: "Real", "String", "Booleano", "Arquivo de Real", ...
  std::string Value;  // its value as the dump writes it, a text in double quotes; a reference: the target
  std::vector<Edge> Children;
};

struct Tree {
  std::deque<Node> Nodes;  // Nodes.front() is the root
  std::size_t MaxDepth = 0;
};

// Parses a whole dump. On failure returns false with `error` naming the line.
bool Parse(std::string_view bytes, Tree& tree, std::string& error);

}  // namespace dumptree
