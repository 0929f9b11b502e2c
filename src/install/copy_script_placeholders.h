#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/wizard_state.h"

// Longest expanded script line, in UTF-16 characters.
inline constexpr size_t kMaxExpandedLineLength = 1024;

// Replaces every "{NAME}" of the line whose braced text equals an entry of
// `names` (braces included, ASCII case ignored) by the value at the same
// index; other braced text, and a name without a value, stay as they are. A
// '{' drops a capture still open; a capture open at the line's end is
// dropped. Nullopt when the expanded line is longer than
// kMaxExpandedLineLength: a line cut short could name another folder.
std::optional<std::string> ExpandPlaceholderText(std::string_view line, const TextList& names,
                                                 const TextList& values);

// The length of a UTF-8 text in UTF-16 characters.
size_t Utf16Length(std::string_view text);
