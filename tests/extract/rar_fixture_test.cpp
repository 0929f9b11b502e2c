// The RAR 4 fixture writer: what it writes must be read back, byte for byte, by
// libarchive (the extraction's library) and bsdtar, and its headers must say
// what the options asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "extract/crc32.h"
#include "extract/rar_headers.h"
#include "libarchive_readback.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "rar4_writer.h"
#include "source_tree.h"
#include "support/test_folder.h"

namespace {

using rarfixture::Rar4Entry;
using rarfixture::Rar4NameStyle;
using rarfixture::Rar4Options;
using rarfixture::Rar4WriteResult;
using rarfixture::ReadBackResult;
using rarfixture::VolumeNaming;

// The same seeded generator as the support helper, so every run writes identical bytes.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// Reads the file as raw bytes; a missing file gives an empty string.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Throws a filesystem error if the path does not exist, which fails the test.
uint64_t FileSize(const std::string& path) {
    return std::filesystem::file_size(path);
}

// The header reader takes Windows paths, so each volume path is converted.
std::vector<std::string> WindowsPaths(const std::vector<std::string>& linuxPaths) {
    std::vector<std::string> paths;
    for (const std::string& path : linuxPaths) {
        paths.push_back(platform::ToWindowsPath(path));
    }
    return paths;
}

Rar4Entry File(const std::string& name, const std::string& data) {
    Rar4Entry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

Rar4Entry Folder(const std::string& name) {
    Rar4Entry entry;
    entry.name = name;
    entry.isDirectory = true;
    return entry;
}

// Folders, an empty file, text, binary data and Chinese names.
std::vector<Rar4Entry> MixedEntries() {
    // The order matters: the read-back check compares by index, and each folder comes before its
    // contents.
    return {
        File("readme.txt", "map update\r\n"),
        Folder("KT_Way"),
        Folder("KT_Way/Maps"),
        File("KT_Way/Maps/TWN.key", RandomBytes(3000, 1)),
        File("KT_Way/empty.dat", ""),
        Folder("導航"),
        File("導航/地圖.dat", RandomBytes(5000, 2)),
        Folder("empty folder"),
    };
}

// Every entry comes back from libarchive in order, with its kind, size and contents.
void ExpectReadBackEquals(const ReadBackResult& read, const std::vector<Rar4Entry>& entries) {
    // Without an open archive nothing else can be checked. A dirty end is still recorded, so the
    // per-entry checks can show which entry went wrong.
    ASSERT_TRUE(read.opened) << read.error;
    EXPECT_TRUE(read.endedCleanly) << read.error;
    // The count must match before indexing both lists below.
    ASSERT_EQ(read.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(read.entries[i].name, entries[i].name);
        EXPECT_EQ(read.entries[i].isDirectory, entries[i].isDirectory);
        EXPECT_EQ(read.entries[i].size, static_cast<int64_t>(entries[i].data.size()));
        EXPECT_TRUE(read.entries[i].dataComplete) << read.entries[i].error;
        // Compared with == so that a mismatch does not print both binary blobs.
        EXPECT_TRUE(read.entries[i].data == entries[i].data);
    }
}

TEST(Rar4WriterTest, SingleArchiveReadsBackThroughLibarchive) {
    TestFolder folder;
    const std::vector<Rar4Entry> entries = MixedEntries();
    const Rar4WriteResult result =
        rarfixture::WriteRar4Archive(folder.path() + "/single.rar", entries, Rar4Options{});
    ASSERT_TRUE(result.ok()) << result.error;
    // Default options give exactly one file, at the requested path.
    ASSERT_EQ(result.volumes, std::vector<std::string>{folder.path() + "/single.rar"});
    ExpectReadBackEquals(rarfixture::ReadBackWithLibarchive(result.volumes), entries);

    RarArchiveInfo info;
    ASSERT_EQ(ReadRarArchiveInfo(platform::ToWindowsPath(result.volumes[0]), info),
              RarHeaderStatus::Ok);
    EXPECT_EQ(info.format, RarFormat::Rar4);
    // A single archive carries no volume flag.
    EXPECT_FALSE(info.isVolume);
}

TEST(Rar4WriterTest, SingleArchiveIsListedByBsdtar) {
    TestFolder folder;
    const std::vector<Rar4Entry> entries = MixedEntries();
    const std::string path = folder.path() + "/listed.rar";
    ASSERT_TRUE(rarfixture::WriteRar4Archive(path, entries, Rar4Options{}).ok());

    // The C.UTF-8 locale lets bsdtar print the UTF-8 names unchanged. Merging stderr makes an
    // error message the last line collected.
    const std::string command = "LC_ALL=C.UTF-8 bsdtar -tvf '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        // fgets keeps the newline, which is stripped so that the name suffix check matches.
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    // pclose returns the wait status, so 0 means bsdtar exited with 0. On failure, the last line
    // shows its message.
    ASSERT_EQ(pclose(pipe), 0) << (lines.empty() ? "" : lines.back());
    ASSERT_EQ(lines.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // "-rw-r--r--  0 0  0  3000 Jan  1  2020 KT_Way/Maps/TWN.key"
        std::istringstream fields(lines[i]);
        std::string mode, links, owner, group, size;
        // The size is the fifth whitespace-separated field, as in the sample line above.
        fields >> mode >> links >> owner >> group >> size;
        EXPECT_EQ(mode[0], entries[i].isDirectory ? 'd' : '-');
        EXPECT_EQ(size, std::to_string(entries[i].data.size()));
        const std::string suffix = " " + entries[i].name;
        // min keeps substr in range when a line is shorter than the suffix; the comparison then
        // fails instead of throwing.
        EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), suffix.size())),
                  suffix);
    }
}

