#!/bin/sh
# Runs one test with standard input from /dev/null: no test ever reads the terminal that ctest
# was started from. Usage: no_terminal.sh PROGRAM [ARGUMENT...]
exec "$@" < /dev/null
