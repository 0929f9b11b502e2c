// Page 8 through the real page factory: a downloaded package of a volume set
// and a single archive, extracted into the card image by the real worker.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "app/page_table.h"
#include "app/strings.h"
#include "page_harness.h"
#include "pages/CDecompressDlg.h"
#include "rar4_writer.h"
#include "support/named_case.h"
#include "working_pages_support.h"

namespace {

namespace fs = std::filesystem;
using rarfixture::Rar4Entry;
using rarfixture::Rar4Options;

// Builds an entry from a name and its contents; every other Rar4Entry field keeps its default.
Rar4Entry File(const std::string& name, const std::string& data) {
    Rar4Entry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

std::vector<std::string> WriteArchive(const std::string& path,
                                      const std::vector<Rar4Entry>& entries,
                                      const Rar4Options& options = {}) {
    // Makes sure the archive's folder exists before the writer is called, since the scene writes
    // into a fresh program folder.
    fs::create_directories(fs::path(path).parent_path());
    const rarfixture::Rar4WriteResult written =
        rarfixture::WriteRar4Archive(path, entries, options);
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value; the volume paths are returned so GrownVolume can pick the last one.
    EXPECT_TRUE(written.ok()) << written.error;
    return written.volumes;
}

// Each value puts one fault into the scene; Sound has none.
enum class Package { Sound, GrownVolume, DamagedProgram, Missing, UnknownType };

// The program folder with the downloads, and the state the download page
// leaves for a unit whose data lies in "\KT_Way".
struct DecompressScene {
    explicit DecompressScene(Package package, int mapFiles = 4) {
        // These fields are set for every package, so Missing differs from Sound only in having no
        // archives written.
        WizardState& state = t.state;
        state.ExeFolder = WindowsFolder(program.path());
        state.SDCardFolder = "SDCard";
        state.ModelCode = "TR8";
        state.NaviFolder = "\\KT_Way";
        state.NaviExeName = "KT_Way.exe";
        state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
        // With this flag set, the Sound row expects TSTtab/t1.dat in KT_Way/TSTtab, one level
        // above the Maps folder that DestDir gives for the map keys.
        state.MoveTSTtabToUpLevel = 1;
        state.UpdateType = "OBU";
        state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};
        // Returns before anything is written, so both names in SrcFileNames point at files that do
        // not exist.
        if (package == Package::Missing) {
            return;
        }
        // The archives are still written, so the type is the only fault.
        if (package == Package::UnknownType) {
            // Only the exact spellings name a package type.
            state.UpdateType = "OBU-and";
        }
        std::vector<Rar4Entry> maps;
        for (int i = 0; i < mapFiles; ++i) {
            maps.push_back(File("m" + std::to_string(i) + ".key", RarLikeBody(3000, i)));
        }
        maps.push_back(File("TSTtab/t1.dat", "tst one"));
        Rar4Options set;
        // Four volumes or more: the set needs its first three.
        set.volumeSize = static_cast<uint64_t>(mapFiles) * 3000 / 4 + 1000;
        volumes = WriteArchive(Downloads() + "/MAP.rar", maps, set);
        if (package == Package::GrownVolume) {
            // Appends 9000 bytes to the set's last volume after it was written, for the row that
            // expects the volume size check to fail.
            std::ofstream(volumes.back(), std::ios::binary | std::ios::app)
                << std::string(9000, 'z');
        }
        Rar4Options single;
        if (package == Package::DamagedProgram) {
            // Marks one entry of NAVI.rar with a bad checksum; its row expects a CRC error.
            single.badCrcEntry = "NEWNAVI/bghkgtr00m.ttf";
        }
        WriteArchive(
            Downloads() + "/NAVI.rar",
            {File("NEWNAVI/Organic/o.dat", "organic"), File("NEWNAVI/wayfinder.exe", "program"),
             File("NEWNAVI/bghkgtr00m.ttf", "font")},
            single);
    }

    // The Sound row checks the card image at this folder plus SDCardFolder.
    std::string Downloads() const { return program.path() + "/更新精靈"; }

    // Declared before t, so the page that t owns is destroyed before the folder object holding its
    // files.
    TestFolder program;
    std::vector<std::string> volumes;
    PageUnderTest t;
};

struct DecompressRow : NamedCase {
    Package package;
    uint32_t expected;
    // Texts of the boxes, in the order they are shown.
    std::vector<std::string> boxes;
    const char* status;
    const char* inLog;  // a line the log box shows ("" for an empty log)
};

class DecompressPage : public testing::TestWithParam<DecompressRow> {};

TEST_P(DecompressPage, ExtractsAndGoesOnByItself) {
    const DecompressRow& row = GetParam();
    DecompressScene scene(row.package);
    // Every box gets OK, so the failing rows can show any number of boxes without running out of
    // answers.
    scene.t.boxes.AnswerEveryBoxWith(kAnswerOk);
    scene.t.Build(8);
    // Fails if the factory's page 8 is not a CDecompressDlg.
    auto* page = qobject_cast<CDecompressDlg*>(scene.t.page.get());
    ASSERT_NE(page, nullptr);
    // The body does nothing, because the page is expected to end by itself.
    const uint32_t result = RunPage(*page, [](CKioskDialog&) {});
    // Waits for the worker so the log, status and files are final before they are checked.
    ASSERT_TRUE(WaitForWorkerEnd(page->Worker()));

    EXPECT_EQ(result, row.expected) << std::hex << "result 0x" << result;
    EXPECT_EQ(scene.t.boxes.texts(), row.boxes);
    EXPECT_EQ(ControlText(*page, CDecompressDlg::kStatusLine), row.status);
    auto* log = page->ControlAs<QPlainTextEdit>(CDecompressDlg::kLogBox);
    const std::string shown = Utf8(log->toPlainText());
    if (std::string(row.inLog).empty()) {
        EXPECT_EQ(shown, "");
    } else {
        // Searching with the trailing newline requires the text to end a line, not just appear
        // inside one.
        EXPECT_NE(shown.find(std::string(row.inLog) + "\n"), std::string::npos) << shown;
    }
    // Neither button is visible once the page has ended by itself.
    EXPECT_FALSE(page->Button(kControlOk)->isVisible());
    EXPECT_FALSE(page->Button(kControlSecond)->isVisible());
    if (row.package == Package::Sound) {
        const std::string text = Utf8(log->toPlainText());
        EXPECT_NE(text.find("解壓縮 \\KT_Way\\Maps\\m0.key\n"), std::string::npos) << text;
        EXPECT_NE(text.find("解壓縮 \\NEWNAVI\\wayfinder.exe\n"), std::string::npos) << text;
        const std::string image = scene.program.path() + "/更新精靈/SDCard";
        // NAVI.rar holds no file of this name, yet the image must contain NaviExeName under the
        // navi folder.
        EXPECT_TRUE(fs::exists(image + "/KT_Way/KT_Way.exe"));
        EXPECT_TRUE(fs::exists(image + "/KT_Way/TSTtab/t1.dat"));
    }
}

// The second box of every failing row, after the box that names the failure.
const std::string kCannotUpdate = "此版本無法更新。";

// Only Sound moves on. Every failing row shows its failure box, then kCannotUpdate. The
// unsupported-type and missing-archive rows expect an empty log, and for the unsupported type the
// status line keeps its preparing text.
INSTANTIATE_TEST_SUITE_P(
    Pages, DecompressPage,
    testing::Values(DecompressRow{"SoundPackageLeadsToTheOptions",
                                  Package::Sound,
                                  ResultOf(PageEnd::ExtractionNext),
                                  {},
                                  "所有檔案解壓縮完成.",
                                  "總共解壓縮 9 個檔案，總容量為 0.00Gb"},
                    DecompressRow{"VolumeFailingTheSizeCheckEndsTheWizard",
                                  Package::GrownVolume,
                                  ResultOf(PageEnd::ExtractionCannotUpdate),
                                  {LoadString(IDS_EXTRACT_FAILED_BOX), kCannotUpdate},
                                  "解壓縮發生錯誤!!!",
                                  "錯誤代碼:10L - VOLUMECHK_ERROR"},
                    DecompressRow{"DamagedArchiveEndsTheWizard",
                                  Package::DamagedProgram,
                                  ResultOf(PageEnd::ExtractionCannotUpdate),
                                  {LoadString(IDS_EXTRACT_FAILED_BOX), kCannotUpdate},
                                  "解壓縮發生錯誤!!!",
                                  "錯誤代碼:3L - CRC_ERROR"},
                    DecompressRow{"UnsupportedPackageTypeEndsTheWizard",
                                  Package::UnknownType,
                                  ResultOf(PageEnd::ExtractionCannotUpdate),
                                  {LoadString(IDS_UNSUPPORTED_PACKAGE), kCannotUpdate},
                                  "資料準備中，請稍候...",
                                  ""},
                    DecompressRow{"NoArchiveEndsTheWizard",
                                  Package::Missing,
                                  ResultOf(PageEnd::ExtractionCannotUpdate),
                                  {LoadString(IDS_NO_VALID_ARCHIVE), kCannotUpdate},
                                  "找不到有效的壓縮檔案",
                                  ""}),
    CaseName());

TEST(DecompressPage, CloseAsksFirstAndYesCancelsTheExtraction) {
    // Enough files that the extraction is still running when the page closes.
    DecompressScene scene(Package::Sound, 3000);
    // The first close is answered No and the second Yes, both with the stop-worker box.
    scene.t.boxes.Answer(kAnswerNo);
    scene.t.boxes.Answer(kAnswerYes);
    scene.t.Build(8);
    auto* page = qobject_cast<CDecompressDlg*>(scene.t.page.get());
    ASSERT_NE(page, nullptr);
    auto* log = page->ControlAs<QPlainTextEdit>(CDecompressDlg::kLogBox);
    bool keptAfterNo = false;
    int64_t closeMs = 0;
    const uint32_t result = RunPage(*page, [&](CKioskDialog& shown) {
        // Closes only once the log shows a line, so the worker is known to be extracting.
        WhenReady(
            shown, [&] { return !log->toPlainText().isEmpty(); },
            [&] {
                shown.close();
                // The No answer must leave both the page and its worker in place.
                keptAfterNo = !shown.Ended() && CurrentWorker(scene.t.state) != nullptr;
                const auto start = std::chrono::steady_clock::now();
                // Times the second close; the check below bounds it at 4000 ms.
                shown.close();
                closeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
            });
    });
    // The checks below run only after the worker has finished.
    ASSERT_TRUE(WaitForWorkerEnd(page->Worker()));

    EXPECT_TRUE(keptAfterNo);
    EXPECT_EQ(result, ResultOf(PageEnd::ExtractionClose));
    EXPECT_EQ(scene.t.boxes.texts(),
              (std::vector<std::string>{LoadString(IDS_CONFIRM_STOP_WORKER),
                                        LoadString(IDS_CONFIRM_STOP_WORKER)}));
    // The worker saw the cancel at its next file, long before the wait ran out.
    EXPECT_LT(closeMs, 4000);
    EXPECT_EQ(CurrentWorker(scene.t.state), nullptr);
    // The status line must not show the all-extracted text, which shows the cancel stopped the
    // work before the last file.
    EXPECT_NE(page->Session().StatusText(), LoadString(IDS_ALL_FILES_EXTRACTED))
        << "the extraction ended early";
}

}  // namespace
