#pragma once

#include <cstdio>
#include <optional>

// --help and --version of quorva-wizard: they print and end the program
// before any window (or display) is needed.
// The exit code when one of them was given (and printed to `out`); nullopt
// when the wizard is to start.
std::optional<int> HandleInfoOptions(int argc, const char* const* argv, std::FILE* out);
