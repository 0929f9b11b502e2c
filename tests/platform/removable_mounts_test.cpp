// Which mounts are cards: the rule run against fake /sys/class/block, /dev
// and mount tables, one fixture per kind of machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/removable_drives.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A fake machine: sysfs device folders with the class/block links to them, a
// /dev with mapper names and labels, and the mount and swap tables.
class FakeMachine {
  public:
    // A whole disk below `bus` (a sysfs device path such as
    // "pci0000:00/usb1/1-1/host6/target6:0:0/6:0:0:0").
    FakeMachine& Disk(const std::string& name, const std::string& bus, const char* removable,
                      const char* mmcType = nullptr) {
        // Nesting the disk under its bus path makes the class/block link resolve to a path that
        // carries the bus names, e.g. ".../usb2/2-1/.../block/sdb".
        const std::string folder = Sys("devices/" + bus + "/block/" + name);
        Write(folder + "/removable", removable);
        if (mmcType != nullptr) {
            // Only MMC disks get device/type; the fixtures give "SD" for a slot card and "MMC" for
            // built-in eMMC, and both have mmc_host in their bus path.
            Write(folder + "/device/type", mmcType);
        }
        Link(folder, name);
        // Recorded so Partition can find the folder to nest partitions in.
        disks_.push_back({name, folder});
        return *this;
    }

    FakeMachine& Partition(const std::string& disk, const std::string& name) {
        // Partitions nest inside their disk's folder, so Partition must come after the Disk call
        // for that disk; otherwise FolderOf records a test failure.
        const std::string folder = FolderOf(disk) + "/" + name;
        // The partition file is what sets a partition folder apart from a whole disk folder.
        Write(folder + "/partition", "1");
        Link(folder, name);
        return *this;
    }

    // A device-mapper device (an opened encrypted volume) on `slaves`, with
    // its /dev/mapper name.
    FakeMachine& Mapper(const std::string& name, const std::string& mapperName,
                        const std::vector<std::string>& slaves) {
        // Mapper devices sit under devices/virtual/block, and each slaves entry points through the
        // slave's class/block link, so dm-1/slaves/sdb1 resolves into the USB disk's sdb1 folder.
        const std::string folder = Sys("devices/virtual/block/" + name);
        fs::create_directories(folder + "/slaves");
        for (const std::string& slave : slaves) {
            fs::create_directory_symlink(root_.path() + "/sys/class/block/" + slave,
                                         folder + "/slaves/" + slave);
        }
        Link(folder, name);
        disks_.push_back({name, folder});
        fs::create_directories(root_.path() + "/dev/mapper");
        // From /dev/mapper the target "../dm-1" resolves to /dev/dm-1, the empty file Link made,
        // so a mount line naming /dev/mapper/luks-9a7e leads back to dm-1.
        fs::create_symlink("../" + name, root_.path() + "/dev/mapper/" + mapperName);
        return *this;
    }

    // A volume label as udev writes it ("\x20" for a blank).
    FakeMachine& Label(const std::string& encoded, const std::string& device) {
        fs::create_directories(root_.path() + "/dev/disk/by-label");
        // The link's name is the label as encoded, e.g. NAVI\x20CARD with the backslash written
        // literally, and its target "../../sdb1" resolves from /dev/disk/by-label to /dev/sdb1.
        fs::create_symlink("../../" + device, root_.path() + "/dev/disk/by-label/" + encoded);
        return *this;
    }

    FakeMachine& Mount(const std::string& line) {
        // Lines are taken in mount table form, so a blank in a mount point must be written as
        // \040, e.g. NAVI\040CARD.
        mounts_ += line + "\n";
        return *this;
    }

    FakeMachine& Swap(const std::string& device) {
        // Padded into a /proc/swaps row of device, type, size, used and priority; only the device
        // column varies between calls.
        swaps_ += device + "                               partition\t8388604\t0\t-2\n";
        return *this;
    }

    std::vector<platform::RemovableMount> Survey() const {
        // Points the survey at the sys and dev trees below the test folder and hands it the mount
        // and swap tables as text.
        platform::BlockDeviceSources sources;
        sources.sysClassBlock = root_.path() + "/sys/class/block";
        sources.dev = root_.path() + "/dev";
        sources.mounts = mounts_;
        // The header row of /proc/swaps is always added, so even a machine with no Swap call gives
        // a table with its header.
        sources.swaps = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n" + swaps_;
        return platform::SurveyRemovableMounts(sources);
    }

  private:
    std::string Sys(const std::string& relative) const { return root_.path() + "/sys/" + relative; }

    std::string FolderOf(const std::string& disk) const {
        for (const auto& [name, folder] : disks_) {
            if (name == disk) {
                return folder;
            }
        }
        // An unknown disk records a non-fatal failure and returns an empty path so the builder
        // chain can go on.
        ADD_FAILURE() << "no disk " << disk;
        return std::string();
    }

