// Pictures of the working pages with realistic content, saved to
// build/page-shots/ for a person to look at: radio buttons, a bar part-way,
// a filled log.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <thread>

#include "app/page_table.h"
#include "install_scene.h"
#include "page_harness.h"
#include "page_pictures.h"
#include "pages/CDecompressDlg.h"
#include "pages/CDownLoadDlg.h"
#include "pages/CInstallToCardDlg.h"
#include "pages/CModelListDlg.h"
#include "pages/CSDCardDetectDlg.h"
#include "rar4_writer.h"
#include "support/scoped_drive.h"
#include "working_pages_support.h"

namespace {

// Pictures the page as it is now and checks that it shows its skin.
void Shoot(CKioskDialog& page, const char* name) {
    // Grabs the widget into an image and converts it to RGB32, so pixel() reads plain colour
    // values for the blue check below; an ASSERT failing here returns from Shoot only, and the
    // calling test goes on, marked failed.
    const QImage image = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_EQ(image.size(), QSize(639, 480)) << name;
    // The skin's top band is dark blue, its body a lighter blue.
    EXPECT_LT(qBlue(image.pixel(4, 4)), 80) << name;
    EXPECT_TRUE(SavePicture(image, name)) << name;
}

// Two empty folders are mapped as drives E and F so the card page finds two cards. The declaration
// order matters: the page is destroyed first, then the drive mappings are undone, and the folders
// are deleted last.
TEST(WorkingPageShots, CardPageWithTwoCards) {
    TestFolder first;
    TestFolder second;
    ScopedDrive e('E', first.path());
    ScopedDrive f('F', second.path());
    PageUnderTest t;
    // Build is given the same page number that the picture names carry (page04).
    t.Build(4);
    // The picture is taken only once control 701 exists, so the shot shows the filled page rather
    // than one that is still being set up.
    RunPage(*t.page, [](CKioskDialog& page) {
        WhenReady(
            page, [&] { return page.Control(701) != nullptr; },
            [&] {
                Shoot(page, "page04-two-cards");
                // Ending the page with 0 lets RunPage return; WhenReady ends it with a different
                // code when its time runs out.
                page.EndPage(0);
            });
    });
}

TEST(WorkingPageShots, CardPageWithoutCard) {
    PageUnderTest t;
    t.Build(4);
    // With nothing to do in the callback, the page is pictured only after RunPage has returned.
    RunPage(*t.page, [](CKioskDialog&) {});
    Shoot(*t.page, "page04-no-card");
}

// Builds the model list page with thirteen models, presses the next-list button pressesDown times,
// picks the radio button with id 702 if the page shows one, and pictures the result.
void ModelListShot(int pressesDown, const char* name) {
    PageUnderTest t;
    t.state.ProductId = kProduct;
    const char* names[] = {"Altis", "Camry", "Corolla Cross", "Yaris",  "RAV4",  "Sienta", "Prius",
                           "Vios",  "C-HR",  "Wish",          "Innova", "Hiace", "Alphard"};
    for (int i = 0; i < 13; ++i) {
        // The ids run from 11 to 23. The first ten models carry the brand text in Chinese
        // characters and the last three carry TOYOTA, so both spellings appear on the list.
        t.state.ModelList.push_back(tagModel{i < 10 ? "豐田" : "TOYOTA", 1, names[i], 11 + i});
    }
    t.Build(6);
    RunPage(*t.page, [&](CKioskDialog& page) {
        // Presses happen inside the running page, so each one is handled by the page before the
        // picture is taken.
        for (int i = 0; i < pressesDown; ++i) {
            Press(page, CModelListDlg::kNextListPage);
        }
        // Clicking goes through ClickRadio, on the button's mark, so the choice is made as a user
        // would make it rather than by setting the state directly.
        if (auto* third = page.ControlAs<QRadioButton>(702)) {
            ClickRadio(*third);
        }
        Shoot(page, name);
        page.EndPage(0);
    });
}

TEST(WorkingPageShots, ModelListFirstPage) {
    ModelListShot(0, "page06-models-1of2");
}

TEST(WorkingPageShots, ModelListSecondPage) {
    ModelListShot(1, "page06-models-2of2");
}

TEST(WorkingPageShots, DownloadPagePartWay) {
    // One product whose Altis update has two files: 200 << 10 = 204800 bytes and 4 << 20 = 4194304
    // bytes. The large second file keeps the bar moving long enough to catch it part-way. The
    // "slow=150" entry is passed to the service as a fault.
    ServedCatalog catalog(
        {CatalogProductEntry{kProduct,
                             1,
                             "豐田",
                             1,
                             {{"Altis", 11}},
                             {"TRV5MAPDATA24xx03.part1.rar", "TRV5MAPDATA24xx03.part2.rar"}}},
        {{"TRV5MAPDATA24xx03.part1.rar", RarLikeBody(200 << 10, 1)},
         {"TRV5MAPDATA24xx03.part2.rar", RarLikeBody(4 << 20, 2)}},
        {"slow=150"});
    // Without a running service the page would have nothing to download, so the test stops here
    // and shows why the service failed to start.
    ASSERT_TRUE(catalog.running()) << catalog.startError();
    TestFolder program;
    PageUnderTest t;
    // The program folder is handed over in its Windows form, with a final backslash, as
    // WindowsFolder builds it.
    t.state.ExeFolder = WindowsFolder(program.path());
    t.state.ModelCode = kVersion;
    t.state.UpdateVersionText = "【豐田】- Altis";
    // Fills the state's file URIs and hashes from the service's own update list for this product
    // and model 11, as the model list page would.
    catalog.FillUpdateLists(t.state);
    // The answer is queued before Build, so it is already there when the page shows its first box.
    t.boxes.Answer(kAnswerYes);
    t.Build(7);
    auto* page = qobject_cast<CDownLoadDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    auto* bar = page->ControlAs<QProgressBar>(CDownLoadDlg::kProgressBar);
    // The bar pointer is taken before RunPage and read from the polling timer; the picture waits
    // until the bar is past 55, with up to 60000 ms allowed.
    RunPage(*page, [&](CKioskDialog& shown) {
        WhenReady(
            shown, [&] { return bar->value() > 55; },
            [&] {
                Shoot(shown, "page07-downloading");
                // The page is closed while the download is still running, so the worker has to be
                // waited for below.
                shown.close();
            },
            60000);
    });
    // The worker must end before the catalog and the program folder go out of scope, because it
    // may still be using both.
    EXPECT_TRUE(WaitForWorkerEnd(page->Worker()));
}

// No update lists are filled, so the download page has no files; once it has answered its box, it
// shows only the Leave button.
TEST(WorkingPageShots, DownloadPageWithNothingToDownload) {
    PageUnderTest t;
    t.state.UpdateVersionText = "【豐田】- Altis";
    t.boxes.Answer(kAnswerOk);
    t.Build(7);
    RunPage(*t.page, [](CKioskDialog& page) {
        WhenReady(
            page, [&] { return page.Button(kControlLeave)->isVisible(); },
            [&] {
                Shoot(page, "page07-nothing-to-download");
                page.EndPage(0);
            });
    });
}

// Only the name and the data are set; every other field keeps the defaults of Rar4Entry.
rarfixture::Rar4Entry Entry(const std::string& name, const std::string& data) {
    rarfixture::Rar4Entry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

// Writes a multi-volume map archive and a single NAVI archive into the download folder, runs the
// extraction page until its worker ends, and checks the final status and the length of the log
// before the picture. When damaged is true, one NAVI entry carries a bad CRC.
void DecompressShot(bool damaged, const char* name) {
    TestFolder program;
    const std::string downloads = program.path() + "/更新精靈";
    std::vector<rarfixture::Rar4Entry> maps;
    const char* areas[] = {"Taipei",  "NewTaipei", "Taoyuan", "Taichung", "Tainan", "Kaohsiung",
                           "Keelung", "Hsinchu",   "Miaoli",  "Changhua", "Nantou", "Yunlin"};
    for (const char* area : areas) {
        // Twelve areas with two entries each make 24 map entries holding 12 × (2000 + 3000) =
        // 60000 bytes.
        maps.push_back(Entry(std::string("TW_") + area + "_2403.hdr", RarLikeBody(2000, 1)));
        maps.push_back(Entry(std::string("TW_") + area + "_2403VR_HD.pak", RarLikeBody(3000, 2)));
    }
    rarfixture::Rar4Options set;
    // 15000-byte volumes split the roughly 60000 bytes of map data over several volumes, so the
    // page has to follow a volume chain.
    set.volumeSize = 15000;
    std::filesystem::create_directories(downloads);
    ASSERT_TRUE(rarfixture::WriteRar4Archive(downloads + "/MAP.rar", maps, set).ok());
    rarfixture::Rar4Options single;
    // Only the font entry is marked bad, so the two NAVI entries before it are still written
    // before the error.
    if (damaged) {
        single.badCrcEntry = "NEWNAVI/bghkgtr00m.ttf";
    }
    ASSERT_TRUE(rarfixture::WriteRar4Archive(downloads + "/NAVI.rar",
                                             {Entry("NEWNAVI/Organic/o.dat", "organic"),
                                              Entry("NEWNAVI/wayfinder.exe", "program"),
                                              Entry("NEWNAVI/bghkgtr00m.ttf", "font")},
                                             single)
                    .ok());
    PageUnderTest t;
    t.state.ExeFolder = WindowsFolder(program.path());
    t.state.SDCardFolder = "SDCard";
    t.state.ModelCode = "TR8";
    t.state.NaviFolder = "\\KT_Way";
    t.state.NaviExeName = "KT_Way.exe";
    // Each entry of DestDir is paired by position with the entry at the same position in
    // SrcFileNames.
    t.state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
    t.state.UpdateType = "OBU";
    t.state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};
    // Every box is answered, not just the first one, because the failed run may show more than
    // one.
    t.boxes.AnswerEveryBoxWith(kAnswerOk);
    t.Build(8);
    auto* page = qobject_cast<CDecompressDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    // Because the callback is empty, completion is awaited through WaitForWorkerEnd rather than
    // inside the page.
    RunPage(*page, [](CKioskDialog&) {});
    ASSERT_TRUE(WaitForWorkerEnd(page->Worker()));
    // The exact status text for success and for failure tells the two runs apart; the expected
    // strings are compared byte for byte.
    EXPECT_EQ(page->Session().StatusText(), damaged ? "解壓縮發生錯誤!!!" : "所有檔案解壓縮完成.");
    // More than 20 log lines shows that the log is filled, with one line per extracted entry as
    // well as the status lines.
    EXPECT_GT(page->ControlAs<QPlainTextEdit>(CDecompressDlg::kLogBox)->blockCount(), 20);
    Shoot(*page, name);
}

TEST(WorkingPageShots, DecompressPageDone) {
    DecompressShot(false, "page08-extracted");
}

TEST(WorkingPageShots, DecompressPageFailed) {
    DecompressShot(true, "page08-extraction-failed");
}

// The install of a card image, pictured while the copy is held part-way at a
// named pipe in the image, and once it has finished.
TEST(WorkingPageShots, InstallPageCopyingAndDone) {
    InstallScene scene;
    PageUnderTest& t = scene.t;
    std::map<std::string, std::string> image;
    for (int i = 0; i < 12; ++i) {
        // 24 files of 1 MiB each. b-gate.pak sorts after the twelve "a" files and before the
        // twelve "c" files, which places the gate near the middle of the copy.
        image["KT_Way/Maps/a" + std::to_string(10 + i) + ".pak"] = RarLikeBody(1 << 20, i);
        image["KT_Way/Maps/c" + std::to_string(10 + i) + ".pak"] = RarLikeBody(1 << 20, i);
    }
    WriteFiles(scene.Image(), image);
    // The gate is made after the image files are written, so WriteFiles does not put a plain file
    // at the pipe's path.
    CopyGate gate(scene.Image() + "/KT_Way/Maps/b-gate.pak");
    scene.WriteSmallCard();
    t.boxes.Answer(kAnswerOk);
    // Answered OK in advance, for the box the page shows before it starts copying.
    CInstallToCardDlg* page = &scene.BuildPage();
    auto* bar = page->ControlAs<QProgressBar>(CInstallToCardDlg::kProgressBar);
    RunPage(*page, [&](CKioskDialog& shown) {
        WhenReady(
            shown,
            [&] {
                // All three conditions must hold together: the copy is held at the gate, the bar
                // shows at least 40, and the status line names a copy. Only then is the picture a
                // true part-way shot.
                return gate.Reached() && bar->value() >= 40 &&
                       page->StatusLine().startsWith(QStringLiteral("Copy to"));
            },
            [&] {
                Shoot(shown, "page13-copying");
                // Releasing the gate hands the held copy an empty file and lets the install run to
                // its end; the second WhenReady starts its polling only from this point.
                gate.Release();
                // The last status line shows once the copy's queued ones have.
                WhenReady(
                    shown,
                    [&] {
                        return page->Install().Completed() &&
                               page->StatusLine() == QStringLiteral("更新完成.");
                    },
                    [&] {
                        Shoot(shown, "page13-done");
                        shown.EndPage(0);
                    });
            });
    });
}

}  // namespace

