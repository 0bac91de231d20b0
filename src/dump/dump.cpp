// STUB
#include "dump/dump.h"
void DumpProgram(Routine*, std::string_view) {}
