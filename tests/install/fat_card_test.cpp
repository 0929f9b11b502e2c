// Installs onto real FAT file systems (an image made by mkfs.vfat, mounted
// with the FUSE driver fusefat): the space check counts whole clusters,
// names the card cannot hold or would merge are refused before anything on
// the card changes, and an install that fits puts the driver's files back
// intact. fsck.vfat checks the file system after each run. Machines without
// /dev/fuse or the tools skip these tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "install_test_support.h"
#include "support/named_case.h"
#include "support/run_command.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

// A FAT image mounted on `mountPoint` for the life of the object.
class FatCard {
  public:
    FatCard(const std::string& image, const std::string& mountPoint, int sectorsPerCluster,
            int kibibytes)
        : image_(image), mountPoint_(mountPoint) {
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "/dev/fuse is missing";
            return;
        }
        if (RunCommand("command -v fusefat && command -v mkfs.vfat && command -v fsck.vfat")
                .exitCode != 0) {
            why_ = "fusefat or dosfstools is not installed";
            return;
        }
        if (RunCommand("mkfs.vfat -C -s " + std::to_string(sectorsPerCluster) + " " +
                       ShellQuote(image) + " " + std::to_string(kibibytes) + " >/dev/null 2>&1")
                .exitCode != 0) {
            why_ = "mkfs.vfat cannot make the image";
            return;
        }
        mounted_ = Mount();
        if (!mounted_) {
            why_ = "fusefat cannot mount the image";
        }
    }
    ~FatCard() { Unmount(); }
    FatCard(const FatCard&) = delete;
    FatCard& operator=(const FatCard&) = delete;

    bool Mount() {
        return RunCommand("fusefat -o rw+ " + ShellQuote(image_) + " " + ShellQuote(mountPoint_) +
                          " >/dev/null 2>&1")
                   .exitCode == 0;
    }
    void Unmount() {
        if (mounted_) {
            RunCommand("fusermount -u " + ShellQuote(mountPoint_) + " 2>/dev/null || umount " +
                       ShellQuote(mountPoint_));
            mounted_ = false;
        }
    }
    // fsck.vfat without changing anything; true when the file system is sound.
    bool Sound() {
        Unmount();
        const bool sound =
            RunCommand("fsck.vfat -n " + ShellQuote(image_) + " >/dev/null 2>&1").exitCode == 0;
        mounted_ = Mount();
        return sound;
    }
    const std::string& Why() const { return why_; }
    bool Ready() const { return mounted_; }

  private:
    std::string image_;
    std::string mountPoint_;
    std::string why_;
    bool mounted_ = false;
};

Tree CardBefore() {
    return {{"KT_Way/Navi.exe", "old-exe"},
            {"KT_Way/Maps/TWN_V23_01.key", "old key"},
            {"KT_Way/Save/QVAPOI17.dat", std::string(40000, 'F')},  // over two 16 KiB clusters
            {"KT_Way/Save/Recent17.dat", "my recent destinations"},
            {"KT_Way/MGpsInfo.inf", "my gps"},
            {"Music/drive.mp3", "the driver's music"}};
}

Tree SmallImage() {
    return {{"KT_Way/Navi.exe", "new-exe"},
            {"KT_Way/Maps/TWN_V24_07.key", "new key"},
            {"KT_Way/Save/QVAPOI17.dat", "factory favourites"},
            {"KT_Way/MGpsInfo.inf", "factory gps"}};
}

struct FatCase {
    const char* name;
    int sectorsPerCluster;
    int cardKibibytes;
    std::function<Tree()> image;
    const char* lastBoxSays;  // the refusal, or "更新完成"
    // Adds to the image folder what a tree of texts cannot hold.
    std::function<void(const std::string&)> addToImage = nullptr;
};

void PrintTo(const FatCase& c, std::ostream* out) {
    *out << c.name;
}

class FatCards : public testing::TestWithParam<FatCase> {};

