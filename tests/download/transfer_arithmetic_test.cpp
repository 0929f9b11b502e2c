/*
 * Checks the small pure helpers of a download run with fixed inputs and outputs. The progress bar
 * is split into one share per file, and a transfer's position is its file's earlier shares plus
 * its part of the current one, with sizes compared and divided in 64 bits. Further cases cover the
 * shown rate and status text, how often a repaint is due, which names taken from a URI may become
 * local files, the download folder's path and the cutting of error texts by characters.
 */
#include "download/transfer_arithmetic.h"

#include <gtest/gtest.h>

#include "download/download_paths.h"
#include "download/transfer_file.h"
#include "support/named_case.h"

namespace {

// Sizes beyond 4 GiB test that no sum or division drops the high 32 bits.
constexpr uint64_t kGiB = 1ull << 30;

struct ShareCase {
    size_t files;
    int share;
};

// Names each instance by its file count in gtest output.
void PrintTo(const ShareCase& c, std::ostream* out) {
    *out << c.files << " files";
}

class ProgressShareTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ProgressShareTest, DividesTheBarAmongTheFiles) {
    EXPECT_EQ(ProgressShare(GetParam().files), GetParam().share);
}

// The share is 100 divided by the count, cut down: 3 files give 33 and 7 give 14, above 100 files
// it falls to 0, and zero files get the whole 100 like one.
INSTANTIATE_TEST_SUITE_P(Counts, ProgressShareTest,
                         ::testing::Values(ShareCase{0, 100}, ShareCase{1, 100}, ShareCase{2, 50},
                                           ShareCase{3, 33}, ShareCase{7, 14}, ShareCase{100, 1},
                                           ShareCase{101, 0}, ShareCase{5000, 0}));

struct PercentCase : NamedCase {
    uint64_t received;
    std::optional<uint64_t> size;
    int index;
    int share;
    int percent;
};

// gtest prints the case by its name.
class TransferPercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(TransferPercentTest, AddsTheFilesPartToTheSharesBeforeIt) {
    const PercentCase& c = GetParam();
    EXPECT_EQ(TransferPercent(c.received, c.size, c.index, c.share), c.percent);
}

// The position is index × share plus received × share / size, cut down: 50000 of 100000 with share
// 33 is 16.5, so 16, and the third file's end is 2 × 33 + 33 = 99. An unknown or zero size adds
// nothing, leaving 66 and 50, and 2 GiB + 50 of 4 GiB + 100 is exactly half, 50.
INSTANTIATE_TEST_SUITE_P(
    Positions, TransferPercentTest,
    ::testing::Values(PercentCase{"FirstBlock", 512, 100000, 0, 33, 0},
                      PercentCase{"HalfOfTheFirst", 50000, 100000, 0, 33, 16},
                      PercentCase{"EndOfTheFirst", 100000, 100000, 0, 33, 33},
                      PercentCase{"EndOfTheSecond", 100000, 100000, 1, 33, 66},
                      PercentCase{"EndOfTheThird", 100000, 100000, 2, 33, 99},
                      PercentCase{"SingleFileEnd", 7, 7, 0, 100, 100},
                      PercentCase{"UnknownSizeStaysAtTheFileStart", 90000, std::nullopt, 2, 33, 66},
                      PercentCase{"ZeroSize", 0, 0, 1, 50, 50},
                      // The low 32 bits of these sizes would give nonsense.
                      PercentCase{"HalfOfFourGiBPlus", 2 * kGiB + 50, 4 * kGiB + 100, 0, 100, 50},
                      PercentCase{"StartOfFourGiBPlus", 200, 4 * kGiB + 100, 0, 100, 0},
                      PercentCase{"EndOfSixGiB", 6 * kGiB, 6 * kGiB, 1, 50, 100}),
    CaseName());

struct KeepCase : NamedCase {
    std::optional<uint64_t> local;
    std::optional<uint64_t> body;
    bool keep;
};

// gtest prints the case by its name.
class KeepsPresentCopyTest : public ::testing::TestWithParam<KeepCase> {};

// A present copy is kept only when both sizes are known and equal in all 64 bits: 100 against 4
// GiB + 100 agree in the low half only and fail, while two empty sizes pass.
TEST_P(KeepsPresentCopyTest, ComparesFullSizes) {
    EXPECT_EQ(KeepsPresentCopy(GetParam().local, GetParam().body), GetParam().keep);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeepsPresentCopyTest,
                         ::testing::Values(KeepCase{"SameSize", 30000, 30000, true},
                                           KeepCase{"OtherSize", 29999, 30000, false},
                                           KeepCase{"SameLowHalfOnly", 100, 4 * kGiB + 100, false},
                                           KeepCase{"SameLargeSize", 5 * kGiB + 3, 5 * kGiB + 3,
                                                    true},
                                           KeepCase{"NoLocalFile", std::nullopt, 30000, false},
                                           KeepCase{"BodySizeUnknown", 30000, std::nullopt, false},
                                           KeepCase{"EmptyBoth", 0, 0, true}),
                         CaseName());

struct RateCase : NamedCase {
    uint64_t received;
    uint64_t elapsedMs;
    float rate;
};

