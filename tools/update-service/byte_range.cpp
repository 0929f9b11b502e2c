/*
 * Turns a Range header value into a RangeAsk for a body of a given size. It checks the "bytes="
 * unit without regard to case, refuses lists, parses each end with Number and clamps the last byte
 * to the body. Anything it cannot read falls back to the whole body; a start at or past the end,
 * or a suffix of zero bytes or on an empty body, is unsatisfiable.
 */
#include "byte_range.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

namespace {

std::optional<uint64_t> Number(std::string_view text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, value);
    // A sign, spaces, trailing characters or a value too big for uint64_t all fail here.
    if (text.empty() || code != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

bool StartsWithBytesUnit(std::string_view text) {
    constexpr std::string_view kUnit = "bytes=";
    if (text.size() < kUnit.size()) {
        return false;
    }
    for (size_t i = 0; i < kUnit.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != kUnit[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

RangeAsk ResolveRange(const std::string& header, uint64_t size) {
    RangeAsk whole;
    std::string_view spec = header;
    if (!StartsWithBytesUnit(spec)) {
        return whole;
    }
    // Six is the length of "bytes=", already matched above.
    spec.remove_prefix(6);
    const size_t dash = spec.find('-');
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) {
        return whole;
    }
    const std::string_view firstText = spec.substr(0, dash);
    const std::string_view lastText = spec.substr(dash + 1);
    RangeAsk unsatisfiable{RangeAsk::Kind::Unsatisfiable};
    if (firstText.empty()) {
        // "-n": the last n bytes.
        const std::optional<uint64_t> count = Number(lastText);
        if (!count) {
            return whole;
        }
        if (*count == 0 || size == 0) {
            return unsatisfiable;
        }
        // Example: size 100, "-30" gives 70..99; "-500" is capped to the whole body, 0..99.
        return {RangeAsk::Kind::Part, size - std::min(*count, size), size - 1};
    }
    const std::optional<uint64_t> first = Number(firstText);
    const std::optional<uint64_t> last =
        lastText.empty() ? std::optional<uint64_t>(UINT64_MAX) : Number(lastText);
    if (!first || !last || *last < *first) {
        return whole;
    }
    if (*first >= size) {
        return unsatisfiable;
    }
    // Example: "bytes=10-999" on a body of 100 bytes gives 10..99.
    return {RangeAsk::Kind::Part, *first, std::min(*last, size - 1)};
}
