// The extraction driver over libarchive: stored paths, volume sets, the size
// check, the CRC check of every entry, refused paths and links, and the log.
#include "extract/extract_archive.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "extract/archive_report.h"
#include "extract/decompress_session.h"
#include "extract_test_support.h"
#include "rar4_writer.h"
#include "support/named_case.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using extracttest::FileEntry;
using extracttest::FolderEntry;
using extracttest::RandomBytes;
using extracttest::ReadAll;
using extracttest::SessionRig;
using extracttest::UnixEntry;
using extracttest::Windows;
using extracttest::WindowsFolder;
using extracttest::WriteAll;
using rarfixture::Rar4Entry;
using rarfixture::Rar4NameStyle;
using rarfixture::Rar4Options;
using rarfixture::VolumeNaming;

// Opening of every error block that Line builds; the create and write tests match the log against
// it followed by their code.
const char kErrorStart[] = "\r\n!!!!!!!\r\n錯誤代碼:";

// A work folder: archives in "in/", the card image in "SDCard/" below the
// extraction root.
class ExtractArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.state.ExtractRoot = WindowsFolder(root.path());
        destination = rig.state.ExtractRoot + "SDCard\\";
    }

    std::string In(const std::string& name) const { return root.path() + "/in/" + name; }
    std::string Out(const std::string& relative) const {
        return root.path() + "/SDCard/" + relative;
    }
    // The archive path is converted to Windows form before the call, because the destination and
    // the archive are both handed over as Windows paths.
    ExtractOutcome Extract(const std::string& linuxArchive) {
        return ExtractArchiveTo(*rig.session, destination, Windows(linuxArchive));
    }
    std::string Log() const { return rig.session->LogText(); }
    // A missing SDCard folder counts as empty, since a failed extraction may never create it.
    bool DestinationIsEmpty() const {
        return !fs::exists(root.path() + "/SDCard") || fs::is_empty(root.path() + "/SDCard");
    }

    TestFolder root;
    SessionRig rig;
    std::string destination;
};

// Expects one log line per file entry only, each with a leading backslash and ending in CRLF, in
// archive order; folder entries get no line and are not counted, yet the empty folder is still
// created.
TEST_F(ExtractArchiveTest, KeepsStoredPathsAndLogsEveryFileBeforeItIsWritten) {
    const std::string key = RandomBytes(3000, 1);
    extracttest::WriteArchive(In("map.rar"), {FolderEntry("KT_Way"), FolderEntry("KT_Way/Maps"),
                                              FileEntry("KT_Way/Maps/a.key", key),
                                              FolderEntry("Empty"), FileEntry("b.txt", "bee")});
    EXPECT_EQ(Extract(In("map.rar")), ExtractOutcome::Succeeded);
    EXPECT_EQ(Log(), "解壓縮 \\KT_Way\\Maps\\a.key\r\n解壓縮 \\b.txt\r\n");
    EXPECT_EQ(ReadAll(Out("KT_Way/Maps/a.key")), key);
    EXPECT_EQ(ReadAll(Out("b.txt")), "bee");
    EXPECT_TRUE(fs::is_directory(Out("Empty")));
    EXPECT_EQ(rig.state.ExtractedFileCount, 2);
}

// naming and partDigits choose how volume file names are numbered; nameStyle chooses whether names
// carry the Unicode flag or only CP950 bytes.
struct SetCase : NamedCase {
    VolumeNaming naming;
    int partDigits;
    Rar4NameStyle nameStyle;
};

class ExtractVolumeSetTest : public ExtractArchiveTest,
                             public ::testing::WithParamInterface<SetCase> {};

