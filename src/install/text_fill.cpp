/*
 * Fills "%s" markers by plain search and append, and fills a path format with a root only after
 * checking it holds exactly one marker.
 */
#include "install/text_fill.h"

namespace {
constexpr std::string_view kMarker = "%s";
}

std::string FillTexts(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string filled;
    auto value = values.begin();
    size_t start = 0;
    // Values beyond the last marker are dropped: the loop ends at the first search that finds
    // none, and the rest of the format is appended unchanged.
    while (value != values.end()) {
        const size_t marker = format.find(kMarker, start);
        if (marker == std::string_view::npos) {
            break;
        }
        filled.append(format.substr(start, marker - start));
        filled.append(*value);
        ++value;
        start = marker + kMarker.size();
    }
    filled.append(format.substr(start));
    return filled;
}

std::optional<std::string> FillPathFormat(std::string_view format, std::string_view root) {
    const size_t marker = format.find(kMarker);
    // A second marker after the first is refused too, so "%sSave\%s" gives nullopt.
    if (marker == std::string_view::npos ||
        format.find(kMarker, marker + kMarker.size()) != std::string_view::npos) {
        return std::nullopt;
    }
    return FillTexts(format, {root});
}
