#pragma once

#include <string>
#include <string_view>
#include <vector>

// The script view is a multi-line edit control without word wrap: its lines
// are separated by CR LF, and a text ending in CR LF has a last, empty line.
// An empty text is one empty line.
std::vector<std::string> SplitScriptViewLines(std::string_view text);

// A script read from a file may end its lines with LF alone; the view wants
// CR LF. Existing CR LF pairs stay as they are.
std::string ToScriptViewText(std::string_view fileText);