// 20700 bytes in 4096-byte volumes need at least five volumes, and only volumes[0] is passed, so
// the driver has to find and open the rest by itself; the Cp950 row expects the same decoded names
// in the log.
TEST_P(ExtractVolumeSetTest, ExtractsTheWholeSetFromItsFirstVolume) {
    const std::string big = RandomBytes(20000, 2);
    const std::string small = RandomBytes(700, 3);
    Rar4Options options;
    options.volumeSize = 4096;
    options.naming = GetParam().naming;
    options.partDigits = GetParam().partDigits;
    options.nameStyle = GetParam().nameStyle;
    const std::vector<std::string> volumes = extracttest::WriteArchive(
        In("set.rar"), {FileEntry("圖資/台北.dat", big), FileEntry("說明.txt", small)}, options);
    // A hard assert, because a set with fewer volumes would let the test pass without crossing
    // enough volume boundaries.
    ASSERT_GE(volumes.size(), 5u);
    EXPECT_EQ(Extract(volumes[0]), ExtractOutcome::Succeeded) << Log();
    EXPECT_EQ(Log(), "解壓縮 \\圖資\\台北.dat\r\n解壓縮 \\說明.txt\r\n");
    EXPECT_EQ(ReadAll(Out("圖資/台北.dat")), big);
    EXPECT_EQ(ReadAll(Out("說明.txt")), small);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractVolumeSetTest,
    ::testing::Values(
        SetCase{"NewNumbering", VolumeNaming::New, 1, Rar4NameStyle::Unicode},
        SetCase{"NewNumberingTwoDigits", VolumeNaming::New, 2, Rar4NameStyle::Unicode},
        SetCase{"OldNumbering", VolumeNaming::Old, 1, Rar4NameStyle::Unicode},
        SetCase{"Big5NamesWithoutUnicodeFlag", VolumeNaming::New, 1, Rar4NameStyle::Cp950}),
    CaseName());

// 9000 bytes at 4096 bytes a volume give three volumes; the second is renamed to upper case and
// the first is passed under an upper-case name it does not have on disk, so on a case-sensitive
// file system both lookups must ignore letter case.
TEST_F(ExtractArchiveTest, FindsVolumesWhateverTheLetterCaseOfTheirNames) {
    const std::string data = RandomBytes(9000, 4);
    Rar4Options options;
    options.volumeSize = 4096;
    const std::vector<std::string> volumes =
        extracttest::WriteArchive(In("map.rar"), {FileEntry("x.bin", data)}, options);
    ASSERT_EQ(volumes.size(), 3u);
    fs::rename(volumes[1], In("MAP.PART2.RAR"));
    // The first volume as the package discovery names it: upper case.
    EXPECT_EQ(ExtractArchiveTo(*rig.session, destination,
                               WindowsFolder(root.path() + "/in") + "MAP.PART1.RAR"),
              ExtractOutcome::Succeeded)
        << Log();
    EXPECT_EQ(ReadAll(Out("x.bin")), data);
}

TEST_F(ExtractArchiveTest, GoesOnInTheNextVolumeWhenAVolumeEndsBetweenEntries) {
    // Folder entries carry no data, so a volume has to end between them.
    std::vector<Rar4Entry> entries = {FileEntry("first.txt", "1")};
    // Sixty folder headers with long names cannot fit in 1000-byte volumes, so at least one volume
    // boundary falls between entries rather than inside file data.
    for (int i = 0; i < 60; ++i) {
        entries.push_back(FolderEntry("folder_with_a_rather_long_name_" + std::to_string(i)));
    }
    entries.push_back(FileEntry("last.txt", "2"));
    Rar4Options options;
    options.volumeSize = 1000;
    const std::vector<std::string> volumes =
        extracttest::WriteArchive(In("dirs.rar"), entries, options);
    ASSERT_GE(volumes.size(), 3u);
    EXPECT_EQ(Extract(volumes[0]), ExtractOutcome::Succeeded) << Log();
    // last.txt and the last folder sit in a later volume than first.txt, so they show that reading
    // carried on across the boundary.
    EXPECT_EQ(ReadAll(Out("last.txt")), "2");
    EXPECT_TRUE(fs::is_directory(Out("folder_with_a_rather_long_name_59")));
}

