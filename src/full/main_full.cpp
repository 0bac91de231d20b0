// algexec: the full language.
#include "driver/dialect.h"

int main() { return RunDriver(kFullDialect); }
