#pragma once

#include <charconv>
#include <string>
#include <system_error>

// A whole decimal number that is all of `text` (no sign, blank or unit
// around it), as the service's options and query values are written.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, value);
    return code == std::errc() && stop == end && !text.empty();
}
