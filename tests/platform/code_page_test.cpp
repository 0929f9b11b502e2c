/*
 * Tests the conversion between UTF-8 and code page 950 in both directions. Program texts must make
 * a lossless round trip, known words must convert to exact bytes, and broken Big5 input or
 * unrepresentable UTF-8 input must turn into question marks and clear the lossless flag. Each case
 * starts with the name that CaseName gives the test.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "support/named_case.h"

namespace {

struct TextCase : NamedCase {
    const char* utf8;
};

class ProgramTexts : public testing::TestWithParam<TextCase> {};

// Equal counts of '?' show that no character was replaced, because a lossy conversion writes '?'
// for each character it cannot carry.
TEST_P(ProgramTexts, SurviveTheRoundTripThroughBig5) {
    const std::string utf8 = GetParam().utf8;
    bool toBig5Lossless = false;
    const std::string big5 = platform::Utf8ToCp950(utf8, &toBig5Lossless);
    EXPECT_TRUE(toBig5Lossless);
    // This check relies on each program text containing at least one non-ASCII character; an
    // all-ASCII text would keep its bytes and fail here.
    EXPECT_NE(big5, utf8) << "the Chinese text must change its bytes";
    EXPECT_EQ(std::count(big5.begin(), big5.end(), '?'), std::count(utf8.begin(), utf8.end(), '?'))
        << "no character may have been replaced";

    bool backLossless = false;
    EXPECT_EQ(platform::Cp950ToUtf8(big5, &backLossless), utf8);
    EXPECT_TRUE(backLossless);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProgramTexts,
    testing::Values(
        TextCase{"Title", "QUORVA車載式導航更新精靈V2.0.0.34"},
        TextCase{"DownloadFolder", "更新精靈"}, TextCase{"NoArchive", "找不到有效的壓縮檔案"},
        TextCase{"DownloadFailed", "下載失敗，程式必須重新啟動。造成原因: %s"},
        TextCase{"RemovableDrive", "卸除式存放裝置"}, TextCase{"CardCapacity", "儲存卡容量:"},
        TextCase{"StopQuestion",
                 "注意!更新精靈正在執行中\n您確定要中斷目前的動作並離開本更新安裝精靈?"},
        TextCase{"PathWithChinese", "更新精靈\\SDCard\\地圖.rar"}),
    CaseName());

struct BytesCase : NamedCase {
    std::string utf8;
    std::string big5;
};

class KnownBig5Bytes : public testing::TestWithParam<BytesCase> {};

// Each pair is checked in both directions, so a conversion that only round-trips its own output
// cannot pass.
TEST_P(KnownBig5Bytes, ConvertBothWays) {
    const BytesCase& c = GetParam();
    EXPECT_EQ(platform::Utf8ToCp950(c.utf8), c.big5);
    EXPECT_EQ(platform::Cp950ToUtf8(c.big5), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Words, KnownBig5Bytes,
    testing::Values(BytesCase{"Navigation", "導航", "\xBE\xC9\xAF\xE8"},
                    BytesCase{"One", "一", "\xA4\x40"},
                    // A trail byte that is a backslash: a byte-wise path split would cut it.
                    BytesCase{"TrailIsBackslash", "許", "\xB3\x5C"},
                    BytesCase{"Ascii", "Maps\\ABC.hdr", "Maps\\ABC.hdr"},
                    BytesCase{"Empty", "", ""}),
    CaseName());

struct LossyCase : NamedCase {
    std::string input;
    std::string expected;
};

class InvalidBig5 : public testing::TestWithParam<LossyCase> {};

// lossless starts as true, so only the call itself can make it false.
TEST_P(InvalidBig5, BecomesQuestionMarks) {
    const LossyCase& c = GetParam();
    bool lossless = true;
    EXPECT_EQ(platform::Cp950ToUtf8(c.input, &lossless), c.expected);
    EXPECT_FALSE(lossless);
}

// The literals are split where a letter would follow a hex escape, because C++ hex escapes consume
// every hex digit after them; "\xFFB" would be a single escape. "BadTrail" expects "?\nC", so only
// the lead byte is lost and the newline is kept.
INSTANTIATE_TEST_SUITE_P(Bytes, InvalidBig5,
                         testing::Values(LossyCase{"InvalidLead",
                                                   "A\xFF"
                                                   "B",
                                                   "A?B"},
                                         LossyCase{"CutAtEnd", "AB\xA4", "AB?"},
                                         LossyCase{"BadTrail",
                                                   "\xA4\x0A"
                                                   "C",
                                                   "?\nC"},
                                         LossyCase{"Mixed", "\xBE\xC9\xFF\xAF\xE8", "導?航"}),
                         CaseName());

class Unrepresentable : public testing::TestWithParam<LossyCase> {};

// A whole unrepresentable character becomes one '?', however many bytes it took: the four bytes
// between a and b in "Emoji" give a single '?'.
TEST_P(Unrepresentable, OneQuestionMarkPerCharacter) {
    const LossyCase& c = GetParam();
    bool lossless = true;
    EXPECT_EQ(platform::Utf8ToCp950(c.input, &lossless), c.expected);
    EXPECT_FALSE(lossless);
}

INSTANTIATE_TEST_SUITE_P(Characters, Unrepresentable,
                         testing::Values(LossyCase{"Emoji",
                                                   "a\xF0\x9F\x98\x80"
                                                   "b",
                                                   "a?b"},
                                         LossyCase{"Hangul",
                                                   "\xED\x95\x9C"
                                                   "1",
                                                   "?1"},
                                         LossyCase{"EmojiBesideChinese", "導\xF0\x9F\x98\x80航",
                                                   "\xBE\xC9?\xAF\xE8"},
                                         LossyCase{"BrokenUtf8", "x\xC3(", "x?("},
                                         LossyCase{"LoneContinuation", "\x80z", "?z"},
                                         LossyCase{"CutAtEnd", "ok\xE5\xB0", "ok?"}),
                         CaseName());

// Without the flag pointer, the conversions still run and still put '?' in place of what they
// cannot carry.
TEST(CodePages, LosslessFlagIsOptional) {
    EXPECT_EQ(platform::Utf8ToCp950("\xF0\x9F\x98\x80"), "?");
    EXPECT_EQ(platform::Cp950ToUtf8("\xFF"), "?");
}

}  // namespace
