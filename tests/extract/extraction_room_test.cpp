// A PC disk without room for the card image: the extraction refuses before
// the first byte when the headers' sizes do not fit, and a disk that fills up
// anyway says that the disk is full rather than blaming the download. The
// image folder is a small tmpfs in a forked child; machines that forbid
// mounting skip these.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/strings.h"
#include "extract/ascii_text.h"
#include "extract/decompress_worker.h"
#include "extract_test_support.h"
#include "install/card_space_check.h"
#include "support/mounted_child.h"
#include "support/named_case.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"
#include "tree_snapshot.h"

namespace {

using extracttest::FileEntry;
using extracttest::RandomBytes;
using extracttest::SessionRig;
using extracttest::TreeOf;
using extracttest::WindowsFolder;

constexpr uint32_t kWaitMs = 30000;
constexpr uint64_t kMapBytes = 9000 + 5000;

// One line per report line: the boxes hold line breaks.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', '|');
    return text;
}

struct RoomCase : NamedCase {
    const char* options;  // of the tmpfs that holds the card image
    int boxId;            // whose text the failure box begins with
    const char* logCode;  // of the log's error line
    bool nothingWritten;
};

class ExtractionOnAFullDisk : public testing::TestWithParam<RoomCase> {};

TEST_P(ExtractionOnAFullDisk, EndsWithTheDiskBoxNotTheDownloadBox) {
    const RoomCase& c = GetParam();
    TestFolder exe;
    const std::string image = exe.MakeFolder("SDCard");
    extracttest::WriteArchive(exe.path() + "/MAP.rar", {FileEntry("m1.key", RandomBytes(9000, 1)),
                                                        FileEntry("m2.hdr", RandomBytes(5000, 2))});
    extracttest::WriteArchive(exe.path() + "/NAVI.rar", {FileEntry("NEWNAVI/n.exe", "program")});

    const ChildReport report = RunInChild(
        [&] {
            const uint32_t setup = MountPrivateTmpfs(image, "1m", false, [] { return true; });
            return setup == kReady ? MountMoreTmpfs(image, c.options) : setup;
        },
        [&] {
            SessionRig rig;
            WizardState& state = rig.state;
            state.ExeFolder = WindowsFolder(exe.path());
            state.ModelCode = "TR8";
            state.NaviFolder = "\\KT_Way";
            state.NaviExeName = "KT_Way.exe";
            state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
            state.UpdateType = "USER";
            state.SrcFileNames = {"MAP.rar", "NAVI.rar"};
            StartDecompressWorker(rig.session);
            const platform::EventHandle done = CurrentWorkerDoneEvent(state);
            std::vector<std::string> lines;
            if (!done || !done->Wait(kWaitMs)) {
                lines.push_back("ended=no");
                return lines;
            }
            lines.push_back("status=" + std::to_string(state.DecompressStatus));
            lines.push_back("box=" + OneLine(state.DecompressMessage));
            lines.push_back("log=" + OneLine(rig.session->LogText()));
            for (const std::string& entry : TreeOf(image)) {
                lines.push_back("entry=" + entry);
            }
            return lines;
        });

    if (report.setup != kReady) {
        GTEST_SKIP() << "cannot make the image folder: " << SetupText(report.setup);
    }
    ASSERT_EQ(report.Values("ended="), std::vector<std::string>{});
    EXPECT_EQ(report.Values("status="),
              std::vector<std::string>{std::to_string(kStatusExtractionFailed)});
    const std::string box = report.Values("box=").at(0);
    const std::string boxStart = OneLine(LoadString(c.boxId)).substr(0, 18);
    EXPECT_EQ(box.rfind(boxStart, 0), 0u) << box;
    EXPECT_EQ(box.find(OneLine(LoadString(IDS_EXTRACT_FAILED_BOX))), std::string::npos);
    EXPECT_NE(box.find("\\SDCard\\KT_Way\\Maps\\"), std::string::npos) << box;
    EXPECT_NE(report.Values("log=").at(0).find(c.logCode), std::string::npos)
        << report.Values("log=").at(0);
    if (c.nothingWritten) {
        // The refusal names what the headers declare, before any file exists.
        EXPECT_NE(box.find(ByteSizeText(kMapBytes)), std::string::npos) << box;
        // Only the empty destination folder, made to measure its disk.
        EXPECT_EQ(report.Values("entry="), std::vector<std::string>{"KT_Way/Maps/"});
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, ExtractionOnAFullDisk,
                         testing::Values(
                             // Smaller than the maps: refused before the first byte.
                             RoomCase{"ImageLargerThanTheFreeSpace", "size=8k", IDS_EXTRACT_NO_ROOM,
                                      "5L - WRITE_ERROR", true},
                             // Room for the bytes but not for their pages: the disk fills midway.
                             RoomCase{"DiskFillsUpWhileWriting", "size=16k", IDS_EXTRACT_DISK_FULL,
                                      "5L - WRITE_ERROR", false},
                             // Room for the bytes but not for the files.
                             RoomCase{"NoFileLeftToCreate", "size=1m,nr_inodes=3",
                                      IDS_EXTRACT_DISK_FULL, "9L - CREATE_ERROR", false}),
                         CaseName());

}  // namespace