// Archives that must fail, with the log the page shows and what is left on disk.
struct FailureCase : NamedCase {
    // Receives In and returns the path to pass to Extract; it builds the archive as a side effect,
    // so each case creates its files inside the running test's own folder.
    std::function<std::string(const std::function<std::string(const std::string&)>& in)> make;
    std::string log;                   // the whole log text
    std::vector<std::string> present;  // files below the card image afterwards
    std::vector<std::string> absent;   // files that must not be there
};

class ExtractFailureTest : public ExtractArchiveTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Beyond the outcome and the exact log, the test walks the whole image: no entry may be a symlink
// and every regular file must have one hard link, so a refused link entry leaves nothing of any
// kind behind; root/evil.txt sits just above the image.
TEST_P(ExtractFailureTest, FailsWithTheLogLineOfItsCode) {
    const std::string archive =
        GetParam().make([this](const std::string& name) { return In(name); });
    EXPECT_EQ(Extract(archive), ExtractOutcome::Failed);
    EXPECT_EQ(Log(), GetParam().log);
    for (const std::string& file : GetParam().present) {
        EXPECT_TRUE(fs::exists(Out(file))) << file;
    }
    for (const std::string& file : GetParam().absent) {
        // symlink_status is used so that a dangling link still counts as present.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Out(file)))) << file;
    }
    EXPECT_FALSE(fs::exists(root.path() + "/evil.txt"));
    if (fs::exists(root.path() + "/SDCard")) {
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(root.path() + "/SDCard")) {
            EXPECT_FALSE(entry.is_symlink()) << entry.path();
            if (!entry.is_symlink() && !entry.is_directory()) {
                EXPECT_EQ(entry.hard_link_count(), 1u) << entry.path();
            }
        }
    }
}

// Returns only the first volume path, which is the one Extract is given.
std::string WriteOne(const std::string& path, const std::vector<Rar4Entry>& entries,
                     const Rar4Options& options = {}) {
    return extracttest::WriteArchive(path, entries, options).front();
}

Rar4Options BadCrc(const char* entry) {
    Rar4Options options;
    options.badCrcEntry = entry;
    return options;
}

// Builds a whole expected error block: the opening, the code, the reason and the closing line,
// each ended by CRLF.
std::string Line(const char* code, const std::string& reason) {
    return std::string(kErrorStart) + code + "\r\n錯誤原因:" + reason + "\r\n解壓縮中止\r\n";
}

// Reason text shared by every refused entry, whether its own path or the link it forms is refused.
std::string OutsideLine(const std::string& entry) {
    return Line("2L - FATAL_ERROR", entry + " 的路徑會寫到解壓縮目錄之外，未解壓縮");
}