namespace {

// The install after a copy error: the user's files are back, the box named
// the backup, and "離開" is what is left.
TEST(WorkingPageShots, InstallPageAfterACopyError) {
    InstallScene scene;
    PageUnderTest& t = scene.t;
    // The card holds a folder named readme.txt, and the image has a file with that name, so
    // copying readme.txt cannot succeed.
    WriteFiles(scene.Image(), {{"KT_Way/Maps/new.hdr", "new"}, {"readme.txt", "read me"}});
    // A folder stands where the image has a file.
    WriteFiles(scene.card.path(), {{"KT_Way/Maps/old.hdr", "old"},
                                   {"KT_Way/Save/QVAPOI17.dat", "poi"},
                                   {"readme.txt/keep.txt", "in the way"}});
    // Every box gets OK, including the one that names the backup after the failure.
    t.boxes.AnswerEveryBoxWith(kAnswerOk);
    CInstallToCardDlg* page = &scene.BuildPage();
    // The picture is taken only once the install reports that it was abandoned, so it shows the
    // page in its final state after the error.
    RunPage(*page, [&](CKioskDialog& shown) {
        WhenReady(
            shown, [&] { return page->Install().Abandoned(); },
            [&] {
                Shoot(shown, "page13-copy-failed");
                shown.EndPage(0);
            });
    });
}

}  // namespace
