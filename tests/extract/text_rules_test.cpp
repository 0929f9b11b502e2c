// The text helpers of the extraction: string-table templates, the UTF-16
// measure of shown paths, ASCII-only letter case and the UTF-8 test.
#include <gtest/gtest.h>

#include <string>

#include "extract/ascii_text.h"

namespace {

// Each conversion (%s, %d, %.02f) takes the next value as already-formatted text, and %% yields
// one '%'. A conversion with no value left becomes empty, and unused values are dropped.
TEST(FillTemplate, TakesValuesInTheOrderOfTheConversions) {
    EXPECT_EQ(FillTemplate("搬移 %s -> %s", {"\\a", "\\b"}), "搬移 \\a -> \\b");
    EXPECT_EQ(FillTemplate("總共解壓縮 %d 個檔案，總容量為 %.02fGb", {"12", "1.50"}),
              "總共解壓縮 12 個檔案，總容量為 1.50Gb");
    EXPECT_EQ(FillTemplate("100%% %s", {"done"}), "100% done");
    EXPECT_EQ(FillTemplate("%s and %s", {"one"}), "one and ");
    EXPECT_EQ(FillTemplate("no conversion", {"unused"}), "no conversion");
}

// Only ASCII letters change; bytes of multibyte UTF-8 characters such as ä or CJK pass through
// untouched.
TEST(AsciiCase, ChangesOnlyTheLettersAToZ) {
    EXPECT_EQ(UpperAscii("map.part1.rar 更新精靈 äb"), "MAP.PART1.RAR 更新精靈 äB");
    EXPECT_EQ(LowerAscii("MAPS\\X.KEY 更新"), "maps\\x.key 更新");
}

// Dropping `units` UTF-16 units from the front of `text` leaves `expected`. Dropping at least the
// whole length leaves an empty string.
struct DropCase {
    const char* text;
    size_t units;
    const char* expected;
};

class DropUtf16UnitsTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropUtf16UnitsTest, CountsChineseAsOneUnitAndSupplementaryAsTwo) {
    EXPECT_EQ(DropUtf16Units(GetParam().text, GetParam().units), GetParam().expected);
}

// "Z:\\更新精靈\\SDCard\\" is 3 + 4 + 1 + 6 = 14 units, leaving "\\a.txt". The four-byte UTF-8
// sequence counts as 2 units, so dropping 2 leaves "x".
INSTANTIATE_TEST_SUITE_P(Cases, DropUtf16UnitsTest,
                         ::testing::Values(DropCase{"Z:\\更新精靈\\SDCard\\a.txt", 14, "\\a.txt"},
                                           DropCase{"abc", 3, ""}, DropCase{"abc", 10, ""},
                                           DropCase{"abc", 0, "abc"},
                                           DropCase{"\xF0\x9F\x98\x80x", 2, "x"},
                                           DropCase{"精x", 1, "x"}));

TEST(Utf16UnitCount, MatchesTheUtf16Length) {
    EXPECT_EQ(Utf16UnitCount(""), 0u);
    // Three ASCII units, four CJK characters at one unit each, and a final '\\' give 8.
    EXPECT_EQ(Utf16UnitCount("Z:\\更新精靈\\"), 8u);
    EXPECT_EQ(Utf16UnitCount("\xF0\x9F\x98\x80"), 2u);
}

TEST(LooksLikeUtf8, AcceptsUtf8AndRejectsBig5AndMalformedBytes) {
    EXPECT_TRUE(LooksLikeUtf8("plain ascii"));
    EXPECT_TRUE(LooksLikeUtf8("漢字長いファイル名"));
    EXPECT_FALSE(LooksLikeUtf8("\xA4\xA4\xA4\xE5"));  // 中文 in Big5
    EXPECT_FALSE(LooksLikeUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(LooksLikeUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(LooksLikeUtf8("\xE6\xBC"));          // cut short
}

}  // namespace
