// Reading a typed number with each kind of extended arithmetic: the software type and the
// hardware long double (which is the x87 format only on some machines). The programs read
// through ParseNumber (interp.h), which uses the kind that matches the x87 results here;
// the tests compare the two.
#pragma once
#include <string_view>

bool ParseNumberExt80(std::string_view line, double& value);
bool ParseNumberLongDouble(std::string_view line, double& value);