TEST_P(FatCards, RefuseWhatTheCardCannotHoldAndKeepTheDriversFiles) {
    const FatCase& c = GetParam();
    TestFolder folder;
    const std::string card = folder.MakeFolder("card");
    FatCard fat(folder.path() + "/card.img", card, c.sectorsPerCluster, c.cardKibibytes);
    if (!fat.Ready()) {
        GTEST_SKIP() << "no FAT card: " << fat.Why();
    }
    WriteTree(card, CardBefore());
    const Tree image = c.image();
    WriteTree(folder.path() + "/work/SDCard", image);
    if (c.addToImage) {
        c.addToImage(folder.path() + "/work/SDCard");
    }
    folder.MakeFolder("appdata");

    const CommandResult run = RunCommand(
        "XDG_DATA_HOME=" + ShellQuote(folder.path() + "/appdata") + " " +
        ShellQuote(QUORVA_CLI_PATH) + " install --card " + ShellQuote(card) + " --image " +
        ShellQuote(folder.path() + "/work/SDCard") + " --product-id KLTRV5");

    const size_t lastBox = run.output.rfind("box: ");
    ASSERT_NE(lastBox, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.lastBoxSays, lastBox), std::string::npos) << run.output;
    const bool completes = std::string(c.lastBoxSays) == "更新完成";
    EXPECT_EQ(run.exitCode, completes ? 0 : 1) << run.output;
    Tree expected = CardBefore();
    if (completes) {
        expected = image;
        for (const char* mine : {"KT_Way/Save/QVAPOI17.dat", "KT_Way/Save/Recent17.dat",
                                 "KT_Way/MGpsInfo.inf", "Music/drive.mp3"}) {
            expected[mine] = CardBefore().at(mine);
        }
    }
    // Checked and mounted again: the card is read as the unit will read it,
    // not from what the PC still caches of the writes.
    EXPECT_TRUE(fat.Sound()) << "fsck.vfat finds the file system damaged";
    EXPECT_EQ(ReadTree(card), expected) << "the card is untouched when the update is refused";
}

Tree ManySmallTiles() {
    Tree image = SmallImage();
    // 600 tiles of 1 KiB: 600 KiB of bytes, but 600 clusters of 16 KiB.
    for (int i = 0; i < 600; ++i) {
        image["KT_Way/Maps/Tiles/t" + std::to_string(i) + ".til"] = std::string(1024, 't');
    }
    return image;
}

Tree NamesDifferingInCase() {
    Tree image = SmallImage();
    image["KT_Way/Maps/AB.til"] = "upper";
    image["KT_Way/Maps/ab.til"] = "lower";
    return image;
}

Tree NameWithAColon() {
    Tree image = SmallImage();
    image["KT_Way/Maps/a:b.til"] = "colon";
    return image;
}

// A sparse file of 4 GiB: no room on the PC's disk is needed for it.
void AddFourGibibyteMap(const std::string& imageFolder) {
    const std::string path = imageFolder + "/KT_Way/Maps/TWN_V24_07.map";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, 4LL << 30), 0);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Cards, FatCards,
                         testing::Values(FatCase{.name = "AnImageThatFitsIsInstalledIntact",
                                                 .sectorsPerCluster = 32,
                                                 .cardKibibytes = 8192,
                                                 .image = SmallImage,
                                                 .lastBoxSays = "更新完成"},
                                         FatCase{.name = "SmallFilesCountWholeClusters",
                                                 .sectorsPerCluster = 32,
                                                 .cardKibibytes = 8192,
                                                 .image = ManySmallTiles,
                                                 .lastBoxSays = "空間不足"},
                                         FatCase{.name = "NamesThatDifferOnlyInCaseAreRefused",
                                                 .sectorsPerCluster = 4,
                                                 .cardKibibytes = 8192,
                                                 .image = NamesDifferingInCase,
                                                 .lastBoxSays = "這兩個檔名會被當成同一個檔案"},
                                         FatCase{.name = "ANameFatCannotHoldIsRefused",
                                                 .sectorsPerCluster = 4,
                                                 .cardKibibytes = 8192,
                                                 .image = NameWithAColon,
                                                 .lastBoxSays = "無法存放這個檔名"},
                                         FatCase{.name = "AFileOfFourGibibytesIsRefused",
                                                 .sectorsPerCluster = 4,
                                                 .cardKibibytes = 8192,
                                                 .image = SmallImage,
                                                 .lastBoxSays = "4 GB 以上",
                                                 .addToImage = AddFourGibibyteMap}),
                         CaseName());

}  // namespace