// gtest prints the case by its name.
class TransferRateTest : public ::testing::TestWithParam<RateCase> {};

// EXPECT_FLOAT_EQ allows a few units in the last place of the float.
TEST_P(TransferRateTest, WholeKilobytesOverWholeSeconds) {
    EXPECT_FLOAT_EQ(TransferRate(GetParam().received, GetParam().elapsedMs), GetParam().rate);
}

// Under one second the rate still scales by the milliseconds: 100 KB in 500 ms gives 200. After
// that both figures are cut to whole units, so 10 KB and 1023 bytes over 2999 ms count as 10 KB
// over 2 s, 5. No bytes or no time give 0, and 6 GiB over 3 s is 6291456 KB / 3 = 2097152.
INSTANTIATE_TEST_SUITE_P(
    Rates, TransferRateTest,
    ::testing::Values(RateCase{"NothingYet", 0, 0, 0.0f}, RateCase{"NoTimeYet", 4096, 0, 0.0f},
                      RateCase{"WithinTheFirstSecond", 100 * 1024, 500, 200.0f},
                      RateCase{"TwoSeconds", 10 * 1024, 2000, 5.0f},
                      RateCase{"PartsAreDropped", 10 * 1024 + 1023, 2999, 5.0f},
                      RateCase{"BeyondFourGiB", 6 * kGiB, 3000, 2097152.0f}),
    CaseName());

// The rate shows one decimal, rounded, so 1234.56 becomes 1234.6; the percent is a whole number.
TEST(DownloadingStatusText, ShowsRateAndPercent) {
    EXPECT_EQ(DownloadingStatusText(5.0f, 33),
              "更新檔案下載中…\n\n下載速率：5.0 KB/Sec\n下載進度：33 %");
    EXPECT_EQ(DownloadingStatusText(1234.56f, 100),
              "更新檔案下載中…\n\n下載速率：1234.6 KB/Sec\n下載進度：100 %");
}

// Due when elapsed time first reaches a new whole second after the first: 1000 and 2000 are due,
// 1500 and 1999 are not, and 4100 is due only once, so 4200 is not.
TEST(RepaintPacer, AtMostOncePerWholeSecondAndNeverInTheFirst) {
    RepaintPacer pacer;
    const std::vector<std::pair<uint64_t, bool>> steps = {
        {0, false},    {999, false}, {1000, true}, {1500, false},
        {1999, false}, {2000, true}, {4100, true}, {4200, false}};
    for (const auto& [elapsedMs, due] : steps) {
        EXPECT_EQ(pacer.Due(elapsedMs), due) << elapsedMs;
    }
}

struct NameCase {
    const char* uri;
    const char* name;
    bool usable;
};

// Names each instance by its URI, quoted.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.uri));
}

class LocalNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LocalNameTest, TakesTheTextAfterTheLastSlash) {
    const std::string name = FileNameOfUri(GetParam().uri);
    EXPECT_EQ(name, GetParam().name);
    EXPECT_EQ(IsUsableLocalFileName(name), GetParam().usable);
}

// The name is everything after the last slash, query text included. Empty, dot and double-dot
// names, backslashes, a drive colon, ? or * and a tab make it unusable, while non-ASCII letters
// are allowed.
INSTANTIATE_TEST_SUITE_P(
    Uris, LocalNameTest,
    ::testing::Values(NameCase{"http://h/files/a.part1.rar", "a.part1.rar", true},
                      NameCase{"http://h/x/y/setup.exe", "setup.exe", true},
                      NameCase{"http://h/files/地圖.rar", "地圖.rar", true},
                      NameCase{"http://h/files/", "", false},
                      NameCase{"http://h/files/..", "..", false},
                      NameCase{"http://h/files/.", ".", false},
                      NameCase{"http://h/files/..\\..\\evil.rar", "..\\..\\evil.rar", false},
                      NameCase{"http://h/files/C:evil.rar", "C:evil.rar", false},
                      NameCase{"http://h/get?name=a*.rar", "get?name=a*.rar", false},
                      NameCase{"http://h/files/a\tb.rar", "a\tb.rar", false}));

TEST(DownloadFolder, IsBesideTheProgram) {
    // The given folder, trailing backslash included, gets 更新精靈 and a closing backslash appended.
    EXPECT_EQ(DownloadFolderOf("Z:\\opt\\quorva\\"), "Z:\\opt\\quorva\\更新精靈\\");
}

// Counts UTF-8 characters, not bytes: three Chinese characters span 9 bytes and are kept whole.
// 300 one-byte characters are cut to 255, so kMaxErrorTextCharacters allows 255 characters.
TEST(TruncateCharacters, CountsCharactersNotBytes) {
    EXPECT_EQ(TruncateCharacters("下載失敗abc", 3), "下載失");
    EXPECT_EQ(TruncateCharacters("abc", 3), "abc");
    EXPECT_EQ(TruncateCharacters("abcd", 3), "abc");
    EXPECT_EQ(TruncateCharacters(std::string(300, 'x'), kMaxErrorTextCharacters).size(), 255u);
}

}  // namespace