// A set of one 20000-byte file (and two small entries) cut into volumes.
struct VolumeSetCase {
    const char* label;
    VolumeNaming naming;
    uint64_t volumeSize;
    int partDigits;
    std::vector<std::string> firstNames;  // the first volumes' file names
    std::string lastName;
    size_t count;
};

std::vector<Rar4Entry> SpanningEntries() {
    // Index 2 is the 20000-byte file that the volume checks follow across the set.
    return {File("a.txt", "hello"), Folder("地圖"), File("地圖/big.bin", RandomBytes(20000, 3))};
}

TEST(Rar4WriterTest, VolumeSetsFollowTheNamingRuleAndReadBack) {
    // With 7000-byte volumes, 20000 bytes plus headers take three volumes. partDigits sets a
    // minimum width, and eleven volumes need two digits even when one is asked. In old naming the
    // first volume is .rar, volumes 1 to 100 are r00 to r99, and numbering continues at s00, so
    // volume 179 of 180 is s78.
    const std::vector<VolumeSetCase> cases = {
        {"new numbering",
         VolumeNaming::New,
         7000,
         1,
         {"set.part1.rar", "set.part2.rar"},
         "set.part3.rar",
         3},
        {"two digits asked",
         VolumeNaming::New,
         7000,
         2,
         {"set.part01.rar", "set.part02.rar"},
         "set.part03.rar",
         3},
        {"three digits asked",
         VolumeNaming::New,
         7000,
         3,
         {"set.part001.rar"},
         "set.part003.rar",
         3},
        {"two digits for eleven volumes",
         VolumeNaming::New,
         2000,
         1,
         {"set.part01.rar", "set.part02.rar"},
         "set.part11.rar",
         11},
        {"old numbering", VolumeNaming::Old, 7000, 1, {"set.rar", "set.r00"}, "set.r01", 3},
        {"old numbering past r99",
         VolumeNaming::Old,
         200,
         1,
         {"set.rar", "set.r00", "set.r01"},
         "set.s78",
         180},
    };
    // One entry list serves every case.
    const std::vector<Rar4Entry> entries = SpanningEntries();
    for (const VolumeSetCase& test : cases) {
        SCOPED_TRACE(test.label);
        TestFolder folder;
        Rar4Options options;
        options.volumeSize = test.volumeSize;
        options.naming = test.naming;
        options.partDigits = test.partDigits;
        const Rar4WriteResult result =
            rarfixture::WriteRar4Archive(folder.path() + "/set.rar", entries, options);
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.volumes.size(), test.count);
        for (size_t i = 0; i < test.firstNames.size(); ++i) {
            EXPECT_EQ(result.volumes[i], folder.path() + "/" + test.firstNames[i]);
        }
        EXPECT_EQ(result.volumes.back(), folder.path() + "/" + test.lastName);

        for (size_t i = 0; i < result.volumes.size(); ++i) {
            SCOPED_TRACE(result.volumes[i]);
            // Every volume but the last is filled exactly to volumeSize; the last may be shorter.
            if (i + 1 < result.volumes.size()) {
                EXPECT_EQ(FileSize(result.volumes[i]), test.volumeSize);
            } else {
                EXPECT_LE(FileSize(result.volumes[i]), test.volumeSize);
            }
            RarArchiveInfo info;
            ASSERT_EQ(ReadRarArchiveInfo(platform::ToWindowsPath(result.volumes[i]), info),
                      RarHeaderStatus::Ok);
            EXPECT_TRUE(info.isVolume);
            // Only volume 0 is marked as the first volume.
            EXPECT_EQ(info.isFirstVolume, i == 0);
            // The header's numbering flag follows the naming that was asked for.
            EXPECT_EQ(info.newNumbering, test.naming == VolumeNaming::New);
        }

        ExpectReadBackEquals(rarfixture::ReadBackWithLibarchive(result.volumes), entries);
        const RarListing listing = ReadRarEntries(WindowsPaths(result.volumes));
        ASSERT_EQ(listing.status, RarHeaderStatus::Ok) << RarHeaderStatusName(listing.status);
        ASSERT_EQ(listing.entries.size(), entries.size());
        // The big file starts in the first volume and ends in the last, so it spans the whole set
        // in every case.
        EXPECT_EQ(listing.entries[2].firstVolume, 0u);
        EXPECT_EQ(listing.entries[2].lastVolume, test.count - 1);
        // The listed CRC is that of the whole file, not of one piece.
        EXPECT_EQ(listing.entries[2].crc32, Crc32(entries[2].data));
    }
}

