#pragma once

#include <cstdint>
#include <string>

// The part of a body that a request's Range header asks for. Only a single
// range of bytes is served as a part; several ranges, another unit or a
// malformed header are answered with the whole body, as HTTP allows.
struct RangeAsk {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    uint64_t first = 0;  // the part's first and last byte, when Kind::Part
    uint64_t last = 0;
};

// Resolves `header` (the Range header's value, empty when absent) against a
// body of `size` bytes. A range starting at or past the end is unsatisfiable.
RangeAsk ResolveRange(const std::string& header, uint64_t size);
