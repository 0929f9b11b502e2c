/*
 * Checks ExpandPlaceholderText, which replaces each brace-enclosed text whose whole spelling,
 * ignoring case, equals a placeholder name that has a value at the same index. It returns no value
 * when the expanded line exceeds 1024 UTF-16 characters. Unknown names, names without a value,
 * empty braces and lone closing braces stay as written. An unclosed '{' drops everything from it
 * to the end. A new '{' drops the capture still open. Values are inserted once and not expanded
 * again. Utf16Length counts the way that limit does: a character outside the basic plane counts as
 * two.
 */
#include "install/copy_script_placeholders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/named_case.h"

namespace {

struct ExpandCase : NamedCase {
    std::string line;
    std::string expanded;
};

class ExpandPlaceholders : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandPlaceholders, ReplacesKnownNamesOnly) {
    // "{NoValue}" has no value at its index.
    const TextList names = {"{SDCard}", "{Drive}", "{Loop}", "{NoValue}"};
    // Three values for four names leave "{NoValue}" without a value, and "{Loop}"'s value is
    // itself a placeholder, to show a single pass.
    const TextList values = {"Z:\\w\\SDCard", "E:", "{Drive}"};
    std::optional<std::string> result = ExpandPlaceholderText(GetParam().line, names, values);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, GetParam().expanded);
}

// In "a{b{Drive}c", the second '{' throws away "{b", giving "aE:c". "{{Drive}}" works the same way
// and keeps the lone final '}'. A 300-character capture that names nothing comes back whole.
const ExpandCase kExpandCases[] = {
    {"ScriptLine", "{SDCard}\\ --[Copy]--> {Drive}\\", "Z:\\w\\SDCard\\ --[Copy]--> E:\\"},
    {"NameIgnoresCase", "{sdcard}\\x", "Z:\\w\\SDCard\\x"},
    {"UnknownNameKept", "E:\\{Other}\\x", "E:\\{Other}\\x"},
    {"NameWithoutValueKept", "{NoValue}\\x", "{NoValue}\\x"},
    {"EmptyBracesKept", "a{}b", "a{}b"},
    {"UnclosedBraceDropsRest", "E:\\a --[Copy]--> F:\\{oops x", "E:\\a --[Copy]--> F:\\"},
    {"NewBraceDropsOpenCapture", "a{b{Drive}c", "aE:c"},
    {"DoubledBraces", "{{Drive}}", "E:}"},
    {"LoneClosingBraceKept", "a}b", "a}b"},
    {"ValueNotExpandedAgain", "{Loop}", "{Drive}"},
    {"NoBraces", "[DeleteAllFiles] E:\\\\", "[DeleteAllFiles] E:\\\\"},
    {"Empty", "", ""},
    {"ChineseAroundName", "台北{Drive}地圖", "台北E:地圖"},
    {"LongCaptureKeptWhole", "{" + std::string(300, 'x') + "}", "{" + std::string(300, 'x') + "}"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpandPlaceholders, testing::ValuesIn(kExpandCases), CaseName());

// Builds count copies of piece, so multibyte characters can be repeated to an exact UTF-16 length.
std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

struct LengthCase {
    const char* name;
    std::string line;
    bool fits;
};

// 24 characters plus the 1000-character value make exactly 1024 and fit, while 25 fail, so the
// limit applies after expansion. 512 emoji count as 1024, but 513 count as 1026. A dropped
// unclosed tail is not counted: "a{" plus 2000 characters leaves just "a".
TEST(ExpandPlaceholdersLength, RefusesLinesLongerThan1024Characters) {
    const TextList names = {"{Long}"};
    const TextList values = {std::string(1000, 'v')};
    const LengthCase cases[] = {
        {"Ascii1024", std::string(1024, 'a'), true},
        {"Ascii1025", std::string(1025, 'a'), false},
        {"Chinese1024", Repeat("地", 1024), true},
        {"Chinese1025", Repeat("地", 1025), false},
        {"SurrogatePairs1024", Repeat("😀", 512), true},
        {"SurrogatePairs1026", Repeat("😀", 513), false},
        {"ExpansionFits", std::string(24, 'a') + "{Long}", true},
        {"ExpansionTooLong", std::string(25, 'a') + "{Long}", false},
        {"DroppedTailNotCounted", "a{" + std::string(2000, 'x'), true},
    };
    for (const LengthCase& c : cases) {
        EXPECT_EQ(ExpandPlaceholderText(c.line, names, values).has_value(), c.fits) << c.name;
    }
}

TEST(Utf16Length, CountsUtf16Characters) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("E:\\"), 3u);
    EXPECT_EQ(Utf16Length("更新精靈"), 4u);
    // "é" counts as one and the emoji as two, giving 3.
    EXPECT_EQ(Utf16Length("é😀"), 3u);
}

}  // namespace
