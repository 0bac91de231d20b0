// algexec-lite: the reduced dialect, without the while loop and the counted loop.
#include "driver/dialect.h"

int main() { return RunDriver(kLiteDialect); }
