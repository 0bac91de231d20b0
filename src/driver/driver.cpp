// STUB
#include "driver/dialect.h"
int RunDriver(const Dialect&) { return 0; }