    static void Write(const std::string& path, const std::string& text) {
        // Parent folders are made first because sysfs paths nest deeply; each file ends in a
        // newline as sysfs attributes do.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text << "\n";
    }

    void Link(const std::string& folder, const std::string& name) const {
        fs::create_directories(root_.path() + "/sys/class/block");
        // Each device gets a directory link in sys/class/block and an empty file of the same name
        // in /dev, which mount lines, labels and mapper links point at.
        fs::create_directory_symlink(folder, root_.path() + "/sys/class/block/" + name);
        fs::create_directories(root_.path() + "/dev");
        std::ofstream(root_.path() + "/dev/" + name) << "";
    }

    // Every path this class builds lies below this folder.
    TestFolder root_;
    // Device names with their sysfs folders in the order added; FolderOf returns the first match.
    std::vector<std::pair<std::string, std::string>> disks_;
    std::string mounts_;
    std::string swaps_;
};

// Bus paths below sys/devices; kUsb and kUsb2 differ only in port and SCSI host, and kSdSlot and
// kEmmc only in controller and host number.
constexpr const char* kPci = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
constexpr const char* kNvme = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
constexpr const char* kUsb = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
constexpr const char* kUsb2 = "pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0";
constexpr const char* kSdSlot = "platform/fe320000.mmc/mmc_host/mmc1/mmc1:aaaa";
constexpr const char* kEmmc = "platform/fe310000.mmc/mmc_host/mmc0/mmc0:0001";
constexpr const char* kOptical = "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0";

// A desktop: SATA system disk with swap, a USB card reader, a USB stick that
// reports a fixed disk, a DVD drive, snaps on loop devices, an internal data
// partition that udisks mounted under /media, NFS and sshfs mounts, and a
// card pulled out whose mount line and folder stayed behind.
void Desktop(FakeMachine& machine) {
    // sdb reports removable 1 and holds the labelled card; sdc reports 0 yet sits on USB and is
    // still expected listed; sr0 reports 1 but is expected unlisted; sdd1 has a mount line but no
    // device; sda3 holds swap.
    machine.Disk("sda", kPci, "0")
        .Partition("sda", "sda1")
        .Partition("sda", "sda2")
        .Partition("sda", "sda3")
        .Partition("sda", "sda4")
        .Disk("sdb", kUsb, "1")
        .Partition("sdb", "sdb1")
        .Disk("sdc", kUsb2, "0")
        .Partition("sdc", "sdc1")
        .Disk("sr0", kOptical, "1")
        .Disk("loop0", "virtual", "0")
        .Label("NAVI\\x20CARD", "sdb1")
        .Mount("/dev/sda2 / ext4 rw,relatime 0 0")
        .Mount("/dev/sda1 /boot/efi vfat rw 0 0")
        .Mount("/dev/sdb1 /media/driver/NAVI\\040CARD vfat rw,nosuid,nodev 0 0")
        .Mount("/dev/sdc1 /media/driver/STICK exfat rw,nosuid,nodev 0 0")
        .Mount("/dev/sr0 /media/driver/DVD iso9660 ro 0 0")
        .Mount("/dev/loop0 /snap/core/1 squashfs ro 0 0")
        .Mount("/dev/sda4 /media/driver/Data ext4 rw 0 0")
        .Mount("server:/export /mnt/nfs nfs4 rw 0 0")
        .Mount("driver@host: /home/driver/remote fuse.sshfs rw 0 0")
        .Mount("/dev/sdd1 /media/driver/GONE vfat rw 0 0")
        .Mount("tmpfs /run tmpfs rw 0 0")
        .Swap("/dev/sda3");
}

// A laptop: NVMe system disk with /home on its own partition, an SD slot,
// and an encrypted USB stick opened under /run/media.
void Laptop(FakeMachine& machine) {
    // mmcblk0 reports removable 0 but has type SD and is expected listed; dm-0 sits on the NVMe
    // partition and dm-1 on the USB partition sdb1, and only dm-1's mount is expected listed.
    machine.Disk("nvme0n1", kNvme, "0")
        .Partition("nvme0n1", "nvme0n1p1")
        .Partition("nvme0n1", "nvme0n1p2")
        .Partition("nvme0n1", "nvme0n1p3")
        .Disk("mmcblk0", kSdSlot, "0", "SD")
        .Partition("mmcblk0", "mmcblk0p1")
        .Disk("sdb", kUsb, "1")
        .Partition("sdb", "sdb1")
        .Mapper("dm-0", "luks-2f1c", {"nvme0n1p3"})
        .Mapper("dm-1", "luks-9a7e", {"sdb1"})
        .Label("KLTRV5", "mmcblk0p1")
        .Mount("/dev/nvme0n1p2 / ext4 rw 0 0")
        .Mount("/dev/nvme0n1p1 /boot vfat rw 0 0")
        .Mount("/dev/mapper/luks-2f1c /home ext4 rw 0 0")
        .Mount("/dev/mmcblk0p1 /media/driver/KLTRV5 vfat rw 0 0")
        .Mount("/dev/mapper/luks-9a7e /run/media/driver/SECRET ext4 rw 0 0");
}

