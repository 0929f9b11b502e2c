/*
 * Checks the update-note page: which release-note file it picks, how the bytes are decoded, and
 * how the text is shown. ReleaseNoteCandidates lists the files in order: the first-extract folder,
 * then a TW folder under the first DestDir of the SD card folder, then Maps and Maps\TW under the
 * data root. PackageDataRoot derives that data root from the POI path format. The page shows the
 * first candidate that opens, or a fixed message when none does. DecodeReleaseNote and IsValidUtf8
 * are also tested on their own.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "app/page_table.h"
#include "page_harness.h"
#include "pages/CUpdateNoteDlg.h"
#include "pages/release_note.h"
#include "support/named_case.h"
#include "support/test_folder.h"

namespace {

// The four candidates' places in an extracted update, each with its own text
// in its own encoding.
struct Candidate {
    const char* file;   // below the test folder
    const char* bytes;  // as stored
    const char* shown;  // as the page shows it
};

const Candidate kFirst{"ex/first/Release Note.txt", "第一份說明 UTF-8\r\n", "第一份說明 UTF-8\n"};
const Candidate kDestTw{"ex/SDCard/KT_Way/Maps/TW/Release Note.txt",
                        "\xb2\xc4\xa4\x47\xa5\xf7 Big5",  // 第二份 in Big5
                        "第二份 Big5"};
const Candidate kDataMaps{"ex/SDCard/Navi/Maps/Release Note.txt", "\xEF\xBB\xBF第三份 with BOM",
                          "第三份 with BOM"};
const Candidate kDataMapsTw{"ex/SDCard/Navi/Maps/TW/Release Note.txt",
                            "\xFF\xFE\x2c\x7b\xdb\x56\xfd\x4e",  // 第四份 in UTF-16LE
                            "第四份"};

struct OrderCase : NamedCase {
    std::vector<const Candidate*> present;
    bool withPoiFormat;
    bool withDestDir;
    const Candidate* shown;  // null: the "no release note" text
};

class ReleaseNoteOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(ReleaseNoteOrder, ThePageShowsTheFirstCandidateThatOpens) {
    const OrderCase& c = GetParam();
    TestFolder folder;
    for (const Candidate* candidate : c.present) {
        folder.WriteFile(candidate->file, candidate->bytes);
    }
    PageUnderTest t;
    const std::string root = "Z:" + folder.path();
    t.state.ExtractRoot = root + "\\ex\\";
    t.state.SDCardFolder = "SDCard";
    t.state.FirstExtractFolder = root + "\\ex\\first\\";
    if (c.withDestDir) {
        t.state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
    }
    if (c.withPoiFormat) {
        // The text between %s and Save, here Navi\, places the data root at ExtractRoot +
        // SDCardFolder + Navi\, in upper case. The third and fourth candidates sit under that
        // root.
        t.state.MyPoiPathFormat = "%sNavi\\Save\\QVAPOI17.dat";
    }
    t.Build(10);
    auto* box = t.page->ControlAs<QPlainTextEdit>(1011);
    ASSERT_NE(box, nullptr);
    const std::string text = Utf8(box->toPlainText());
    const auto& page = static_cast<CUpdateNoteDlg&>(*t.page);
    // When no candidate opens, the page shows its fixed message and leaves NotePath empty.
    if (c.shown == nullptr) {
        EXPECT_EQ(text, "無法取得有效的圖資更新內容說明文件!");
        EXPECT_EQ(page.NotePath(), "");
    } else {
        EXPECT_EQ(text, c.shown->shown);
        EXPECT_NE(page.NotePath(), "");
    }
    // The box is read-only in every case, whichever text it shows.
    EXPECT_TRUE(box->isReadOnly());
}

// Each case drops the winner of the case before it, so the order is proved one step at a time.
// Without DestDir the TW candidate is skipped even when its file exists. Without the POI format
// both data-root candidates are skipped.
INSTANTIATE_TEST_SUITE_P(
    Candidates, ReleaseNoteOrder,
    testing::Values(
        OrderCase{"FirstExtractFolderFirst",
                  {&kFirst, &kDestTw, &kDataMaps, &kDataMapsTw},
                  true,
                  true,
                  &kFirst},
        OrderCase{
            "ThenTheDestDirTwFolder", {&kDestTw, &kDataMaps, &kDataMapsTw}, true, true, &kDestTw},
        OrderCase{"ThenMapsOfTheDataRoot", {&kDataMaps, &kDataMapsTw}, true, true, &kDataMaps},
        OrderCase{"ThenMapsTwOfTheDataRoot", {&kDataMapsTw}, true, true, &kDataMapsTw},
        OrderCase{"NoneFoundSaysSo", {}, true, true, nullptr},
        OrderCase{
            "WithoutDestDirTheSecondIsSkipped", {&kDestTw, &kDataMaps}, true, false, &kDataMaps},
        OrderCase{"WithoutPoiFormatNoDataRoot", {&kDataMaps, &kDataMapsTw}, false, true, nullptr}),
    CaseName());

TEST(ReleaseNoteCandidates, DataRootIsThePoiPathBeforeSaveInUpperCase) {
    WizardState state;
    state.ExtractRoot = "Z:\\tmp\\Work\\";
    state.SDCardFolder = "SDCard";
    state.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
    EXPECT_EQ(PackageDataRoot(state), "Z:\\TMP\\WORK\\SDCARD\\");
    state.FirstExtractFolder = "Z:\\tmp\\Work\\SDCard\\Maps\\";
    state.DestDir = {"\\Maps\\", "\\"};
    EXPECT_EQ(ReleaseNoteCandidates(state),
              (std::vector<std::string>{"Z:\\tmp\\Work\\SDCard\\Maps\\Release Note.txt",
                                        "Z:\\tmp\\Work\\SDCard\\Maps\\TW\\Release Note.txt",
                                        "Z:\\TMP\\WORK\\SDCARD\\Maps\\Release Note.txt",
                                        "Z:\\TMP\\WORK\\SDCARD\\Maps\\TW\\Release Note.txt"}));
    state.MyPoiPathFormat = "%sQVAPOI17.dat";
    // With no Save in the format there is no data root.
    EXPECT_EQ(PackageDataRoot(state), std::nullopt);
}

TEST(ReleaseNoteCandidates, NothingIsLookedForInTheCurrentFolder) {
    // Before the extraction has named its folders, the candidates would be
    // bare names relative to wherever the program runs.
    WizardState state;
    state.SDCardFolder = "SDCard";
    state.DestDir = {"\\Maps\\", "\\"};
    state.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
    EXPECT_TRUE(ReleaseNoteCandidates(state).empty());
}

struct DecodeCase : NamedCase {
    std::string bytes;
    std::string text;
};

class ReleaseNoteDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(ReleaseNoteDecoding, ReadsTheTextAsItWasWritten) {
    EXPECT_EQ(DecodeReleaseNote(GetParam().bytes), GetParam().text);
}

// A UTF-16 byte-order mark sets the byte order, and a UTF-8 mark is dropped. Text without a mark
// that passes as UTF-8 stays as it is; the Big5 case is read as Big5. Decoding stops at the first
// NUL. After a UTF-8 mark, a bad byte becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ReleaseNoteDecoding,
    testing::Values(
        DecodeCase{"Big5", "\xb9\xcf\xb8\xea\xa7\xf3\xb7\x73", "圖資更新"},
        DecodeCase{"Utf8WithoutMark", "圖資更新 2024", "圖資更新 2024"},
        DecodeCase{"Utf8WithMark", "\xEF\xBB\xBF圖資", "圖資"},
        DecodeCase{"Utf16LittleEndian", std::string("\xFF\xFE\x16\x57\xC7\x8C", 6), "圖資"},
        DecodeCase{"Utf16BigEndian", std::string("\xFE\xFF\x57\x16\x8C\xC7", 6), "圖資"},
        DecodeCase{"Utf16SurrogatePair", std::string("\xFF\xFE\x3D\xD8\x97\xDE", 6), "\U0001F697"},
        DecodeCase{"Ascii", "Map 2024\r\n", "Map 2024\r\n"},
        DecodeCase{"EndsAtTheFirstNul", std::string("ab\0cd", 5), "ab"},
        DecodeCase{"Utf8MarkWithABrokenByte",
                   "\xEF\xBB\xBF"
                   "a\xFF"
                   "b",
                   "a\uFFFDb"},
        DecodeCase{"Empty", "", ""}),
    CaseName());

TEST(Utf8Check, RefusesOverlongSurrogateAndTruncatedForms) {
    EXPECT_TRUE(IsValidUtf8("圖 a \U0001F697"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE5\x9C"));          // cut short
    EXPECT_FALSE(IsValidUtf8("\xb9\xcf\xb8\xea"));  // Big5
}

TEST(UpdateNotePage, BackIsHiddenAndLongLinesWrap) {
    TestFolder folder;
    // The note is one 400-character line with no break. It must wrap to the box width and reach
    // the box whole.
    folder.WriteFile("n/Release Note.txt", std::string(400, 'x'));
    PageUnderTest t;
    t.state.FirstExtractFolder = "Z:" + folder.path() + "\\n\\";
    t.Build(10);
    RunPage(*t.page, [](CKioskDialog& page) {
        // These checks run inside the page run, because visibility only means something once the
        // page is shown. The second button must stay hidden even then.
        EXPECT_FALSE(page.Control(kControlSecond)->isVisible());
        auto* box = page.ControlAs<QPlainTextEdit>(1011);
        EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(box->toPlainText().size(), 400);
        page.EndPage(kControlCancel);
    });
}

}  // namespace