// A RAR 5 archive with a file and then a link "l" of the given kind to it.
FailureCase Rar5LinkCase(const char* name, extracttest::Rar5Redirection redirection) {
    // a.txt is logged and written before the link entry is refused, so the log holds one file line
    // and then the error block.
    return FailureCase{name,
                       [redirection](const auto& in) {
                           extracttest::WriteAll(
                               in("link5.rar"),
                               extracttest::Rar5Archive(
                                   {{"a.txt", "alpha", extracttest::Rar5Redirection::None, ""},
                                    {"l", "", redirection, "a.txt"}}));
                           return in("link5.rar");
                       },
                       "解壓縮 \\a.txt\r\n" + OutsideLine("l"),
                       {"a.txt"},
                       {"l"}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFailureTest,
    ::testing::Values(
        FailureCase{"BadCrcOfTheLastEntry",
                    [](const auto& in) {
                        // b.txt is logged before its CRC failure, so the check follows the write;
                        // b.txt is then removed while the earlier a.txt stays.
                        return WriteOne(in("crc.rar"),
                                        {FileEntry("a.txt", "alpha"), FileEntry("b.txt", "beta")},
                                        BadCrc("b.txt"));
                    },
                    "解壓縮 \\a.txt\r\n解壓縮 \\b.txt\r\n" +
                        Line("3L - CRC_ERROR", "b.txt 的資料未通過 CRC 檢查，檔案已刪除"),
                    {"a.txt"},
                    {"b.txt"}},
        FailureCase{"BadCrcStopsBeforeLaterEntries",
                    [](const auto& in) {
                        // The failing entry comes first, so extraction stops before b.txt; the
                        // reason shows the path with backslashes and no leading backslash, unlike
                        // the log line.
                        return WriteOne(in("crc.rar"),
                                        {FileEntry("d/a.txt", "alpha"), FileEntry("b.txt", "beta")},
                                        BadCrc("d/a.txt"));
                    },
                    "解壓縮 \\d\\a.txt\r\n" +
                        Line("3L - CRC_ERROR", "d\\a.txt 的資料未通過 CRC 檢查，檔案已刪除"),
                    {},
                    {"d/a.txt", "b.txt"}},
        FailureCase{"BadCrcOfAnEntrySplitAcrossVolumes",
                    [](const auto& in) {
                        // 10000 bytes in 4096-byte volumes spread big.bin over three volumes, so
                        // the CRC covers data read from several files and the failure comes after
                        // the last part.
                        Rar4Options options = BadCrc("big.bin");
                        options.volumeSize = 4096;
                        return WriteOne(in("split.rar"),
                                        {FileEntry("big.bin", RandomBytes(10000, 5))}, options);
                    },
                    "解壓縮 \\big.bin\r\n" +
                        Line("3L - CRC_ERROR", "big.bin 的資料未通過 CRC 檢查，檔案已刪除"),
                    {},
                    {"big.bin"}},
        FailureCase{
            "PathClimbingOutOfTheDestination",
            [](const auto& in) {
                // Two ".." steps from the image reach past the work folder; ok.txt, written
                // before, stays, and the refusal writes nothing for the climbing entry.
                return WriteOne(in("up.rar"), {FileEntry("ok.txt", "fine"),
                                               FileEntry("../../evil.txt", "gotcha")});
            },
            "解壓縮 \\ok.txt\r\n" +
                Line("2L - FATAL_ERROR", "..\\..\\evil.txt 的路徑會寫到解壓縮目錄之外，未解壓縮"),
            {"ok.txt"},
            {}},
        FailureCase{
            "AbsolutePath",
            [](const auto& in) {
                // The reason keeps the leading backslash of the absolute name, and the absent
                // "tmp" checks that no folder was made for it below the image.
                return WriteOne(in("abs.rar"), {FileEntry("/tmp/evil.txt", "gotcha")});
            },
            Line("2L - FATAL_ERROR", "\\tmp\\evil.txt 的路徑會寫到解壓縮目錄之外，未解壓縮"),
            {},
            {"tmp"}},
        FailureCase{"PathWithADrive",
                    [](const auto& in) {
                        // A drive letter without a separator is refused as well, and no file with
                        // the colon name appears.
                        return WriteOne(in("drive.rar"), {FileEntry("C:evil.txt", "gotcha")});
                    },
                    Line("2L - FATAL_ERROR", "C:evil.txt 的路徑會寫到解壓縮目錄之外，未解壓縮"),
                    {},
                    {"C:evil.txt"}},
        // A memory card holds no links and no update needs one: every link
        // entry stops the extraction, wherever it points.
        FailureCase{"LinkPointingOutside",
                    [](const auto& in) {
                        // The second entry's third field marks it as a link whose target is the
                        // middle string.
                        extracttest::WriteAll(in("link.rar"), extracttest::UnixRar4Archive(
                                                                  {{"a.txt", "alpha", false},
                                                                   {"escape", "../../etc", true}}));
                        return in("link.rar");
                    },
                    "解壓縮 \\a.txt\r\n" + OutsideLine("escape"),
                    {"a.txt"},
                    {"escape"}},
        FailureCase{"LinkPointingInside",
                    [](const auto& in) {
                        // The target resolves to d/a.txt, inside the image, and the entry is still
                        // refused.
                        extracttest::WriteAll(in("link.rar"), extracttest::UnixRar4Archive(
                                                                  {{"d/a.txt", "alpha", false},
                                                                   {"d/l", "a.txt", true}}));
                        return in("link.rar");
                    },
                    "解壓縮 \\d\\a.txt\r\n" + OutsideLine("d\\l"),
                    {"d/a.txt"},
                    {"d/l"}},
        FailureCase{"WritingThroughALinkInTheArchive",
                    [](const auto& in) {
                        // Stopping at hop means its target folder never receives x.txt, so
                        // sub/x.txt must not exist either.
                        extracttest::WriteAll(in("through.rar"), extracttest::UnixRar4Archive(
                                                                     {{"sub/keep.txt", "k", false},
                                                                      {"hop", "sub", true},
                                                                      {"hop/x.txt", "x", false}}));
                        return in("through.rar");
                    },
                    "解壓縮 \\sub\\keep.txt\r\n" + OutsideLine("hop"),
                    {"sub/keep.txt"},
                    {"hop", "sub/x.txt"}},
        // Each link checked against the links already made lets a chain climb
        // out: passwd_copy resolves through the link made last.
        FailureCase{"ChainOfLinksClimbingOut",
                    [](const auto& in) {
                        // passwd_copy is the first link and is refused at once, so the log holds
                        // only its block and none of the three links exist afterwards; the five
                        // entries with the fourth field set leave a/b/c/d/e in place.
                        extracttest::WriteAll(
                            in("chain.rar"),
                            extracttest::UnixRar4Archive(
                                {{"a", "", false, true},
                                 {"a/b", "", false, true},
                                 {"a/b/c", "", false, true},
                                 {"a/b/c/d", "", false, true},
                                 {"a/b/c/d/e", "", false, true},
                                 {"passwd_copy", "a/b/c/d/e/f/../../../../../../etc/passwd", true},
                                 {"up", "a/b/c/d/e/f/..", true},
                                 {"a/b/c/d/e/f", "../../../../..", true}}));
                        return in("chain.rar");
                    },
                    OutsideLine("passwd_copy"),
                    {"a/b/c/d/e"},
                    {"passwd_copy", "up", "a/b/c/d/e/f"}},
        Rar5LinkCase("Rar5UnixSymlink", extracttest::Rar5Redirection::UnixSymlink),
        Rar5LinkCase("Rar5WindowsSymlink", extracttest::Rar5Redirection::WindowsSymlink),
        Rar5LinkCase("Rar5Junction", extracttest::Rar5Redirection::Junction),
        Rar5LinkCase("Rar5HardLink", extracttest::Rar5Redirection::HardLink),
        Rar5LinkCase("Rar5FileCopy", extracttest::Rar5Redirection::FileCopy),
        FailureCase{"MissingArchive", [](const auto& in) { return in("none.rar"); }, "", {}, {}},
        FailureCase{"NotAnArchiveNamedRar",
                    [](const auto& in) {
                        extracttest::WriteAll(in("x.rar"), "this is a text file, not an archive");
                        return in("x.rar");
                    },
                    "",
                    {},
                    {}},
        FailureCase{"EmptyArchive",
                    [](const auto& in) { return WriteOne(in("empty.rar"), {}); },
                    "",
                    {},
                    {}},
        FailureCase{"VolumeSetFailingTheSizeCheck",
                    [](const auto& in) {
                        // 5000 extra bytes on the last volume make it larger than the others; the
                        // check refuses the set before any entry is logged or written.
                        Rar4Options options;
                        options.volumeSize = 4096;
                        const auto volumes = extracttest::WriteArchive(
                            in("grown.rar"), {FileEntry("x.bin", RandomBytes(10000, 6))}, options);
                        // The last volume grows beyond the others.
                        extracttest::WriteAll(volumes.back(),
                                              ReadAll(volumes.back()) + std::string(5000, 'z'));
                        return volumes.front();
                    },
                    Line("10L - VOLUMECHK_ERROR", "壓縮分割檔案大小檢驗錯誤"),
                    {},
                    {"x.bin"}},
        FailureCase{"MissingLastVolume",
                    [](const auto& in) {
                        Rar4Options options;
                        options.volumeSize = 4096;
                        const auto volumes =
                            extracttest::WriteArchive(in("gap.rar"),
                                                      {FileEntry("a.txt", "alpha"),
                                                       FileEntry("x.bin", RandomBytes(10000, 7))},
                                                      options);
                        // Removing the last volume keeps a.txt, which is written, and the reason
                        // names the volume file, not an entry.
                        fs::remove(volumes.back());
                        return volumes.front();
                    },
                    // The headers already say that x.bin is incomplete: it gets no line.
                    "解壓縮 \\a.txt\r\n" +
                        Line("2L - FATAL_ERROR", "壓縮檔損毀或分割檔案不完整：gap.part2.rar"),
                    {"a.txt"},
                    {"x.bin"}},
        FailureCase{"CutLastVolume",
                    [](const auto& in) {
                        Rar4Options options;
                        options.volumeSize = 4096;
                        const auto volumes = extracttest::WriteArchive(
                            in("cut.rar"), {FileEntry("x.bin", RandomBytes(10000, 8))}, options);
                        // Halving the last volume leaves a set that opens; the reason names
                        // cut.part3.rar, the third volume of this set.
                        fs::resize_file(volumes.back(), fs::file_size(volumes.back()) / 2);
                        return volumes.front();
                    },
                    Line("2L - FATAL_ERROR", "壓縮檔損毀或分割檔案不完整：cut.part3.rar"),
                    {},
                    {"x.bin"}}),
    CaseName());

// An existing B.TXT must receive the data of b.txt instead of a second file appearing beside it,
// and a file with only owner read permission must still be replaced.
TEST_F(ExtractArchiveTest, OverwritesFilesWhateverTheirCaseOrReadOnlyAttribute) {
    WriteAll(Out("B.TXT"), "old bee");
    WriteAll(Out("ro.txt"), "old");
    fs::permissions(Out("ro.txt"), fs::perms::owner_read);
    WriteOne(In("new.rar"), {FileEntry("b.txt", "new bee"), FileEntry("ro.txt", "new")});
    EXPECT_EQ(Extract(In("new.rar")), ExtractOutcome::Succeeded) << Log();
    EXPECT_EQ(ReadAll(Out("B.TXT")), "new bee");
    EXPECT_FALSE(fs::exists(Out("b.txt")));
    EXPECT_EQ(ReadAll(Out("ro.txt")), "new");
}

TEST_F(ExtractArchiveTest, ReplacesALinkLeftInTheImageInsteadOfWritingThroughIt) {
    WriteAll(root.path() + "/outside.txt", "untouched");
    fs::create_directories(Out(""));
    // A link already in the image points to a file outside it; extraction must put a regular file
    // in its place and leave the outside file as it was.
    fs::create_symlink(root.path() + "/outside.txt", Out("b.txt"));
    WriteOne(In("new.rar"), {FileEntry("b.txt", "new bee")});
    EXPECT_EQ(Extract(In("new.rar")), ExtractOutcome::Succeeded) << Log();
    EXPECT_FALSE(fs::is_symlink(Out("b.txt")));
    EXPECT_EQ(ReadAll(Out("b.txt")), "new bee");
    EXPECT_EQ(ReadAll(root.path() + "/outside.txt"), "untouched");
}

struct CreateCase : NamedCase {
    // blocker is the path below the image that stands in the way, and reasonPath is the entry path
    // as the 9L reason spells it.
    const char* blocker;  // what stands in the way below the card image
    bool blockerIsFolder;
    const char* reasonPath;
};

class ExtractCreateFailureTest : public ExtractArchiveTest,
                                 public ::testing::WithParamInterface<CreateCase> {};

TEST_P(ExtractCreateFailureTest, FailsWithCode9WhenAFileOrFolderCannotBeCreated) {
    if (GetParam().blockerIsFolder) {
        fs::create_directories(Out(GetParam().blocker));
    } else {
        WriteAll(Out(GetParam().blocker), "in the way");
    }
    WriteOne(In("a.rar"), {FileEntry("d/x.txt", "x")});
    EXPECT_EQ(Extract(In("a.rar")), ExtractOutcome::Failed);
    const std::string log = Log();
    // Only the text up to the path and its full-width colon is compared, so whatever follows in
    // the reason may vary.
    EXPECT_NE(log.find(std::string(kErrorStart) + "9L - CREATE_ERROR\r\n錯誤原因:無法建立 " +
                       GetParam().reasonPath + "："),
              std::string::npos)
        << log;
}

// Both blockers, a folder where the file goes and a file where its folder goes, are reported under
// the file's path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractCreateFailureTest,
    ::testing::Values(CreateCase{"FolderWhereTheFileGoes", "d/x.txt", true, "d\\x.txt"},
                      CreateCase{"FileWhereAFolderGoes", "d", false, "d\\x.txt"}),
    CaseName());

