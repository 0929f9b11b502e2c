#pragma once

#include <string>

// printf-style formatting into a std::string, for the texts of the string
// table that carry "%s" and "%d".
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
