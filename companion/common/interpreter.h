// Finding the interpreter that `alg` runs.
#pragma once
#include <string>
#include <string_view>

namespace alg {

// The path of `program` ("algexec" or "algexec-lite"): first the one in the folder of the
// running `alg` itself, then the first executable one on PATH. Empty when there is none.
std::string FindInterpreter(std::string_view program);

// The folder that holds the running program (from /proc/self/exe), without a final slash.
std::string SelfFolder();

}  // namespace alg
