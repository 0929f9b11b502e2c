/*
 * Text helpers for reading service replies by plain search rather than a parser. FindElementText
 * takes the content of the first element with a tag, SplitSkippingEmpty cuts text into its
 * non-empty pieces, and ReadLeadingNumber reads a leading integer as atoi does, with clamping.
 */
#include "service/reply_text.h"

#include <climits>
#include <cstdint>

std::optional<std::string> FindElementText(std::string_view text, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    // Both tags are searched from the start independently, so the first closing tag may lie before
    // the first opening one; the check below returns nothing then.
    const size_t openAt = text.find(open);
    const size_t closeAt = text.find(close);
    if (openAt == std::string_view::npos || closeAt == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t contentStart = openAt + open.size();
    if (closeAt < contentStart) {
        return std::nullopt;
    }
    return std::string(text.substr(contentStart, closeAt - contentStart));
}

std::vector<std::string> SplitSkippingEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Using <= lets the piece after the last separator be read; a trailing separator moves start
    // to size + 1 and ends the loop. "a,,b," gives "a" and "b", and an empty text gives no pieces.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

int ReadLeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 keeps the 64-bit sum from overflowing on long digit runs, yet
        // lets a negative value reach INT_MIN exactly: "99999999999" gives INT_MAX and
        // "-99999999999" gives INT_MIN.
        if (value > static_cast<int64_t>(INT_MAX) + 1) {
            value = static_cast<int64_t>(INT_MAX) + 1;
        }
        ++i;
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}
