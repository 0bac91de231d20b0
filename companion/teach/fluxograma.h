// The flowchart of a program as Graphviz source: every command is a node named `c<id>` (its id
// on the event channel), with its kind as the node's class, so that a step can find its shape.
#pragma once
#include <string>

#include "teach/recording.h"

namespace flux {

std::string DotSource(const rec::Program& p);

}  // namespace flux
