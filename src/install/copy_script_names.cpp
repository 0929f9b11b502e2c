/*
 * Splits ';'-separated list texts into whole names and '*' patterns and tests a file or folder
 * name against them, ignoring ASCII case. SplitListText produces the NameLists that the match
 * functions read.
 */
#include "install/copy_script_names.h"

#include "platform/paths.h"

NameLists SplitListText(std::string_view text) {
    NameLists lists;
    size_t start = 0;
    // The '<=' lets the piece after the last ';' be read. start then becomes size + 1 and the loop
    // ends. Example: "Maps;tmp*;;*.bak" gives the name Maps and the patterns tmp* and *.bak, and
    // the empty piece is skipped.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            TextList& target =
                piece.find('*') != std::string_view::npos ? lists.patterns : lists.names;
            target.emplace_back(piece);
        }
        start = end + 1;
    }
    return lists;
}

bool MatchesNameList(const TextList& names, std::string_view name) {
    for (const std::string& entry : names) {
        if (platform::EqualsIgnoreCase(entry, name)) {
            return true;
        }
    }
    return false;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    size_t star = pattern.find('*');
    if (star == std::string_view::npos) {
        return platform::EqualsIgnoreCase(pattern, name);
    }
    // A star after the start makes a prefix test. Example: "tmp*" matches "TMPfile" because the
    // first three characters compare equal.
    if (star > 0) {
        return name.size() >= star &&
               platform::EqualsIgnoreCase(name.substr(0, star), pattern.substr(0, star));
    }
    // A leading star makes a suffix test on the rest of the pattern. For "*" that rest is empty,
    // so every name matches.
    std::string_view suffix = pattern.substr(1);
    return name.size() >= suffix.size() &&
           platform::EqualsIgnoreCase(name.substr(name.size() - suffix.size()), suffix);
}

bool MatchesAnyPattern(const TextList& patterns, std::string_view name) {
    for (const std::string& pattern : patterns) {
        if (MatchesPattern(pattern, name)) {
            return true;
        }
    }
    return false;
}

bool MatchesNameLists(const NameLists& lists, std::string_view name) {
    return MatchesNameList(lists.names, name) || MatchesAnyPattern(lists.patterns, name);
}