// A volume set is read as one stream that goes on to the next volume only
// inside a split file. Trees of folders and tiny files must not leave a
// volume ending between two entries, or libarchive stops there.
TEST(Rar4WriterTest, VolumesEndInsideAFileSoLibarchiveReadsTheWholeSet) {
    std::vector<Rar4Entry> entries;
    // Six groups of six entries make 36 entries. mid.bin grows from 90 to 290 bytes in steps of
    // 40, so volume ends fall at varied offsets.
    for (int group = 0; group < 6; ++group) {
        const std::string base = "Maps" + std::to_string(group);
        entries.push_back(Folder(base));
        entries.push_back(Folder(base + "/sub"));
        entries.push_back(File(base + "/sub/one.bin", "x"));
        entries.push_back(File(base + "/sub/empty.bin", ""));
        entries.push_back(File(base + "/mid.bin", RandomBytes(90 + 40 * group, 10 + group)));
        entries.push_back(File(base + "/two.bin", "yz"));
    }
    // Sizes such as 451 and 777 move the cut points away from round offsets.
    for (const uint64_t volumeSize : {400u, 451u, 512u, 640u, 777u, 1000u}) {
        SCOPED_TRACE(volumeSize);
        TestFolder folder;
        Rar4Options options;
        options.volumeSize = volumeSize;
        const Rar4WriteResult result =
            rarfixture::WriteRar4Archive(folder.path() + "/tree.rar", entries, options);
        ASSERT_TRUE(result.ok()) << result.error;
        // More than two volumes, so at least one middle volume is both entered and left.
        ASSERT_GT(result.volumes.size(), 2u);
        for (size_t i = 0; i + 1 < result.volumes.size(); ++i) {
            // Each volume but the last is filled to the full size.
            EXPECT_EQ(FileSize(result.volumes[i]), volumeSize) << result.volumes[i];
        }
        ExpectReadBackEquals(rarfixture::ReadBackWithLibarchive(result.volumes), entries);
        EXPECT_EQ(ReadRarEntries(WindowsPaths(result.volumes)).status, RarHeaderStatus::Ok);
    }
}

TEST(Rar4WriterTest, UnicodeNamesComeBackAsTheSameUtf8) {
    const std::vector<std::string> names = {
        "導航/地圖.dat",    "地圖資料/台灣/北部.bin", "mixed ASCII 與中文 names.txt",
        "許功蓋.dat",        // Big5 trail bytes equal to '\'
        "日本語テスト.txt",  // outside code page 950
        "emoji 😀.txt",       // outside the 16-bit range
    };
    std::vector<Rar4Entry> entries;
    for (size_t i = 0; i < names.size(); ++i) {
        // Size 100+i and seed 20+i give each file its own length and contents.
        entries.push_back(File(names[i], RandomBytes(100 + i, static_cast<unsigned>(20 + i))));
    }
    TestFolder folder;
    const Rar4WriteResult result =
        rarfixture::WriteRar4Archive(folder.path() + "/names.rar", entries, Rar4Options{});
    ASSERT_TRUE(result.ok()) << result.error;
    ExpectReadBackEquals(rarfixture::ReadBackWithLibarchive(result.volumes), entries);

    const RarListing listing = ReadRarEntries(WindowsPaths(result.volumes));
    ASSERT_EQ(listing.status, RarHeaderStatus::Ok);
    ASSERT_EQ(listing.entries.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // Every name here carries the Unicode flag, including those code page 950 could hold.
        EXPECT_TRUE(listing.entries[i].unicodeName) << names[i];
        EXPECT_EQ(listing.entries[i].name, names[i]);
    }
    // The plain part of a name that code page 950 can hold is its Big5 form.
    std::string folderSeparated = names[0];
    // The first name has exactly one '/'. The stored form uses a backslash between folder and
    // file.
    folderSeparated.replace(folderSeparated.find('/'), 1, "\\");
    // storedName is the plain name bytes from the header, compared here with the Big5 form.
    EXPECT_EQ(listing.entries[0].storedName, platform::Utf8ToCp950(folderSeparated));
}

