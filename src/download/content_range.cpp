/*
 * Parses a Content-Range header value. The value is trimmed, its "bytes " unit checked in either
 * case, and the rest split at '/' into the part and the size. Number accepts only a complete run
 * of decimal digits.
 */
#include "download/content_range.h"

#include <charconv>

#include "download/ascii_case.h"

namespace {

std::optional<uint64_t> Number(std::string_view text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, value);
    // from_chars takes no sign or space, stop != end refuses trailers such as "12a", and digits
    // beyond uint64_t give an error code.
    if (text.empty() || code != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
    value = Trimmed(value);
    constexpr std::string_view kUnit = "bytes ";
    if (!StartsWithIgnoringAsciiCase(value, kUnit)) {
        return std::nullopt;
    }
    // Trimmed again, so several spaces after the unit are accepted.
    value = Trimmed(value.substr(kUnit.size()));
    const size_t slash = value.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view part = value.substr(0, slash);
    const std::string_view sizeText = value.substr(slash + 1);
    ContentRange range;
    if (sizeText != "*") {
        range.size = Number(sizeText);
        if (!range.size) {
            return std::nullopt;
        }
    }
    if (part == "*") {
        // An unsatisfied range always tells the size.
        return range.size ? std::optional(range) : std::nullopt;
    }
    const size_t dash = part.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<uint64_t> first = Number(part.substr(0, dash));
    const std::optional<uint64_t> last = Number(part.substr(dash + 1));
    // The last byte must lie inside a known size: "bytes 0-99/100" passes, "bytes 0-100/100"
    // fails; with a size of "*" any ordered pair passes.
    if (!first || !last || *last < *first || (range.size && *last >= *range.size)) {
        return std::nullopt;
    }
    range.satisfied = true;
    range.first = *first;
    range.last = *last;
    return range;
}
