/*
 * Builds each wizard page and the about dialog, shows it, pictures it and checks that the picture
 * carries a skin rather than a blank or the plain window colour. Each picture is saved as a PNG
 * for a person to look at. Picture runs queued events before grabbing. SkinProblems samples every
 * second pixel in both directions and returns its findings as a string that is empty when there
 * are none. The last test hands a bare CKioskDialog to the same check, which shows that the check
 * can fail.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QSet>

#include "page_harness.h"
#include "pages/CAboutDlg.h"
#include "support/test_folder.h"

namespace {

// build/page-shots beside the test's folder (build/tests), or QUORVA_PAGE_SHOTS.
QString ShotsFolder() {
    const QByteArray chosen = qgetenv("QUORVA_PAGE_SHOTS");
    const QString folder =
        chosen.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../page-shots")
                         : QString::fromLocal8Bit(chosen);
    // mkpath also makes any missing parents. A relative folder taken from the variable is resolved
    // against the current directory and returned as an absolute path.
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// Shows the widget, lets its posted messages run, and pictures it.
QImage Picture(QWidget& widget) {
    widget.show();
    // Five fixed passes let events posted by show, and any events those post, run before the grab.
    // Nothing waits on a condition.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    // In RGB32 every pixel is an opaque QRgb, so it can be compared directly with the window
    // colour's rgb().
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    widget.hide();
    return image;
}

// What is wrong with the picture of a page that should show its skin: too
// few colours (blank), or the plain window colour that a page without its
// skin shows everywhere. Empty when nothing is.
std::string SkinProblems(const QImage& image, const QColor& windowColour) {
    if (image.isNull()) {
        return "no picture";
    }
    QSet<QRgb> colours;
    int plain = 0;
    const QRgb window = windowColour.rgb();
    // Only every second column and row is read, about a quarter of the pixels. The sampled count
    // below covers the same grid: a 640x480 picture gives 320*240 = 76800 samples.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb pixel = image.pixel(x, y);
            colours.insert(pixel);
            plain += pixel == window ? 1 : 0;
        }
    }
    const int sampled = ((image.width() + 1) / 2) * ((image.height() + 1) / 2);
    std::string problems;
    // A picture with fifty or fewer distinct sampled colours counts as blank.
    if (colours.size() <= 50) {
        problems += "looks blank; ";
    }
    // The page fails if one sample in twenty or more has the window colour (3840 of 76800 at
    // 640x480). It also fails if the single pixel 4 in from the left edge at mid-height has that
    // colour.
    if (plain >= sampled / 20 || image.pixel(4, image.height() / 2) == window) {
        problems += "shows the plain window colour; ";
    }
    return problems;
}

QColor WindowColour() {
    return App().palette().color(QPalette::Window);
}

struct ShotCase {
    const char* name;
    int page;
    int failReason;
    int androidPackage;
};

std::ostream& operator<<(std::ostream& out, const ShotCase& c) {
    return out << c.name;
}

class PageShot : public testing::TestWithParam<ShotCase> {};

TEST_P(PageShot, RendersItsSkinAndIsSavedForALook) {
    const ShotCase& c = GetParam();
    TestFolder folder;
    PageUnderTest t;
    // The case's numbers go into the state before Build, so the page is built from them.
    t.state.FailReason = c.failReason;
    t.state.AndroidPackage = c.androidPackage;
    t.state.VersionList = {{"TR27", 0}, {"TRV5", 1}};
    // A release note in Big5 for the update-note page.
    folder.WriteFile("x/Release Note.txt",
                     "\xa6\x61\xb9\xcf\xa7\xf3\xb7\x73\xa4\xba\xae\x65\r\n"
                     "- \xb7\x73\xbc\x57 2024 \xa6\x7e\xb9\x44\xb8\xf4\xb8\xea\xae\xc6\r\n");
    // The drive prefix and trailing slash make the folder name in the form the page reads. The
    // note written above sits in its x subfolder.
    t.state.FirstExtractFolder = "Z:" + folder.path() + "/x/";
    t.Build(c.page);
    const QImage image = Picture(*t.page);
    EXPECT_EQ(SkinProblems(image, WindowColour()), "") << c.name;
    // EXPECT_EQ does not stop the test, so the picture is saved even when the skin check failed
    // and can still be looked at.
    EXPECT_TRUE(image.save(ShotsFolder() + QStringLiteral("/%1.png").arg(c.name)));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageShot,
    testing::Values(ShotCase{"page01-welcome", 1, 0, 0}, ShotCase{"page02-licence", 2, 0, 0},
                    ShotCase{"page03-notice", 3, 0, 0},
                    ShotCase{"page05-card-failure-read-only", 5, 1, 0},
                    ShotCase{"page05-card-failure-no-permission", 5, 6, 0},
                    ShotCase{"page05-card-failure-no-map-data", 5, 0, 0},
                    ShotCase{"page05-card-failure-no-update", 5, 4, 0},
                    ShotCase{"page05-card-failure-model-not-supported", 5, 5, 0},
                    ShotCase{"page10-release-notes", 10, 0, 0},
                    ShotCase{"page11-options", 11, 0, 0},
                    ShotCase{"page11-options-android", 11, 0, 1},
                    ShotCase{"page12-insert-card", 12, 0, 0}, ShotCase{"page14-trv5", 14, 0, 0}),
    [](const testing::TestParamInfo<ShotCase>& param) {
        // Test names may hold only letters, digits and underscores, so hyphens become underscores
        // here. The saved file name keeps its hyphens.
        std::string name = param.param.name;
        for (char& ch : name) {
            ch = ch == '-' ? '_' : ch;
        }
        return name;
    });

TEST(AboutShot, RendersItsGroundAndIsSavedForALook) {
    App();
    CAboutDlg about;
    const QImage image = Picture(about);
    EXPECT_EQ(SkinProblems(image, WindowColour()), "");
    EXPECT_TRUE(image.save(ShotsFolder() + QStringLiteral("/about.png")));
}

// The check above must catch a page whose skin is missing.
TEST(PageShotCheck, APageWithoutItsSkinIsCaught) {
    App();
    WizardState state;
    ScriptedMessageBoxes boxes;
    SharedRect rect;
    // A CKioskDialog built directly for dialog 358 has no skin. Its picture must be flagged for
    // showing the window colour.
    CKioskDialog bare(358, PageServices{state, boxes}, &rect);
    EXPECT_NE(SkinProblems(Picture(bare), WindowColour()).find("plain window colour"),
              std::string::npos);
}

}  // namespace
