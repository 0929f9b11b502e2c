#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Letter case the way the archive rules compare names: only a to z change,
// every other byte (Chinese text included) stays as it is.
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);

// Fills a string-table template: each printf conversion ("%s", "%d",
// "%.02f" ...) takes the next value as already formatted text, "%%" is one
// percent sign. Missing values leave nothing in place of their conversion.
std::string FillTemplate(std::string_view format, std::initializer_list<std::string_view> values);

// How many UTF-16 units a UTF-8 text takes: the length the string table's
// paths are measured in.
size_t Utf16UnitCount(std::string_view utf8);

// The text without its first `units` UTF-16 units, empty when it is shorter.
std::string_view DropUtf16Units(std::string_view utf8, size_t units);

// Whether the bytes form well-formed UTF-8.
bool LooksLikeUtf8(std::string_view text);
