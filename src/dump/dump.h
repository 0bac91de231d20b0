// The dump: the whole tree with the variables' current values, as indented text.
#pragma once
#include <string_view>

#include "model/tree.h"

// Writes the tree below root into the named file (created or emptied) and closes it.
void DumpProgram(Routine* root, std::string_view file_name);
