/*
 * Tests ParseDescriptor, which reads "MUP:Key=value" lines from WizardState::ScriptText into state
 * fields. Each case fills a state with values unlike the defaults, parses a script, and compares
 * every target field at once against a baseline in which only the two comma lists are emptied,
 * plus the case's own changes, so any stray write fails. The table pins number reading, list
 * splitting on ',', '|' and '/', root placeholders, MapDate, and the rule that only CRLF ends a
 * line. Two direct tests cover the one-line entry and the number reader's end position.
 */
#include "app/descriptor.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/named_case.h"

namespace {

// Every item a descriptor may write, compared as a whole so that a case
// also proves that nothing else changed.
struct DescriptorTargets {
    int FileNum;
    TextList SrcFileNames;
    TextList DestDir;
    std::string PlatformString;
    TextList ProductString;
    std::vector<TextList> VersionString;
    std::string UpdateType;
    std::string MyPoiPathFormat;
    std::string RecentPathFormat;
    int MoveTSTtabToUpLevel;
    int MapDateMajor;
    int MapDateMinor;
    int RiroduMsg;
    int SH4RovavoINIRestoreFailIfExists;

    // The defaulted == compares member by member, so a difference in any one field fails the case.
    bool operator==(const DescriptorTargets&) const = default;
};

void PrintList(std::ostream& out, const TextList& list) {
    out << "{";
    for (const std::string& item : list) {
        out << "\"" << item << "\" ";
    }
    out << "}";
}

// gtest finds PrintTo by argument-dependent lookup in this namespace, so a failing comparison
// prints the named fields instead of raw bytes.
void PrintTo(const DescriptorTargets& t, std::ostream* out) {
    *out << "FileNum=" << t.FileNum << " SrcFileNames=";
    PrintList(*out, t.SrcFileNames);
    *out << " DestDir=";
    PrintList(*out, t.DestDir);
    *out << " PlatformString=\"" << t.PlatformString << "\" ProductString=";
    PrintList(*out, t.ProductString);
    *out << " VersionString={";
    for (const TextList& group : t.VersionString) {
        PrintList(*out, group);
    }
    *out << "} UpdateType=\"" << t.UpdateType << "\" MyPOI=\"" << t.MyPoiPathFormat
         << "\" Recent=\"" << t.RecentPathFormat << "\" MoveTST=" << t.MoveTSTtabToUpLevel
         << " MapDate=" << t.MapDateMajor << "/" << t.MapDateMinor << " RiroduMsg=" << t.RiroduMsg
         << " SH4=" << t.SH4RovavoINIRestoreFailIfExists;
}

// The braces assign by position, so their order must match the member order of DescriptorTargets.
DescriptorTargets Snapshot(const WizardState& s) {
    return {s.FileNum,          s.SrcFileNames,
            s.DestDir,          s.PlatformString,
            s.ProductString,    s.VersionString,
            s.UpdateType,       s.MyPoiPathFormat,
            s.RecentPathFormat, s.MoveTSTtabToUpLevel,
            s.MapDateMajor,     s.MapDateMinor,
            s.RiroduMsg,        s.SH4RovavoINIRestoreFailIfExists};
}

// A state as the card identification and an earlier descriptor leave it;
// values differ from the defaults so that an untouched item is visible.
void FillBefore(WizardState& s) {
    s.FileNum = 7;
    s.SrcFileNames = {"old.rar"};
    s.DestDir = {"\\Old\\"};
    s.PlatformString = "oldplatform";
    s.ProductString = {"P1", "P2"};
    s.VersionString = {{"V1", "V2"}, {"V3"}};
    s.UpdateType = "OBU";
    s.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
    s.RecentPathFormat = "%sSave\\Recent17.dat";
    s.MoveTSTtabToUpLevel = 1;
    s.MapDateMajor = 11;
    s.MapDateMinor = 12;
    s.RiroduMsg = 13;
    s.SH4RovavoINIRestoreFailIfExists = 14;
}

// The state after a parse that found no key: only the two lists are emptied.
DescriptorTargets EmptiedLists() {
    WizardState s;
    FillBefore(s);
    s.SrcFileNames.clear();
    s.DestDir.clear();
    return Snapshot(s);
}

struct DescriptorCase : NamedCase {
    std::string script;
    // Applied to a fresh EmptiedLists() copy, so an empty lambda means the script must change
    // nothing beyond the two emptied lists.
    std::function<void(DescriptorTargets&)> expect;  // changes to EmptiedLists()
};

class DescriptorParse : public testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorParse, WritesExactlyTheExpectedTargets) {
    const DescriptorCase& c = GetParam();
    WizardState state;
    FillBefore(state);
    state.ScriptText = c.script;
    DescriptorTargets expected = EmptiedLists();
    c.expect(expected);