// Limits the size of files this process may write, for the span of a test.
class FileSizeLimit {
  public:
    // Lowers only the soft RLIMIT_FSIZE and ignores SIGXFSZ, so writing past the limit makes the
    // write call fail instead of ending the process; the destructor puts back both the old limit
    // and the old handler.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousHandler_);
    }
    // Copying is deleted so that the old limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    // The limit to restore; the new limit starts as a copy of it, so the hard limit stays
    // unchanged.
    rlimit previous_{};
    sighandler_t previousHandler_;
};

// 200000 bytes against a 100000-byte limit make the write fail partway; the limit lives only
// around Extract, so the later checks and the fixture's cleanup are not held to it.
TEST_F(ExtractArchiveTest, FailsWithCode5AndRemovesTheFileWhenWritingFails) {
    WriteOne(In("big.rar"), {FileEntry("big.bin", RandomBytes(200000, 9))});
    ExtractOutcome outcome;
    {
        FileSizeLimit limit(100000);
        outcome = Extract(In("big.rar"));
    }
    EXPECT_EQ(outcome, ExtractOutcome::Failed);
    // rfind with position 0 checks that the log starts with this text, and the rest of the reason
    // is not compared.
    EXPECT_EQ(Log().rfind("解壓縮 \\big.bin\r\n" + std::string(kErrorStart) +
                              "5L - WRITE_ERROR\r\n錯誤原因:無法寫入 big.bin：",
                          0),
              0u)
        << Log();
    EXPECT_FALSE(fs::exists(Out("big.bin")));
}

