/*
 * Checks the resources built into the pages: the conversion from dialog units to pixels, the
 * parsed dialog templates with their control ids and flags, the parser's errors for bad template
 * text, the skin bitmaps at scale one and two, the icon sizes, and the encoding of the licence
 * text. Tests that load resources create App() first.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "page_harness.h"
#include "pages/DialogTemplate.h"
#include "pages/PageResources.h"
#include "platform/code_page.h"
#include "support/named_case.h"

namespace {

TEST(DialogUnits, TheOneConversionMakesATemplateTheSkinsSize) {
    struct Case {
        DialogUnits units;
        PixelRect pixels;
    };
    // The expected values fit a factor of 2.25 across and 2.5 down, with the result cut toward
    // zero. For example, 234*2.25 = 526.5 gives 526 and 169*2.5 = 422.5 gives 422. In the last row
    // 3 becomes 6 across and 7 down.
    const Case cases[] = {
        {{0, 0, 284, 192}, {0, 0, 639, 480}},       // a page
        {{234, 169, 38, 16}, {526, 422, 85, 40}},   // Next
        {{195, 169, 38, 16}, {438, 422, 85, 40}},   // Back
        {{18, 57, 250, 106}, {40, 142, 562, 265}},  // the licence box
        {{1, 1, 3, 3}, {2, 2, 6, 7}},               // truncated, not rounded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogUnitsToPixels(c.units), c.pixels)
            << c.units.x << "," << c.units.y << "," << c.units.width << "," << c.units.height;
    }
}

TEST(DialogTemplates, EveryDialogOfTheWizardIsThereWithItsControls) {
    App();
    struct Expect {
        int dialog;
        std::vector<int> controls;
    };
    // Each dialog must contain at least the listed ids. Extra controls are not checked.
    const Expect expected[] = {
        {100, {128, 1}},
        {311, {1, 2}},
        {312, {1000, 1, 1001}},
        {314, {1, 1000, 1002, 1001}},
        {332, {1, 1000, 1015, 1003, 1004, 1005, 1006, 1007, 1010}},
        {334, {1, 1000, 1019}},
        {335, {1, 1000, 1013, 1014}},
        {336, {1, 1000, 1011}},
        {358, {1, 1000}},
        {359, {1, 1000}},
        {360, {1, 1000, 1036, 1025, 1037}},
        {361, {1, 1000, 1015, 1003, 1007}},
        {362, {1, 1000, 1020, 1035}},
        {364, {1, 1000}},
    };
    for (const Expect& e : expected) {
        const DialogTemplate& dialog = DialogTemplateOf(e.dialog);
        EXPECT_EQ(dialog.id, e.dialog);
        for (int id : e.controls) {
            EXPECT_NE(dialog.Find(id), nullptr) << "dialog " << e.dialog << " control " << id;
        }
        // Dialog 100 is the only listed dialog excused from the 284 by 192 page size.
        if (e.dialog != 100) {
            EXPECT_EQ(dialog.width, 284) << e.dialog;
            EXPECT_EQ(dialog.height, 192) << e.dialog;
        }
    }
    // Only control 1001 of dialog 312 is checked for kind and flags: it must be a read-only,
    // multi-line, vertically scrolling edit.
    const ControlTemplate* licence = DialogTemplateOf(312).Find(1001);
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->kind, ControlKind::Edit);
    EXPECT_TRUE(licence->Has(kFlagReadOnly) && licence->Has(kFlagMultiLine) &&
                licence->Has(kFlagVScroll));
    EXPECT_EQ(DialogTemplateOf(311).Find(1)->text, "下一步");
    EXPECT_EQ(DialogTemplateOf(311).Find(1)->kind, ControlKind::DefPushButton);
}

struct BadTemplate : NamedCase {
    const char* text;
    const char* error;
};

class MalformedTemplates : public testing::TestWithParam<BadTemplate> {};

// A bad template gives no dialogs at all, even when an earlier dialog parsed, as in
// DuplicateDialog. The error names the fault and the line it was found on, counting from 1.
TEST_P(MalformedTemplates, AreRefusedWithTheLineAndTheFault) {
    std::string error;
    EXPECT_TRUE(ParseDialogTemplates(GetParam().text, error).empty());
    EXPECT_EQ(error, GetParam().error);
}

// A missing END shows only when the text runs out, so that message carries no line number.
INSTANTIATE_TEST_SUITE_P(
    Parser, MalformedTemplates,
    testing::Values(
        BadTemplate{"UnknownKind", "DIALOG 1 10 10 \"\"\n  SLIDER 5 \"\" 1 1 1 1\nEND\n",
                    "line 2: unknown control kind SLIDER"},
        BadTemplate{"UnknownFlag", "DIALOG 1 10 10 \"\"\n  LTEXT 5 \"a\" 1 1 1 1 BOLD\nEND\n",
                    "line 2: unknown flag BOLD"},
        BadTemplate{"MissingNumber", "DIALOG 1 10 10 \"\"\n  LTEXT 5 \"a\" 1 1 1\nEND\n",
                    "line 2: expected KIND id \"text\" x y width height [flags]"},
        BadTemplate{"UnclosedQuote", "DIALOG 1 10 10 \"\"\n  LTEXT 5 \"a 1 1 1 1\nEND\n",
                    "line 2: a quoted text is not closed"},
        BadTemplate{"ControlOutsideDialog", "LTEXT 5 \"a\" 1 1 1 1\n",
                    "line 1: control outside a DIALOG"},
        BadTemplate{"DuplicateControl",
                    "DIALOG 1 10 10 \"\"\n LTEXT 5 \"a\" 1 1 1 1\n LTEXT 5 \"b\" 1 1 1 1\nEND\n",
                    "line 3: control 5 appears twice"},
        BadTemplate{"DuplicateDialog", "DIALOG 1 10 10 \"\"\nEND\nDIALOG 1 10 10 \"\"\nEND\n",
                    "line 3: dialog 1 is defined twice"},
        BadTemplate{"NoEnd", "DIALOG 7 10 10 \"\"\n", "dialog 7 has no END"}),
    CaseName());

// -1 marks a control without an id, and such controls may repeat. Lines beginning with # are
// skipped. Quoted text keeps its spaces, and flags follow the four numbers.
TEST(DialogTemplates, ControlsWithoutAnIdMayRepeatAndKeepTheirOrder) {
    std::string error;
    const auto dialogs = ParseDialogTemplates(
        "# comment\nDIALOG 9 20 30 \"T\"\n  LTEXT -1 \"a b\" 1 2 3 4\n"
        "  LTEXT -1 \"c\" 5 6 7 8 HIDDEN DISABLED\n  DEFPUSHBUTTON 1 \"OK\" 0 0 1 1\nEND\n",
        error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(dialogs.size(), 1u);
    const DialogTemplate& d = dialogs[0];
    EXPECT_EQ(d.caption, "T");
    ASSERT_EQ(d.controls.size(), 3u);
    EXPECT_EQ(d.controls[0].text, "a b");
    EXPECT_EQ(d.controls[1].units.x, 5);
    EXPECT_TRUE(d.controls[1].Has(kFlagHidden) && d.controls[1].Has(kFlagDisabled));
    EXPECT_EQ(d.controls[2].kind, ControlKind::DefPushButton);
}

// The scale-2 pixmap has twice the pixels, but its device pixel ratio makes it report the same
// device-independent size as the scale-1 one. An id with no bitmap, such as 999, gives a null
// pixmap.
TEST(Pictures, EverySkinIsCompiledInAtItsSizeAndTwiceItsSize) {
    App();
    struct Picture {
        int id;
        QSize size;
    };
    const Picture pictures[] = {
        {308, {640, 480}}, {309, {640, 480}}, {310, {640, 480}},
        {337, {640, 480}}, {338, {640, 480}}, {341, {640, 480}},
        {354, {640, 480}}, {339, {33, 33}},   {340, {33, 33}},
    };
    for (const Picture& p : pictures) {
        const QPixmap normal = LoadBitmap(p.id, 1.0);
        const QPixmap large = LoadBitmap(p.id, 2.0);
        EXPECT_EQ(normal.size(), p.size) << p.id;
        EXPECT_EQ(large.size(), p.size * 2) << p.id;
        EXPECT_EQ(large.deviceIndependentSize().toSize(), p.size) << p.id;
    }
    EXPECT_TRUE(LoadBitmap(999, 1.0).isNull());
    const QIcon icon = ApplicationIcon();
    // The icon must give a pixmap of exactly each listed side.
    for (int side : {16, 32, 48, 256}) {
        EXPECT_EQ(icon.pixmap(QSize(side, side), 1.0).size(), QSize(side, side)) << side;
    }
}

TEST(LicenceText, IsBig5WithCrLfLineEndsAndReadsBackWithoutLoss) {
    App();
    // The licence stays as raw bytes. It must have no NUL, every LF must follow a CR, it must end
    // in CRLF, and converting it from code page 950 must report no loss.
    const QByteArray big5 = LicenceText();
    ASSERT_FALSE(big5.isEmpty());
    EXPECT_EQ(big5.indexOf('\0'), -1);
    // The two counts match only when every line feed is part of a CRLF pair.
    EXPECT_EQ(big5.count('\n'), big5.count("\r\n")) << "a line end without CR";
    EXPECT_TRUE(big5.endsWith("\r\n"));
    bool lossless = false;
    const std::string text =
        platform::Cp950ToUtf8(std::string_view(big5.constData(), big5.size()), &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_NE(text.find("使用授權合約"), std::string::npos);
    EXPECT_NE(text.find("(02)5550-0100"), std::string::npos);
    // Stored as Big5, not as UTF-8.
    EXPECT_EQ(big5.indexOf("使用授權合約"), -1);
}

}  // namespace