TEST(Rar4WriterTest, Cp950NamesAreStoredAsBig5BytesWithoutTheUnicodeFlag) {
    const std::vector<Rar4Entry> entries = {File("導航/地圖.dat", "data"),
                                            File("許功蓋.dat", "more")};
    TestFolder folder;
    Rar4Options options;
    options.nameStyle = Rar4NameStyle::Cp950;
    const Rar4WriteResult result =
        rarfixture::WriteRar4Archive(folder.path() + "/big5.rar", entries, options);
    ASSERT_TRUE(result.ok()) << result.error;

    const std::string bytes = ReadFileBytes(result.volumes[0]);
    // The UTF-8 bytes of the folder name must appear nowhere in the file.
    EXPECT_EQ(bytes.find("導航"), std::string::npos) << "UTF-8 bytes in the archive";
    // Each expected stored name with an explicit byte count, since the literals hold raw bytes.
    for (const std::string& stored : {std::string("\xBE\xC9\xAF\xE8\\\xA6\x61\xB9\xCF.dat", 13),
                                      std::string("\xB3\\\xA5\\\xBB\\.dat", 10)}) {
        SCOPED_TRACE(stored);
        const size_t at = bytes.find(stored);
        ASSERT_NE(at, std::string::npos);
        // The name follows the 32 fixed bytes of its file header.
        ASSERT_GE(at, 32u);
        // A RAR 4 file header puts its type at offset 2, flags at 3 and 4, the name size at 26 and
        // 27, and the name at 32, as UnixRar4Archive lays it out.
        const size_t header = at - 32;
        // 0x74 is the file header type.
        EXPECT_EQ(static_cast<unsigned char>(bytes[header + 2]), 0x74);
        const unsigned flags = static_cast<unsigned char>(bytes[header + 3]) |
                               (static_cast<unsigned char>(bytes[header + 4]) << 8);
        // Bit 0x0200 must be clear, so the header carries no Unicode name.
        EXPECT_EQ(flags & 0x0200u, 0u);
        const unsigned nameSize = static_cast<unsigned char>(bytes[header + 26]) |
                                  (static_cast<unsigned char>(bytes[header + 27]) << 8);
        // The name size is the Big5 byte count, not the UTF-8 one.
        EXPECT_EQ(nameSize, stored.size());
    }

    const RarListing listing = ReadRarEntries(WindowsPaths(result.volumes));
    ASSERT_EQ(listing.status, RarHeaderStatus::Ok);
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_FALSE(listing.entries[0].unicodeName);
    // The reader turns the Big5 bytes back into UTF-8 with '/' between folders.
    EXPECT_EQ(listing.entries[0].name, "導航/地圖.dat");
    // The second name comes back whole, so backslash-valued trail bytes are not taken for folder
    // separators by this reader.
    EXPECT_EQ(listing.entries[1].name, "許功蓋.dat");

    // libarchive reads the first name when told the code page. The second one
    // comes back damaged: libarchive turns every 0x5C byte of a name without
    // the Unicode flag into '/', Big5 trail bytes included.
    const ReadBackResult read = rarfixture::ReadBackWithLibarchive(result.volumes, "CP950");
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].name, "導航/地圖.dat");
    EXPECT_EQ(read.entries[0].data, "data");
    EXPECT_NE(read.entries[1].name, "許功蓋.dat");
}

