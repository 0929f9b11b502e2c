#pragma once

#include <string_view>

#include "app/wizard_state.h"

// The name lists of a copy script: folder and file filters and the quoted
// include list of an ACopy or Remove line, e.g. "Maps;tmp*;*.bak".

struct NameLists {
    TextList names;     // pieces without '*', compared whole
    TextList patterns;  // pieces with a '*'
};

// Cuts a list text at every ';', skipping empty pieces; a piece with a '*'
// is a pattern, any other a name. Pieces keep their letter case and order.
NameLists SplitListText(std::string_view text);

// True when the name equals an entry, ignoring ASCII case.
bool MatchesNameList(const TextList& names, std::string_view name);

// Only the text on one side of the first '*' counts: "ab*" tests the start
// of the name, "*.txt" its end, "a*z" only its start "a"; "*" matches every
// name. A pattern without '*' matches only the equal name. Case is ignored.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// True when any of the patterns matches the name.
bool MatchesAnyPattern(const TextList& patterns, std::string_view name);

// True when the name matches a name or a pattern of the lists.
bool MatchesNameLists(const NameLists& lists, std::string_view name);