TEST_F(ExtractArchiveTest, StopsAtTheNextEntryOnceCancelledWithoutWritingIt) {
    WriteOne(In("two.rar"), {FileEntry("a.txt", "alpha"), FileEntry("b.txt", "beta")});
    {
        // The event is stored under workerLock, the lock that guards this field of the shared
        // state.
        std::lock_guard guard(rig.state.workerLock);
        rig.state.CancelEvent = platform::CreateEvent(platform::Event::ResetMode::Auto, true);
    }
    // Expects the line for a.txt but no file: the cancel is acted on after the entry is logged and
    // before its data is written.
    EXPECT_EQ(Extract(In("two.rar")), ExtractOutcome::Cancelled);
    EXPECT_EQ(Log(), "解壓縮 \\a.txt\r\n");
    EXPECT_FALSE(fs::exists(Out("a.txt")));
    EXPECT_FALSE(fs::exists(Out("b.txt")));
}

TEST_F(ExtractArchiveTest, ReadsTheLogDateOfTheExtractionRoot) {
    WriteOne(In("one.rar"), {FileEntry("a.txt", "alpha")});
    // The flag is set to 1 beforehand and must read 0 afterwards, because the root holds no log
    // file.
    rig.session->SetLogIsToday(1);
    EXPECT_EQ(Extract(In("one.rar")), ExtractOutcome::Succeeded);
    EXPECT_EQ(rig.session->LogIsToday(), 0);  // no log file in the root
}

}  // namespace
