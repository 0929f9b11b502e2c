#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The Content-Range header of a partial answer: "bytes FIRST-LAST/SIZE" for
// the part sent, or "bytes */SIZE" when the range asked for lies past the
// end. SIZE may be "*" (unknown).
struct ContentRange {
    bool satisfied = false;  // false for "bytes */SIZE"
    uint64_t first = 0;
    uint64_t last = 0;
    std::optional<uint64_t> size;
};

// The header's value read; empty for anything malformed.
std::optional<ContentRange> ParseContentRange(std::string_view value);
