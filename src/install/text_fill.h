#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Texts are filled by replacing their "%s" markers, never by printf: a path
// format may come from an update descriptor, and a path may hold '%'.

// Replaces the "%s" markers of the format, left to right, by the values; the
// values themselves are never searched. Markers without a value stay as they are.
std::string FillTexts(std::string_view format, std::initializer_list<std::string_view> values);

// A user-data path format ("%sSave\QVAPOI17.dat") filled with a root. Nullopt
// for a format that does not hold exactly one "%s": it would not name a file
// below the root.
std::optional<std::string> FillPathFormat(std::string_view format, std::string_view root);
