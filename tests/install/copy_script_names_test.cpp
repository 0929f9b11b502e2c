/*
 * Checks the name lists behind the script filters. SplitListText cuts at ';', drops empty pieces,
 * and files each piece under names, or under patterns if it holds a '*'; blanks and quotes inside
 * a piece are kept. MatchesPattern ignores case and looks at only one side of the first star: the
 * text before it must start the name, or, when the star comes first, the text after it must end
 * the name. MatchesNameList needs a whole-name match, ignoring case. MatchesNameLists accepts a
 * name that either list matches.
 */
#include "install/copy_script_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SplitCase {
    std::string text;
    TextList names;
    TextList patterns;
};

// Order within each list follows the text: "A;a;*.BAK;x*y;Save" keeps both "A" and "a" as separate
// names.
TEST(SplitListText, CutsAtSemicolonsAndSortsByStar) {
    const SplitCase cases[] = {
        {"", {}, {}},
        {";", {}, {}},
        {"Maps", {"Maps"}, {}},
        {"Maps;tmp*", {"Maps"}, {"tmp*"}},
        {";;a;;b*;", {"a"}, {"b*"}},
        {"*", {}, {"*"}},
        {"A;a;*.BAK;x*y;Save", {"A", "a", "Save"}, {"*.BAK", "x*y"}},
        {" a ; b", {" a ", " b"}, {}},
        {"\"x\";y", {"\"x\"", "y"}, {}},
        {"台北;*.地圖", {"台北"}, {"*.地圖"}},
    };
    for (const SplitCase& c : cases) {
        NameLists lists = SplitListText(c.text);
        EXPECT_EQ(lists.names, c.names) << "\"" << c.text << "\"";
        EXPECT_EQ(lists.patterns, c.patterns) << "\"" << c.text << "\"";
    }
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// "a*z" matches "abc" because only "a" before the star counts. "*.txt" rejects "x.txt.bak" because
// ".txt" must end the name.
TEST(MatchesPattern, OnlyOneSideOfTheFirstStarCounts) {
    const MatchCase cases[] = {
        {"ab*", "ABC.txt", true}, {"ab*", "ab", true},           {"ab*", "a", false},
        {"ab*", "xab", false},    {"*.TXT", "x.txt", true},      {"*.TXT", ".txt", true},
        {"*.txt", "txt", false},  {"*.txt", "x.txt.bak", false}, {"a*z", "abc", true},
        {"a*z", "bz", false},     {"a*b*", "a", true},           {"*", "anything.dat", true},
        {"*", "", true},          {"tmp*", "TMP", true},         {"tmp*", "Tmp_1", true},
        {"tmp*", "xtmp", false},  {"*.地圖", "台北.地圖", true}, {"Maps", "maps", true},
        {"Maps", "Maps2", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches)
            << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
    }
}

TEST(MatchesNameList, WholeNameIgnoringCase) {
    const TextList names = {"Maps", "Save"};
    // Each case checks only its name against the fixed list {"Maps", "Save"}. A trailing blank, a
    // longer name or an empty name all fail.
    const MatchCase cases[] = {
        {"", "maps", true},   {"", "MAPS", true},   {"", "SAVE", true}, {"", "Map", false},
        {"", "Maps ", false}, {"", "Maps2", false}, {"", "", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchesNameList(names, c.name), c.matches) << c.name;
    }
    EXPECT_FALSE(MatchesNameList({}, "Maps"));
}

TEST(MatchesAnyPattern, AnyPatternOfTheList) {
    const TextList patterns = {"tmp*", "*.bak"};
    EXPECT_TRUE(MatchesAnyPattern(patterns, "TMPdir"));
    EXPECT_TRUE(MatchesAnyPattern(patterns, "a.BAK"));
    EXPECT_FALSE(MatchesAnyPattern(patterns, "a.bak.txt"));
    EXPECT_FALSE(MatchesAnyPattern({}, "tmp"));
}

TEST(MatchesNameLists, FolderFilterOfNameAndPattern) {
    // "Maps;tmp*" splits into the name "Maps" and the pattern "tmp*". "TMP_old" passes by the
    // pattern, while "Maps2" and "mytmp" match neither.
    const NameLists filter = SplitListText("Maps;tmp*");
    for (const char* kept : {"maps", "MAPS", "Maps", "tmp", "TMP_old", "tmpfiles"}) {
        EXPECT_TRUE(MatchesNameLists(filter, kept)) << kept;
    }
    for (const char* entered : {"Maps2", "mytmp", "Save", "map", "tm"}) {
        EXPECT_FALSE(MatchesNameLists(filter, entered)) << entered;
    }
}

}  // namespace