TEST(Rar4WriterTest, BadCrcOptionStoresAWrongCrcForThatEntryOnly) {
    struct Case {
        const char* label;
        uint64_t volumeSize;
        std::string badEntry;
    };
    // One single archive, where volumeSize 0 writes no volumes, and one file split over three
    // 7000-byte volumes.
    const std::vector<Case> cases = {
        {"single archive, small file", 0, "a.txt"},
        {"volume set, file split over three volumes", 7000, "地圖/big.bin"},
    };
    const std::vector<Rar4Entry> entries = SpanningEntries();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        TestFolder folder;
        Rar4Options options;
        options.volumeSize = test.volumeSize;
        options.badCrcEntry = test.badEntry;
        const Rar4WriteResult result =
            rarfixture::WriteRar4Archive(folder.path() + "/bad.rar", entries, options);
        ASSERT_TRUE(result.ok()) << result.error;
        const RarListing listing = ReadRarEntries(WindowsPaths(result.volumes));
        ASSERT_EQ(listing.status, RarHeaderStatus::Ok);
        ASSERT_EQ(listing.entries.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            // Folders have no contents to check a CRC against.
            if (entries[i].isDirectory) {
                continue;
            }
            // Only the named entry's CRC differs; every other file's listed CRC matches its data.
            EXPECT_EQ(listing.entries[i].crc32 == Crc32(entries[i].data),
                      entries[i].name != test.badEntry)
                << entries[i].name;
        }
        // libarchive does not check the CRC of stored entries: the contents
        // arrive intact and nothing is reported, which is why the extraction
        // compares the CRCs itself.
        ExpectReadBackEquals(rarfixture::ReadBackWithLibarchive(result.volumes), entries);
    }
}

TEST(Rar4WriterTest, RefusesWhatItCannotWrite) {
    struct Case {
        const char* label;
        std::vector<Rar4Entry> entries;
        Rar4Options options;
    };
    Rar4Options tiny;
    // 60 bytes cannot hold the archive's marker and headers plus one file header with its name.
    tiny.volumeSize = 60;
    Rar4Options unknownBadCrc;
    unknownBadCrc.badCrcEntry = "missing.txt";
    Rar4Options cp950;
    cp950.nameStyle = Rar4NameStyle::Cp950;
    const std::vector<Case> cases = {
        {"volume smaller than one header", {File("a.txt", "abc")}, tiny},
        {"bad CRC for an entry that is not there", {File("a.txt", "abc")}, unknownBadCrc},
        {"name outside code page 950", {File("日本語テスト.txt", "abc")}, cp950},
        {"name that is not UTF-8", {File("bad\xFF.txt", "abc")}, Rar4Options{}},
        {"empty name", {File("", "abc")}, Rar4Options{}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        TestFolder folder;
        const Rar4WriteResult result =
            rarfixture::WriteRar4Archive(folder.path() + "/x.rar", test.entries, test.options);
        // Each refusal reports an error, returns no volumes and leaves no file under either the
        // single or the first-part name.
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.volumes.empty());
        EXPECT_FALSE(folder.Exists("x.rar"));
        EXPECT_FALSE(folder.Exists("x.part1.rar"));
    }
}

TEST(SourceTreeTest, StoresAFolderTreeThatReadsBackAsTheSameFiles) {
    TestFolder source;
    source.WriteFile("b.txt", "bee");
    source.WriteFile("a/z.bin", RandomBytes(2500, 5));
    source.WriteFile("a/地圖/x.dat", "");
    source.MakeFolder("a/empty");
    std::vector<Rar4Entry> entries;
    std::string error;
    // Entries come in sorted path order, each folder before its contents, as the expected list
    // shows.
    ASSERT_TRUE(rarfixture::CollectTree(source.path(), entries, error)) << error;

    std::vector<std::string> names;
    for (const Rar4Entry& entry : entries) {
        // A trailing '/' marks folders in the comparison.
        names.push_back(entry.name + (entry.isDirectory ? "/" : ""));
    }
    // Byte order of the names: "a/empty" and "a/z.bin" come before "a/地圖" because UTF-8 bytes of
    // Chinese characters sort above ASCII.
    const std::vector<std::string> expected = {"a/",      "a/empty/",     "a/z.bin",
                                               "a/地圖/", "a/地圖/x.dat", "b.txt"};
    EXPECT_EQ(names, expected);

    TestFolder output;
    Rar4Options options;
    // 1000-byte volumes split the 2500-byte file across several volumes.
    options.volumeSize = 1000;
    const Rar4WriteResult result =
        rarfixture::WriteRar4Archive(output.path() + "/tree.rar", entries, options);
    ASSERT_TRUE(result.ok()) << result.error;
    const ReadBackResult read = rarfixture::ReadBackWithLibarchive(result.volumes);
    ASSERT_TRUE(read.endedCleanly) << read.error;
    ASSERT_EQ(read.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(read.entries[i].name, entries[i].name);
        if (!entries[i].isDirectory) {
            // The contents are compared with the source files on disk.
            EXPECT_TRUE(read.entries[i].data == source.ReadFile(entries[i].name))
                << entries[i].name;
        }
    }

    // A missing source folder fails and fills in the error text.
    EXPECT_FALSE(rarfixture::CollectTree(source.path() + "/missing", entries, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