// A single-board computer: its system on eMMC (a data partition of it
// mounted under /media), swap on a USB disk, and an SD card in the slot.
void Board(FakeMachine& machine) {
    // Both MMC disks report removable 0 and differ in type and controller; sda reports removable 1
    // on USB, but its partition holds swap and is expected unlisted.
    machine.Disk("mmcblk0", kEmmc, "0", "MMC")
        .Partition("mmcblk0", "mmcblk0p1")
        .Partition("mmcblk0", "mmcblk0p2")
        .Disk("mmcblk1", kSdSlot, "0", "SD")
        .Partition("mmcblk1", "mmcblk1p1")
        .Disk("sda", kUsb, "1")
        .Partition("sda", "sda1")
        .Mount("/dev/mmcblk0p1 / ext4 rw 0 0")
        .Mount("/dev/mmcblk0p2 /media/pi/data ext4 rw 0 0")
        .Mount("/dev/mmcblk1p1 /media/pi/CARD exfat rw 0 0")
        .Mount("/dev/sda1 /media/pi/SWAPDISK ext4 rw 0 0")
        .Swap("/dev/sda1");
}

// listed tells whether the survey must return mountPoint; label is compared only when it is
// returned, so unlisted cases carry an empty label.
struct MountCase {
    const char* name;
    void (*machine)(FakeMachine&);
    const char* mountPoint;
    bool listed;
    const char* label;
};

class CardRule : public testing::TestWithParam<MountCase> {};

TEST_P(CardRule, ListsCardsAndNothingElse) {
    const MountCase& c = GetParam();
    FakeMachine machine;
    c.machine(machine);
    const std::vector<platform::RemovableMount> mounts = machine.Survey();
    const platform::RemovableMount* found = nullptr;
    // The cases give mount points with plain blanks, so a match for NAVI CARD needs the survey to
    // have decoded \040; the last match wins.
    for (const platform::RemovableMount& mount : mounts) {
        if (mount.mountPoint == c.mountPoint) {
            found = &mount;
        }
    }
    // Stops the case when presence differs from listed, so the label check runs only for a mount
    // that was expected.
    ASSERT_EQ(found != nullptr, c.listed) << c.mountPoint;
    if (found != nullptr) {
        EXPECT_EQ(found->label, c.label);
    }
}

// Each case builds its own machine from the fixture function, and the lambda at the end turns the
// case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Machines, CardRule,
    testing::Values(
        MountCase{"UsbCardReaderWithBlankInItsName", Desktop, "/media/driver/NAVI CARD", true,
                  "NAVI CARD"},
        MountCase{"UsbStickReportingAFixedDisk", Desktop, "/media/driver/STICK", true, ""},
        MountCase{"SystemRoot", Desktop, "/", false, ""},
        MountCase{"BootPartition", Desktop, "/boot/efi", false, ""},
        MountCase{"OpticalDrive", Desktop, "/media/driver/DVD", false, ""},
        MountCase{"LoopSquashfs", Desktop, "/snap/core/1", false, ""},
        MountCase{"InternalPartitionUnderMedia", Desktop, "/media/driver/Data", false, ""},
        MountCase{"NetworkMount", Desktop, "/mnt/nfs", false, ""},
        MountCase{"FuseMount", Desktop, "/home/driver/remote", false, ""},
        MountCase{"DeviceGoneFolderLeftBehind", Desktop, "/media/driver/GONE", false, ""},
        MountCase{"LaptopSdSlot", Laptop, "/media/driver/KLTRV5", true, "KLTRV5"},
        MountCase{"EncryptedUsbStickUnderRunMedia", Laptop, "/run/media/driver/SECRET", true, ""},
        MountCase{"EncryptedHome", Laptop, "/home", false, ""},
        MountCase{"LaptopBoot", Laptop, "/boot", false, ""},
        MountCase{"EmmcDataPartitionUnderMedia", Board, "/media/pi/data", false, ""},
        MountCase{"BoardSdSlot", Board, "/media/pi/CARD", true, ""},
        MountCase{"RemovableDiskHoldingSwap", Board, "/media/pi/SWAPDISK", false, ""}),
    [](const testing::TestParamInfo<MountCase>& c) { return std::string(c.param.name); });

// The Desktop survey must return exactly the two cards, with NAVI CARD ahead of STICK.
TEST(CardRule, CardsComeInMountPointOrder) {
    FakeMachine machine;
    Desktop(machine);
    std::vector<std::string> points;
    for (const platform::RemovableMount& mount : machine.Survey()) {
        points.push_back(mount.mountPoint);
    }
    EXPECT_EQ(points, (std::vector<std::string>{"/media/driver/NAVI CARD", "/media/driver/STICK"}));
}

}  // namespace