    ParseDescriptor(state);

    EXPECT_EQ(Snapshot(state), expected);
    // The script text is read but never consumed or altered.
    EXPECT_EQ(state.ScriptText, c.script);
}

// Numbers take an optional sign and leading digits only, are not trimmed, and clamp to the int
// range. "MUP:FileNum= 5" reads 0 because the blank is not a digit.
const DescriptorCase kDescriptorCases[] = {
    // Numbers
    {"FileNum", "MUP:FileNum=3\r\n", [](auto& t) { t.FileNum = 3; }},
    {"NumberWithPlusSign", "MUP:FileNum=+12\r\n", [](auto& t) { t.FileNum = 12; }},
    {"NumberWithMinusSign", "MUP:FileNum=-5\r\n", [](auto& t) { t.FileNum = -5; }},
    {"NumberReadsLeadingDigitsOnly", "MUP:FileNum=12abc\r\n", [](auto& t) { t.FileNum = 12; }},
    {"NumberWithoutDigitsIsZero", "MUP:FileNum=abc\r\n", [](auto& t) { t.FileNum = 0; }},
    {"EmptyNumberIsZero", "MUP:FileNum=\r\n", [](auto& t) { t.FileNum = 0; }},
    {"SignAloneIsZero", "MUP:FileNum=-\r\n", [](auto& t) { t.FileNum = 0; }},
    {"NumberIsNotTrimmed", "MUP:FileNum= 5\r\n", [](auto& t) { t.FileNum = 0; }},
    {"LargestNumber", "MUP:FileNum=2147483647\r\n", [](auto& t) { t.FileNum = INT_MAX; }},
    {"SmallestNumber", "MUP:FileNum=-2147483648\r\n", [](auto& t) { t.FileNum = INT_MIN; }},
    {"OverflowClampsHigh", "MUP:FileNum=2147483648\r\n", [](auto& t) { t.FileNum = INT_MAX; }},
    {"OverflowClampsLow", "MUP:FileNum=-2147483649\r\n", [](auto& t) { t.FileNum = INT_MIN; }},
    {"LongOverflowClamps", "MUP:RiroduMsg=99999999999999999999999\r\n",
     [](auto& t) { t.RiroduMsg = INT_MAX; }},
    {"MoveTSTtabToUpLevel", "MUP:MoveTSTtabToUpLevel=0\r\n",
     [](auto& t) { t.MoveTSTtabToUpLevel = 0; }},
    {"RiroduMsg", "MUP:RiroduMsg=2\r\n", [](auto& t) { t.RiroduMsg = 2; }},
    {"SH4RovavoINIRestoreFailIfExists", "MUP:SH4RovavoINIRestoreFailIfExists=1\r\n",
     [](auto& t) { t.SH4RovavoINIRestoreFailIfExists = 1; }},

    // Comma lists
    {"SrcFileNamesThreeItems", "MUP:SrcFileNames=a.part1.rar,a.part2.rar,b.rar\r\n",
     [](auto& t) {
         // Lists are split on ',' and each item is kept as written.
         t.SrcFileNames = {"a.part1.rar", "a.part2.rar", "b.rar"};
     }},
    {"DestDirTrailingCommaAddsNothing", "MUP:DestDir=\\Maps\\,\r\n",
     [](auto& t) { t.DestDir = {"\\Maps\\"}; }},
    {"DoubledCommaGivesEmptyItem", "MUP:DestDir=a,,b\r\n",
     [](auto& t) {
         // A doubled comma keeps an empty middle item, unlike a single trailing comma, which adds
         // nothing.
         t.DestDir = {"a", "", "b"};
     }},
    {"EmptyListValueGivesOneEmptyItem", "MUP:SrcFileNames=\r\n",
     [](auto& t) { t.SrcFileNames = {""}; }},
    {"LoneCommaGivesOneEmptyItem", "MUP:SrcFileNames=,\r\n",
     [](auto& t) { t.SrcFileNames = {""}; }},
    {"SrcFileNamesAppendAcrossLines", "MUP:SrcFileNames=a.rar,b.rar\r\nMUP:SrcFileNames=c.rar\r\n",
     [](auto& t) {
         // The lists are emptied once per ParseDescriptor, so each further line appends to them.
         t.SrcFileNames = {"a.rar", "b.rar", "c.rar"};
     }},
    {"ListItemsKeepBlanks", "MUP:DestDir= \\Maps\\ , \\\r\n",
     [](auto& t) {
         // Blanks around items are kept; items are not trimmed.
         t.DestDir = {" \\Maps\\ ", " \\"};
     }},

    // Texts and '|' lists
    {"PlatformStringAsIs", "MUP:PlatformString= 台灣 X \r\n",
     [](auto& t) { t.PlatformString = " 台灣 X "; }},
    {"TypeAsIs", "MUP:TYPE=USER-And\r\n", [](auto& t) { t.UpdateType = "USER-And"; }},
    {"ProductStringReplacesList", "MUP:ProductString=A|B\r\n",
     [](auto& t) {
         // ProductString replaces the whole FillBefore list rather than appending to it.
         t.ProductString = {"A", "B"};
     }},
    {"ProductStringTrailingBarGivesEmptyItem", "MUP:ProductString=A|\r\n",
     [](auto& t) {
         // Unlike the comma lists, a trailing '|' keeps an empty last item.
         t.ProductString = {"A", ""};
     }},
    {"EmptyProductStringGivesOneEmptyItem", "MUP:ProductString=\r\n",
     [](auto& t) { t.ProductString = {""}; }},
    {"VersionStringGroups", "MUP:VersionString=1.0/1.1|2.0\r\n",
     [](auto& t) {
         // '|' separates groups and '/' separates items within a group. A later VersionString line
         // replaces all groups.
         t.VersionString = {{"1.0", "1.1"}, {"2.0"}};
     }},
    {"VersionStringLastLineWins", "MUP:VersionString=1.0/1.1|2.0\r\nMUP:VersionString=3.0\r\n",
     [](auto& t) { t.VersionString = {{"3.0"}}; }},
    {"VersionStringEmptyGroups", "MUP:VersionString=|a/\r\n",
     [](auto& t) {
         // "|a/" gives an empty first group and a group whose last item is empty.
         t.VersionString = {{""}, {"a", ""}};
     }},

    // Path formats
    {"MyPoiRootBecomesFormat", "MUP:MyPOI={SDCard}\\Save\\QVAPOI17.dat\r\n",
     [](auto& t) { t.MyPoiPathFormat = "%sSave\\QVAPOI17.dat"; }},
    {"RecentEveryRootReplaced", "MUP:Recent={SDCard}\\a\\{SDCard}\\Recent17.dat\r\n",
     [](auto& t) { t.RecentPathFormat = "%sa\\%sRecent17.dat"; }},
    {"RootPlaceholderIsCaseSensitive", "MUP:MyPOI={sdcard}\\Save\\x.dat\r\n",
     [](auto& t) { t.MyPoiPathFormat = "{sdcard}\\Save\\x.dat"; }},
    {"RootWithoutBackslashStays", "MUP:Recent={SDCard}Recent17.dat\r\n",
     [](auto& t) { t.RecentPathFormat = "{SDCard}Recent17.dat"; }},

    // MapDate
    {"MapDateYearAndMonth", "MUP:MapDate=2023/7\r\n",
     [](auto& t) {
         t.MapDateMajor = 2023;
         t.MapDateMinor = 7;
     }},
    {"MapDateYearAloneGivesZeros", "MUP:MapDate=2023\r\n",
     [](auto& t) {
         // Without a '/' right after the year digits, both parts are zero, not the year alone.
         t.MapDateMajor = 0;
         t.MapDateMinor = 0;
     }},
    {"MapDateEmptyMonth", "MUP:MapDate=2023/\r\n",
     [](auto& t) {
         // An empty month after the '/' reads as zero.
         t.MapDateMajor = 2023;
         t.MapDateMinor = 0;
     }},
    {"MapDateOtherSeparatorGivesZeros", "MUP:MapDate=2023-7\r\n",
     [](auto& t) {
         // Only '/' separates year from month; "2023-7" resets both parts to zero.
         t.MapDateMajor = 0;
         t.MapDateMinor = 0;
     }},
    {"MapDateWithoutYear", "MUP:MapDate=/7\r\n",
     [](auto& t) {
         // The year reads no digits and so is 0. The '/' still sits right where the digits end, so
         // the month is read as 7.
         t.MapDateMajor = 0;
         t.MapDateMinor = 7;
     }},
    {"MapDateSignWithoutDigits", "MUP:MapDate=-/7\r\n",
     [](auto& t) {
         // The sign alone reads no digits, so the digits end at 0, where the next character is
         // '-', not '/'. Both parts therefore reset to zero.
         t.MapDateMajor = 0;
         t.MapDateMinor = 0;
     }},
    {"MapDateSignedParts", "MUP:MapDate=-1/+2x\r\n",
     [](auto& t) {
         // "-1" ends at 2, where '/' stands, so the month is read from "+2x" and stops at 'x',
         // giving 2.
         t.MapDateMajor = -1;
         t.MapDateMinor = 2;
     }},

    // Keys and lines
    {"KeyAnywhereInLine", "garbage MUP:TYPE=USER\r\n", [](auto& t) { t.UpdateType = "USER"; }},
    {"FirstKeyOfTheOrderDecides", "MUP:TYPE=X MUP:FileNum=4\r\n", [](auto& t) { t.FileNum = 4; }},
    {"ValueRunsToLineEnd", "MUP:FileNum=4MUP:TYPE=X\r\n", [](auto& t) { t.FileNum = 4; }},
    {"KeysAreCaseSensitive", "mup:filenum=3\r\nMUP:Type=USER\r\n", [](auto&) {}},
    {"LineWithoutKeyIgnored", "FileNum=3\r\n", [](auto&) {}},
    {"LastLineWithoutLineEndLost", "MUP:FileNum=3\r\nMUP:TYPE=USER",
     [](auto& t) { t.FileNum = 3; }},
    {"TextWithoutLineEndNotParsed", "MUP:FileNum=3", [](auto&) {}},
    {"LfOnlyLineEndsNotLines", "MUP:FileNum=3\nMUP:TYPE=USER\n", [](auto&) {}},
    {"CrOnlyLineEndsNotLines", "MUP:TYPE=USER\rMUP:FileNum=3\r", [](auto&) {}},
    {"CrInsideLineBelongsToValue", "MUP:TYPE=USER\rMUP:RiroduMsg=3\r\n",
     [](auto& t) { t.UpdateType = "USER\rMUP:RiroduMsg=3"; }},
    {"LfThenCrIsNoLineEnd", "MUP:TYPE=USER\n\rMUP:FileNum=3\r\n", [](auto& t) { t.FileNum = 3; }},
    {"EmptyLinesSkipped", "\r\n\r\nMUP:FileNum=3\r\n\r\n", [](auto& t) { t.FileNum = 3; }},
    {"EmptyText", "", [](auto&) {}},
    {"InstallScriptTouchesOnlyTheLists",
     "[DeleteAllFiles] E:\\\\\r\nZ:\\opt\\quorva\\更新精靈\\SDCard\\ --[Copy]--> E:\\",
     [](auto&) {}},
    {"InstallScriptWithFinalLineEnd",
     "[DeleteAllFiles] E:\\\\\r\nZ:\\opt\\quorva\\更新精靈\\SDCard\\ --[Copy]--> E:\\\r\n",
     [](auto&) {}},
    {"FullDescriptor",
     "MUP:TYPE=OBU-And\r\nMUP:FileNum=2\r\nMUP:SrcFileNames=m.part1.rar,n.rar\r\n"
     "MUP:DestDir=\\KT_Way\\Maps\\,\\\r\nMUP:PlatformString=KLTRU27\r\n"
     "MUP:ProductString=P|Q\r\nMUP:VersionString=1/2|3\r\nMUP:MapDate=2024/3\r\n",
     [](auto& t) {
         // Every key this script names is set, while MyPOI, Recent, MoveTSTtabToUpLevel, RiroduMsg
         // and SH4 keep their FillBefore values.
         t.UpdateType = "OBU-And";
         t.FileNum = 2;
         t.SrcFileNames = {"m.part1.rar", "n.rar"};
         t.DestDir = {"\\KT_Way\\Maps\\", "\\"};
         t.PlatformString = "KLTRU27";
         t.ProductString = {"P", "Q"};
         t.VersionString = {{"1", "2"}, {"3"}};
         t.MapDateMajor = 2024;
         t.MapDateMinor = 3;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, DescriptorParse, testing::ValuesIn(kDescriptorCases), CaseName());

// A single line without CRLF is applied directly, and SrcFileNames keeps its earlier item because
// only ParseDescriptor empties the lists.
TEST(DescriptorLine, AppliesOneLineWithoutEmptyingTheLists) {
    WizardState state;
    state.SrcFileNames = {"kept.rar"};
    ParseDescriptorLine("MUP:SrcFileNames=new.rar", state);
    EXPECT_EQ(state.SrcFileNames, (TextList{"kept.rar", "new.rar"}));
}

struct NumberCase {
    const char* text;
    int value;
    size_t digitsEnd;
};

// The end is the offset just past the last digit read, or 0 when there is none. A sign counts only
// when digits follow, so "-7x" ends at 2 and "-" at 0. Overflow clamps the value but still passes
// every digit: "21474836470/1" ends at 11.
TEST(DescriptorNumber, ReportsWhereTheDigitsEnd) {
    const NumberCase cases[] = {
        {"42/5", 42, 2}, {"-7x", -7, 2}, {"+0", 0, 2},  {"x1", 0, 0},
        {"-", 0, 0},     {"", 0, 0},     {"007", 7, 3}, {"21474836470/1", INT_MAX, 11},
    };
    for (const NumberCase& c : cases) {
        // Starting at 99 shows that the end is written in every case, including those with no
        // digits.
        size_t end = 99;
        EXPECT_EQ(ReadDescriptorNumber(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end, c.digitsEnd) << c.text;
    }
}

}  // namespace
