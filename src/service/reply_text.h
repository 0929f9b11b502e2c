#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Helpers for the service's replies, which are read by plain text search.

// The text between the end of the first `<name>` and the first `</name>`;
// nothing when either tag is missing or the closing one comes first.
std::optional<std::string> FindElementText(std::string_view text, std::string_view name);

// Splits at `separator`, skipping empty pieces.
std::vector<std::string> SplitSkippingEmpty(std::string_view text, char separator);

// The number at the start of a text like atoi: leading blanks and a sign are
// allowed, no digits give 0, and values beyond 32 bits are clamped.
int ReadLeadingNumber(std::string_view text);
