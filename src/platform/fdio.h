// Reading and writing a descriptor whatever its mode: an interrupted call is made again, and
// a descriptor in non-blocking mode that is not ready is waited for, so that only a true
// error is reported. None of these allocates (the fatal stops use them).
#pragma once
#include <cstddef>
#include <sys/types.h>

// Writes all n bytes; false on a true error.
bool WriteFully(int fd, const char* p, std::size_t n);

// Reads up to n bytes: the count, 0 at the end, -1 on a true error.
ssize_t ReadSome(int fd, char* p, std::size_t n);
