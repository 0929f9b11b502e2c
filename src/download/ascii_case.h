#pragma once

#include <string>
#include <string_view>

// Case rules of HTTP tokens and of the download folder's names: ASCII letters
// only, whatever the locale.

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = LowerAscii(c);
    }
    return lowered;
}

// True when `text` starts with `lowerPrefix` (given in lower case) in
// letters of either case.
inline bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() &&
           LowerAscii(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}
