// The RAR header reader: real archives made by the RAR tool, archives from our
// writer, hand-built headers, and damaged files that must end in a clean status.
#include "extract/rar_headers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "extract/crc32.h"
#include "libarchive_readback.h"
#include "platform/paths.h"
#include "rar4_writer.h"
#include "support/test_folder.h"

namespace {

using rarfixture::Rar4Entry;
using rarfixture::Rar4Options;
using rarfixture::Rar4WriteResult;
using rarfixture::ReadBackResult;
using rarfixture::VolumeNaming;

// Fixture folder taken from a build-time macro; the trailing slash lets fixture file names be
// appended directly.
const std::string kFixtures = std::string(QUORVA_FIXTURES_DIR) + "/rar/";

// Deterministic noise: std::mt19937 is fully specified by the standard, so the same size and seed
// give the same bytes on every run, and each byte is the low 8 bits of one draw.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Converts each path with platform::ToWindowsPath and keeps the order, because the reader takes
// Windows-form paths and treats the list order as the volume order.
std::vector<std::string> WindowsPaths(const std::vector<std::string>& linuxPaths) {
    std::vector<std::string> paths;
    for (const std::string& path : linuxPaths) {
        paths.push_back(platform::ToWindowsPath(path));
    }
    return paths;
}

// Lets tests pass Linux paths straight to ReadRarEntries; the first path is read as volume 0, the
// next as volume 1, and so on.
RarListing ReadLinuxFiles(const std::vector<std::string>& linuxPaths) {
    return ReadRarEntries(WindowsPaths(linuxPaths));
}

// Writes the lowest `count` bytes of value, least significant first, and drops any higher bytes;
// Little(0x1234, 2) gives 0x34 0x12, and Little(0x12345, 2) gives 0x45 0x23 with the 0x1 lost.
std::string Little(uint64_t value, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// Hand-built RAR 4 blocks -----------------------------------------------------

const std::string kRar4Marker("Rar!\x1a\x07\x00", 7);

// A block with a right CRC; `declaredSize` overrides the size field.
std::string Rar4Block(uint8_t type, uint16_t flags, const std::string& fields,
                      std::optional<uint16_t> declaredSize = std::nullopt) {
    // Block layout is a 2-byte CRC, then type, flags, size and fields; the default size 7 + fields
    // counts CRC(2) + type(1) + flags(2) + size(2), so a main block with 6 field bytes declares
    // 13. A declaredSize is covered by the CRC like any other byte, so a block that lies about its
    // size must be caught by the size checks rather than by the CRC.
    std::string checked;
    checked += static_cast<char>(type);
    checked += Little(flags, 2);
    checked += Little(declaredSize.value_or(static_cast<uint16_t>(7 + fields.size())), 2);
    checked += fields;
    // The CRC is the low 16 bits of CRC-32 over every byte after it, so it can only be put in
    // front once the rest is built.
    return Little(Crc32(checked) & 0xFFFF, 2) + checked;
}

// Type 0x73 with six zero field bytes, so the block is 13 bytes and its archive flags are exactly
// the given flags.
std::string Rar4Main(uint16_t flags) {
    return Rar4Block(0x73, flags, std::string(6, '\0'));
}

// Type 0x7B with no fields; the volume-set cases pass 0x4001 instead of the default to mark an end
// block that announces another volume.
std::string Rar4End(uint16_t flags = 0x4000) {
    return Rar4Block(0x7B, flags, "");
}

// Values for a type 0x74 block; the defaults give the flags, host, method and attributes that
// Rar4StoredFile relies on for a stored file.
struct Rar4FileFields {
    std::string name;
    uint16_t flags = 0x8000;
    uint64_t packSize = 0;
    uint64_t unpackedSize = 0;
    uint32_t crc = 0;
    uint8_t host = 2;
    uint8_t method = 0x30;
    uint32_t attributes = 0x20;
};

// The fixed fields take 25 bytes: pack size (4), unpacked size (4), host (1), CRC (4), a zero time
// (4), the version byte 20, method (1), name size (2) and attributes (4). With the block's 7 bytes
// in front, the name therefore starts at offset 32 of the block, or at 40 when the 0x0100 high
// halves are present.
std::string Rar4File(const Rar4FileFields& file) {
    std::string fields;
    fields += Little(file.packSize, 4);
    fields += Little(file.unpackedSize, 4);
    fields += static_cast<char>(file.host);
    fields += Little(file.crc, 4);
    fields += Little(0, 4);
    fields += static_cast<char>(20);
    fields += static_cast<char>(file.method);
    // The name size counts bytes of the whole name field, so a name in the NUL-separated Unicode
    // form counts the plain part, the NUL and the encoded part.
    fields += Little(file.name.size(), 2);
    fields += Little(file.attributes, 4);
    // Only with flag 0x0100 are the upper 32 bits of both sizes written; without it Little keeps
    // just the low 4 bytes, so sizes of 2^32 or more are silently cut.
    if ((file.flags & 0x0100) != 0) {
        fields += Little(file.packSize >> 32, 4);
        fields += Little(file.unpackedSize >> 32, 4);
    }
    fields += file.name;
    // The block's size field covers only the header; the data that follows it is not counted and
    // is skipped by the reader using packSize.
    return Rar4Block(0x74, file.flags, fields);
}

// A stored entry: packed and unpacked sizes are both data.size(), the CRC is taken over the data,
// and the data bytes follow the header block directly.
std::string Rar4StoredFile(const std::string& name, const std::string& data) {
    Rar4FileFields fields;
    fields.name = name;
    fields.packSize = data.size();
    fields.unpackedSize = data.size();
    fields.crc = Crc32(data);
    return Rar4File(fields) + data;
}

// Hand-built RAR 5 headers ----------------------------------------------------

const std::string kRar5Signature("Rar!\x1a\x07\x01\x00", 8);

// Seven bits per byte, lowest group first, with the high bit set on every byte but the last; 300
// becomes 0xAC 0x02 (300 & 0x7F = 0x2C plus the 0x80 marker, then 300 >> 7 = 2). The do-while
// writes a single 0x00 for zero.
std::string Vint(uint64_t value) {
    std::string out;
    do {
        unsigned char byte = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out += static_cast<char>(byte);
    } while (value != 0);
    return out;
}

// A header with a right CRC over the size field and everything after it.
std::string Rar5Header(uint64_t type, uint64_t flags, const std::string& fields,
                       const std::string& extra = "",
                       std::optional<uint64_t> dataSize = std::nullopt) {
    // Flag 0x0001 announces an extra area and 0x0002 a data area; the matching sizes go right
    // after the flags in that order, while the extra bytes go at the very end of the body.
    if (!extra.empty()) {
        flags |= 0x0001;
    }
    if (dataSize) {
        flags |= 0x0002;
    }
    std::string body = Vint(type) + Vint(flags);
    if (!extra.empty()) {
        body += Vint(extra.size());
    }
    if (dataSize) {
        body += Vint(*dataSize);
    }
    body += fields + extra;
    // The size field is a vint of the body length, and the full 4-byte CRC-32 covers the size
    // field and the body; Rar5End() has a 3-byte body, so it becomes 4 + 1 + 3 = 8 bytes.
    const std::string checked = Vint(body.size()) + body;
    return Little(Crc32(checked), 4) + checked;
}

// Archive flags are written as one vint; passing a volume number adds 0x0002 to them and writes
// the number after them, so Rar5Main(0x0001, 1) describes a later volume numbered 1.
std::string Rar5Main(uint64_t archiveFlags = 0,
                     std::optional<uint64_t> volumeNumber = std::nullopt) {
    std::string fields = Vint(archiveFlags | (volumeNumber ? 0x0002 : 0));
    if (volumeNumber) {
        fields += Vint(*volumeNumber);
    }
    return Rar5Header(1, 0, fields);
}

// Type 5 header whose only field is the end flags vint; the first volume of the hand-built RAR 5
// set passes 0x0001 here.
std::string Rar5End(uint64_t endFlags = 0) {
    return Rar5Header(5, 0, Vint(endFlags));
}

// Values for a type 2 header. dataSize is a plain number, so Rar5File always passes it as a
// present optional and every file header declares a data area, even one of size 0.
struct Rar5FileFields {
    std::string name;
    uint64_t headerFlags = 0;     // split flags
    uint64_t fileFlags = 0x0004;  // CRC present
    uint64_t unpackedSize = 0;
    uint32_t crc = 0;
    uint64_t compression = 0;  // store
    std::string extra;
    uint64_t dataSize = 0;
};

// Fields in order: file flags, unpacked size, attributes 0x20, a 4-byte CRC only when 0x0004 is
// set, compression, a zero vint, name length and name. The file's data is not included and must be
// appended by the caller.
std::string Rar5File(const Rar5FileFields& file) {
    std::string fields = Vint(file.fileFlags) + Vint(file.unpackedSize) + Vint(0x20);
    if ((file.fileFlags & 0x0004) != 0) {
        fields += Little(file.crc, 4);
    }
    fields += Vint(file.compression) + Vint(0) + Vint(file.name.size()) + file.name;
    return Rar5Header(2, file.headerFlags, fields, file.extra, file.dataSize);
}

// A stored entry whose data area and unpacked size are both data.size(), with the CRC taken over
// the data that follows the header.
std::string Rar5StoredFile(const std::string& name, const std::string& data) {
    Rar5FileFields fields;
    fields.name = name;
    fields.unpackedSize = data.size();
    fields.crc = Crc32(data);
    fields.dataSize = data.size();
    return Rar5File(fields) + data;
}

// Flags 0x0001 without 0x0004, so no CRC field is written; the header still declares a data area
// of size 0 and nothing follows it.
std::string Rar5Folder(const std::string& name) {
    Rar5FileFields fields;
    fields.name = name;
    fields.fileFlags = 0x0001;
    return Rar5File(fields);
}

// Real archives made by the RAR tool -------------------------------------------

struct RealArchive {
    // Volume file names relative to kFixtures, in the order they are handed to the reader.
    std::vector<std::string> files;
    RarFormat format;
    bool isVolume;
    bool newNumbering;
    bool selfExtracting;
    // Expected entry names in the order the reader lists them.
    std::vector<std::string> names;
};

std::vector<std::string> Volumes(const std::string& prefix, int count, int digits) {
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
        std::string number = std::to_string(i);
        number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
        files.push_back(prefix + ".part" + number + ".rar");
    }
    return files;
}

std::vector<RealArchive> RealArchives() {
    // Directory prefix shared by both entries of the eight-volume RAR 5 fixture.
    const std::string bin = "home/antek/temp/build/unrar5/libarchive/bin/";
    return {
        {Volumes("test_rar_multivolume_single_file", 3, 1),
         RarFormat::Rar4,
         true,
         true,
         false,
         {"LibarchiveAddingTest.html"}},
        {Volumes("test_read_format_rar5_multiarchive", 8, 2),
         RarFormat::Rar5,
         true,
         true,
         false,
         {bin + "bsdcat_test", bin + "bsdtar_test"}},
        {{"test_read_format_rar.rar"},
         RarFormat::Rar4,
         false,
         false,
         false,
         {"test.txt", "testlink", "testdir/test.txt", "testdir", "testemptydir"}},
        {{"test_read_format_rar_unicode.rar"},
         RarFormat::Rar4,
         false,
         false,
         false,
         {"表だよ/新しいフォルダ/新規テキスト ドキュメント.txt",
          "表だよ/漢字長いファイル名long-filename-in-漢字.txt", "表だよ/新しいフォルダ", "表だよ",
          "表だよ/ファイル", "abcdefghijklmnopqrsテスト.txt"}},
        {{"test_read_format_rar5_stored.rar"},
         RarFormat::Rar5,
         false,
         false,
         false,
         {"helloworld.txt"}},
        {{"test_read_format_rar5_compressed.rar"},
         RarFormat::Rar5,
         false,
         false,
         false,
         {"test.bin"}},
        {{"test_read_format_rar4_encrypted.rar"},
         RarFormat::Rar4,
         false,
         false,
         false,
         {"a.txt", "b.txt", "c.txt", "d.txt"}},
        {{"test_read_format_rar5_sfx.exe"}, RarFormat::Rar5, false, false, true, {"test.txt.txt"}},
    };
}

TEST(RarHeadersTest, ReadsEveryRealArchiveAndItsCrcsMatchTheExtractedData) {
    for (const RealArchive& archive : RealArchives()) {
        SCOPED_TRACE(archive.files[0]);
        std::vector<std::string> files;
        for (const std::string& file : archive.files) {
            files.push_back(kFixtures + file);
        }
        RarArchiveInfo info;
        // Only the first file's info is read here; the later volumes are checked in the loop
        // below.
        ASSERT_EQ(ReadRarArchiveInfo(platform::ToWindowsPath(files[0]), info), RarHeaderStatus::Ok);
        EXPECT_EQ(info.format, archive.format);
        EXPECT_EQ(info.isVolume, archive.isVolume);
        // Every set is given from its first volume, so isFirstVolume is expected to equal
        // isVolume, and a single archive is false for both.
        EXPECT_EQ(info.isFirstVolume, archive.isVolume);
        EXPECT_EQ(info.newNumbering, archive.newNumbering);
        // Only the self-extracting fixture has bytes in front of its signature.
        EXPECT_EQ(info.signatureOffset > 0, archive.selfExtracting);
        EXPECT_FALSE(info.headersEncrypted);

        // Each later volume must say it is a volume and not the first; a reported volume number is
        // zero-based, so the second file must report 1.
        for (size_t i = 1; i < files.size(); ++i) {
            RarArchiveInfo later;
            ASSERT_EQ(ReadRarArchiveInfo(platform::ToWindowsPath(files[i]), later),
                      RarHeaderStatus::Ok);
            EXPECT_TRUE(later.isVolume);
            EXPECT_FALSE(later.isFirstVolume);
            if (later.volumeNumberKnown) {
                EXPECT_EQ(later.volumeNumber, i);
            }
        }

        // The whole list is read as one set, so entries split across volumes appear once.
        const RarListing listing = ReadLinuxFiles(files);
        ASSERT_EQ(listing.status, RarHeaderStatus::Ok) << RarHeaderStatusName(listing.status);
        std::vector<std::string> names;
        for (const RarEntry& entry : listing.entries) {
            names.push_back(entry.name);
        }
        EXPECT_EQ(names, archive.names);

        // libarchive lists the same entries; where it extracts a file, the
        // stored CRC-32 is the CRC of what comes out.
        const ReadBackResult read = rarfixture::ReadBackWithLibarchive(files);
        // The entries are matched by index, so both readers must list them in the same order.
        ASSERT_EQ(read.entries.size(), listing.entries.size());
        size_t checked = 0;
        for (size_t i = 0; i < listing.entries.size(); ++i) {
            const RarEntry& entry = listing.entries[i];
            SCOPED_TRACE(entry.name);
            EXPECT_EQ(read.entries[i].name, entry.name);
            EXPECT_EQ(read.entries[i].isDirectory, entry.isDirectory);
            EXPECT_EQ(read.entries[i].isLink, entry.isLink);
            // Folders, links and entries that libarchive did not fully extract have no data to
            // check against.
            if (entry.isDirectory || entry.isLink || !read.entries[i].dataComplete) {
                continue;
            }
            EXPECT_TRUE(entry.hasCrc);
            EXPECT_EQ(entry.crc32, Crc32(read.entries[i].data));
            EXPECT_EQ(entry.unpackedSize, read.entries[i].data.size());
            ++checked;
        }
        // At least one entry per archive must have had its CRC and size compared, so a fixture in
        // which nothing extracts fails.
        EXPECT_GT(checked, 0u);
    }
}

TEST(RarHeadersTest, ReportsEntryDetailsOfRealArchives) {
    // Indexes follow the names in RealArchives: 0 is test.txt, 1 is testlink and 3 is testdir.
    const RarListing links = ReadLinuxFiles({kFixtures + "test_read_format_rar.rar"});
    ASSERT_EQ(links.entries.size(), 5u);
    EXPECT_TRUE(links.entries[1].isLink);
    EXPECT_TRUE(links.entries[3].isDirectory);
    EXPECT_TRUE(links.entries[0].isStored);

    const RarListing encrypted =
        ReadLinuxFiles({kFixtures + "test_read_format_rar4_encrypted.rar"});
    ASSERT_EQ(encrypted.entries.size(), 4u);
    // One value per entry a.txt to d.txt in listing order.
    const std::vector<bool> expected = {false, true, false, true};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(encrypted.entries[i].isEncrypted, expected[i]) << encrypted.entries[i].name;
    }

    const RarListing compressed =
        ReadLinuxFiles({kFixtures + "test_read_format_rar5_compressed.rar"});
    ASSERT_EQ(compressed.entries.size(), 1u);
    EXPECT_FALSE(compressed.entries[0].isStored);
    EXPECT_LT(compressed.entries[0].packedSize, compressed.entries[0].unpackedSize);

    // A split entry's parts add up; the last part's volume is where it ends.
    const RarListing split =
        ReadLinuxFiles({kFixtures + "test_rar_multivolume_single_file.part1.rar",
                        kFixtures + "test_rar_multivolume_single_file.part2.rar",
                        kFixtures + "test_rar_multivolume_single_file.part3.rar"});
    ASSERT_EQ(split.entries.size(), 1u);
    // The stored entry's packed sizes from all three parts add up to its unpacked size;
    // firstVolume and lastVolume are zero-based positions in the given file list.
    EXPECT_EQ(split.entries[0].packedSize, split.entries[0].unpackedSize);
    EXPECT_EQ(split.entries[0].firstVolume, 0u);
    EXPECT_EQ(split.entries[0].lastVolume, 2u);
}

// Archives from the fixture writer -----------------------------------------------

std::vector<Rar4Entry> WriterEntries() {
    // A small file, its folder and a 12000-byte random file with a non-ASCII name; at a volume
    // size of 5000 the tests expect three volumes, with the big file ending in the last one.
    Rar4Entry small;
    small.name = "KT_Way/Maps/TWN.key";
    small.data = "key";
    Rar4Entry folder;
    folder.name = "KT_Way/Maps";
    folder.isDirectory = true;
    Rar4Entry big;
    big.name = "KT_Way/Maps/地圖.dat";
    big.data = RandomBytes(12000, 4);
    return {small, folder, big};
}

TEST(RarHeadersTest, ReadsWriterVolumeSetsWithEitherNumbering) {
    // Both namings must give the same listing; only the newNumbering flag of the first volume
    // differs.
    for (const VolumeNaming naming : {VolumeNaming::New, VolumeNaming::Old}) {
        const bool isNew = naming == VolumeNaming::New;
        SCOPED_TRACE(isNew ? "new numbering" : "old numbering");
        TestFolder folder;
        Rar4Options options;
        options.volumeSize = 5000;
        options.naming = naming;
        const std::vector<Rar4Entry> entries = WriterEntries();
        const Rar4WriteResult result =
            rarfixture::WriteRar4Archive(folder.path() + "/MAP.rar", entries, options);
        ASSERT_TRUE(result.ok()) << result.error;
        // The later checks index the volumes and expect the big entry to end at index 2, so
        // exactly three volumes are required.
        ASSERT_EQ(result.volumes.size(), 3u);

        RarArchiveInfo info;
        ASSERT_EQ(ReadRarArchiveInfo(platform::ToWindowsPath(result.volumes[0]), info),
                  RarHeaderStatus::Ok);
        EXPECT_TRUE(info.isVolume);
        EXPECT_TRUE(info.isFirstVolume);
        EXPECT_EQ(info.newNumbering, isNew);

        const RarListing listing = ReadLinuxFiles(result.volumes);
        ASSERT_EQ(listing.status, RarHeaderStatus::Ok);
        ASSERT_EQ(listing.entries.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(listing.entries[i].name, entries[i].name);
            EXPECT_EQ(listing.entries[i].isDirectory, entries[i].isDirectory);
            // For the folder, the expected CRC is Crc32 of its empty data.
            EXPECT_EQ(listing.entries[i].crc32, Crc32(entries[i].data));
            EXPECT_EQ(listing.entries[i].unpackedSize, entries[i].data.size());
        }
        EXPECT_EQ(listing.entries[2].lastVolume, 2u);
    }
}

// The writer stores a deliberately wrong CRC for the big entry; header reading still succeeds and
// reports the stored value as it is, without checking it against the data.
TEST(RarHeadersTest, ShowsTheWrongCrcThatTheWriterWasAskedFor) {
    TestFolder folder;
    Rar4Options options;
    options.volumeSize = 5000;
    options.badCrcEntry = "KT_Way/Maps/地圖.dat";
    const std::vector<Rar4Entry> entries = WriterEntries();
    const Rar4WriteResult result =
        rarfixture::WriteRar4Archive(folder.path() + "/MAP.rar", entries, options);
    ASSERT_TRUE(result.ok()) << result.error;
    const RarListing listing = ReadLinuxFiles(result.volumes);
    ASSERT_EQ(listing.status, RarHeaderStatus::Ok);
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[0].crc32, Crc32(entries[0].data));
    // The untouched small entry keeps the right CRC while the chosen entry's CRC differs.
    EXPECT_NE(listing.entries[2].crc32, Crc32(entries[2].data));
}

// Hand-built archives --------------------------------------------------------------

struct BuiltCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char* label;
    std::string bytes;
    RarHeaderStatus status;
    std::vector<std::string> names;  // entries listed before the status
};

// Each case is written to its own folder as case.rar and read as a one-volume set; both the final
// status and the names listed before it must match, and the failure message names both statuses.
void ExpectCases(const std::vector<BuiltCase>& cases) {
    for (const BuiltCase& test : cases) {
        SCOPED_TRACE(test.label);
        TestFolder folder;
        const std::string path = folder.WriteFile("case.rar", test.bytes);
        const RarListing listing = ReadLinuxFiles({path});
        EXPECT_EQ(listing.status, test.status)
            << RarHeaderStatusName(listing.status) << " instead of "
            << RarHeaderStatusName(test.status);
        std::vector<std::string> names;
        for (const RarEntry& entry : listing.entries) {
            names.push_back(entry.name);
        }
        EXPECT_EQ(names, test.names);
    }
}

TEST(RarHeadersTest, ReadsHandBuiltArchivesOfBothFormats) {
    std::vector<BuiltCase> cases;
    // The smallest complete RAR 4 archive: marker, main block, one stored file and an end block.
    cases.push_back({"RAR 4 with a file",
                     kRar4Marker + Rar4Main(0) + Rar4StoredFile("a.txt", "abc") + Rar4End(),
                     RarHeaderStatus::Ok,
                     {"a.txt"}});
    // A folder header with an empty data area comes before the file, and both are listed in header
    // order.
    cases.push_back({"RAR 5 with a folder and a file",
                     kRar5Signature + Rar5Main() + Rar5Folder("dir") +
                         Rar5StoredFile("dir/a.txt", "abc") + Rar5End(),
                     RarHeaderStatus::Ok,
                     {"dir", "dir/a.txt"}});
    // A locator record in the main header's extra area and a service header
    // (an archive comment) between the entries are skipped.
    cases.push_back(
        {"RAR 5 with extra records and a service header",
         kRar5Signature + Rar5Header(1, 0, Vint(0), Vint(3) + Vint(1) + Vint(0) + Vint(0)) +
             Rar5StoredFile("a", "1") +
             Rar5Header(3, 0, Vint(0) + Vint(3) + Vint(0x20) + Vint(0) + Vint(0) + Vint(3) + "CMT",
                        "", 4) +
             "note" + Rar5StoredFile("b", "2") + Rar5End(),
         RarHeaderStatus::Ok,
         {"a", "b"}});
    // A RAR 4 sub-block with a data area and a service block are skipped.
    cases.push_back({"RAR 4 with a long sub-block",
                     kRar4Marker + Rar4Main(0) + Rar4Block(0x77, 0x8000, Little(5, 4) + "xx") +
                         "12345" + Rar4StoredFile("b.txt", "b") + Rar4End(),
                     RarHeaderStatus::Ok,
                     {"b.txt"}});
    // In the service case, the type 3 header reuses the file-field layout (flags 0, unpacked 3,
    // attributes, compression, zero, name length 3, "CMT") and declares a 4-byte data area that
    // "note" fills; the main header's extra record is a size vint of 3 followed by three vints. In
    // the sub-block case, the first 4 field bytes give 5, which is the size of the "12345" that
    // follows the block.
    ExpectCases(cases);
}

// RAR 4 Unicode names come in four forms per unit; libarchive decodes the same.
TEST(RarHeadersTest, DecodesAllFourFormsOfRar4UnicodeNames) {
    // Plain part: positions 3..7 feed the copied runs.
    const std::string plain = "a??xyz01";
    // High byte 0x57; group 1: 'a' low byte only, U+5730 both bytes, U+5716 with
    // the high byte, then a run of three units copied from the plain name;
    // group 2: a run of two with correction 0x10 and the high byte.
    const std::string encoded("\x57\x27\x61\x30\x57\x16\x01\xC0\x80\x10", 10);
    // The name field holds the plain name, a NUL, then the encoded part, 8 + 1 + 10 = 19 bytes in
    // all; flag 0x0200 is set beside 0x8000 for this form.
    Rar4FileFields fields;
    fields.name = plain + std::string(1, '\0') + encoded;
    fields.flags = 0x8000 | 0x0200;
    // The two bytes "hi" follow the header, so both sizes and the CRC describe them.
    fields.packSize = fields.unpackedSize = 2;
    fields.crc = Crc32("hi");
    // Four units written out by the encoded part, three copied from the plain name, and two more
    // from the corrected run.
    const std::string expected = "a\u5730\u5716xyz\u5740\u5741";

    TestFolder folder;
    const std::string path = folder.WriteFile(
        "names.rar", kRar4Marker + Rar4Main(0) + Rar4File(fields) + "hi" + Rar4End());
    const RarListing listing = ReadLinuxFiles({path});
    ASSERT_EQ(listing.status, RarHeaderStatus::Ok);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, expected);
    // storedName keeps the raw bytes before the NUL, while name holds the decoded form.
    EXPECT_EQ(listing.entries[0].storedName, plain);
    EXPECT_TRUE(listing.entries[0].unicodeName);

    // libarchive reads the same file and must decode the same name.
    const ReadBackResult read = rarfixture::ReadBackWithLibarchive({path});
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].name, expected);
}

// The archive placed after each stub is an ordinary single-volume RAR 4.
TEST(RarHeadersTest, FindsArchivesBehindASelfExtractingProgram) {
    const std::string archive =
        kRar4Marker + Rar4Main(0) + Rar4StoredFile("a.txt", "abc") + Rar4End();
    // A decoy signature in the program whose "main header" is garbage.
    const std::string stub =
        "MZ" + RandomBytes(3000, 8) + kRar4Marker + RandomBytes(40, 9) + RandomBytes(5000, 10);
    // offset is the signatureOffset the reader must report, and 0 when no archive is found.
    struct Case {
        const char* label;
        std::string bytes;
        RarHeaderStatus status;
        uint64_t offset;
    };
    // The stub is 2 + 3000 + 7 + 40 + 5000 = 8049 bytes, so the real archive starts at 8049 and
    // the decoy marker at 3002 must be passed over. The 1,100,000-byte stub puts the archive
    // beyond the search, giving NotRar.
    const std::vector<Case> cases = {
        {"stub with a decoy", stub + archive, RarHeaderStatus::Ok, stub.size()},
        {"RAR 5 behind a stub", stub + kRar5Signature + Rar5Main() + Rar5End(), RarHeaderStatus::Ok,
         stub.size()},
        {"stub longer than the search", std::string(1100000, 'M') + archive,
         RarHeaderStatus::NotRar, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        TestFolder folder;
        const std::string path = platform::ToWindowsPath(folder.WriteFile("sfx.exe", test.bytes));
        RarArchiveInfo info;
        ASSERT_EQ(ReadRarArchiveInfo(path, info), test.status);
        EXPECT_EQ(info.signatureOffset, test.offset);
        // Listing entries must find the same archive, or fail in the same way, as reading the
        // archive info.
        EXPECT_EQ(ReadRarEntries({path}).status, test.status);
    }
}

TEST(RarHeadersTest, StopsCleanlyAtEncryptedHeaders) {
    // A type 4 header followed by random bytes; a RAR 5 reader must stop here because nothing
    // after it is readable.
    const std::string rar5Encryption = Rar5Header(
        4, 0, Vint(0) + Vint(1) + std::string(1, '\x0F') + RandomBytes(16, 3) + RandomBytes(12, 4));
    struct Case {
        const char* label;
        std::string bytes;
        RarFormat format;
        RarHeaderStatus infoStatus;
    };
    // For RAR 5, the info call itself returns Encrypted; for RAR 4, flag 0x0080 on a readable main
    // header gives Ok with headersEncrypted set.
    const std::vector<Case> cases = {
        {"RAR 5 archive encryption header", kRar5Signature + rar5Encryption + RandomBytes(200, 5),
         RarFormat::Rar5, RarHeaderStatus::Encrypted},
        // RAR 4 keeps the main header readable and encrypts what follows.
        {"RAR 4 encrypted headers", kRar4Marker + Rar4Main(0x0080) + RandomBytes(200, 6),
         RarFormat::Rar4, RarHeaderStatus::Ok},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        TestFolder folder;
        const std::string path = platform::ToWindowsPath(folder.WriteFile("enc.rar", test.bytes));
        RarArchiveInfo info;
        EXPECT_EQ(ReadRarArchiveInfo(path, info), test.infoStatus);
        EXPECT_EQ(info.format, test.format);
        // headersEncrypted is set even when the info call returns Encrypted, and the listing stops
        // before any entry.
        EXPECT_TRUE(info.headersEncrypted);
        const RarListing listing = ReadRarEntries({path});
        EXPECT_EQ(listing.status, RarHeaderStatus::Encrypted);
        EXPECT_TRUE(listing.entries.empty());
    }
}

// Damaged files ------------------------------------------------------------------

bool IsCleanError(RarHeaderStatus status) {
    // The only statuses accepted for damaged input are Corrupt and Truncated; NotRar, Encrypted
    // and Ok count as failures here.
    return status == RarHeaderStatus::Corrupt || status == RarHeaderStatus::Truncated;
}

// Every proper prefix of a good archive must fail, with NotRar before the full signature and
// Truncated after it, never Ok or Corrupt.
TEST(RarHeadersTest, EveryTruncationOfAnArchiveIsAnError) {
    TestFolder folder;
    Rar4Entry text;
    text.name = "地圖/a.txt";
    text.data = "some map text";
    Rar4Entry folderEntry;
    folderEntry.name = "地圖";
    folderEntry.isDirectory = true;
    const Rar4WriteResult written = rarfixture::WriteRar4Archive(
        folder.path() + "/whole.rar", {folderEntry, text}, Rar4Options{});
    ASSERT_TRUE(written.ok());
    const std::vector<std::string> sources = {
        written.volumes[0],
        kFixtures + "test_read_format_rar5_stored.rar",
        kFixtures + "test_read_format_rar.rar",
        kFixtures + "test_read_format_rar_unicode.rar",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        TestFolder cuts;  // a new file for every cut: rewriting one file waits for the disk
        const std::string bytes = ReadFileBytes(source);
        const RarListing whole = ReadLinuxFiles({source});
        ASSERT_EQ(whole.status, RarHeaderStatus::Ok);
        // Byte 6 is 0x01 in the RAR 5 signature and 0x00 in the RAR 4 marker, so the signature
        // size is 8 or 7.
        const size_t signatureSize =
            bytes[6] == '\x01' ? kRar5Signature.size() : kRar4Marker.size();
        // Lengths run from 0 to one byte short of the whole file, so a cut just before the end
        // block or inside a data area is tested too.
        for (size_t length = 0; length < bytes.size(); ++length) {
            const std::string path =
                cuts.WriteFile("cut" + std::to_string(length) + ".rar", bytes.substr(0, length));
            const RarListing listing = ReadLinuxFiles({path});
            EXPECT_EQ(listing.status,
                      length < signatureSize ? RarHeaderStatus::NotRar : RarHeaderStatus::Truncated)
                << "cut at " << length << ": " << RarHeaderStatusName(listing.status);
            // A cut archive may list a prefix of the entries but never more than the whole one.
            EXPECT_LE(listing.entries.size(), whole.entries.size());
        }
    }
}

TEST(RarHeadersTest, GarbageIsNeverTakenForAnArchive) {
    TestFolder folder;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        // Sizes spread over 0 to 5999, for example seed 1 gives 997 and seed 7 gives 6979 % 6000 =
        // 979.
        const size_t size = (seed * 997u) % 6000u;
        const std::string noise = RandomBytes(size, seed);
        SCOPED_TRACE(seed);
        struct Variant {
            std::string bytes;
            bool expectNotRar;
        };
        // Pure noise must not be taken for RAR; noise after a signature, or after a valid main
        // header, must end as Corrupt or Truncated.
        const std::vector<Variant> variants = {
            {noise, true},
            {kRar4Marker + noise, false},
            {kRar5Signature + noise, false},
            {kRar4Marker + Rar4Main(0) + noise, false},
            {kRar5Signature + Rar5Main() + noise, false},
        };
        for (const Variant& variant : variants) {
            // All variants reuse one file name, so each write replaces the last.
            const std::string path = folder.WriteFile("noise.rar", variant.bytes);
            const RarListing listing = ReadLinuxFiles({path});
            if (variant.expectNotRar) {
                EXPECT_EQ(listing.status, RarHeaderStatus::NotRar);
            } else {
                EXPECT_TRUE(IsCleanError(listing.status)) << RarHeaderStatusName(listing.status);
            }
        }
    }
}

// Every header is covered by a CRC: changing any byte of an archive that holds
// only headers must be noticed.
TEST(RarHeadersTest, AnyChangedHeaderByteIsNoticed) {
    // Both data areas are empty, so every byte after the signature belongs to a CRC-covered
    // header. The second RAR 4 block is built in field order: name, flags 0x80E0, sizes and CRC 0,
    // host 2, method 0x30, attributes 0x10.
    const std::vector<std::string> archives = {
        kRar4Marker + Rar4Main(0) + Rar4StoredFile("KT_Way\\empty.dat", "") +
            Rar4File({"KT_Way", 0x80E0, 0, 0, 0, 2, 0x30, 0x10}) + Rar4End(),
        kRar5Signature + Rar5Main() + Rar5Folder("KT_Way") + Rar5StoredFile("KT_Way/e", "") +
            Rar5End(),
    };
    for (const std::string& archive : archives) {
        TestFolder folder;  // a new file for every change: rewriting one file waits for the disk
        ASSERT_EQ(ReadLinuxFiles({folder.WriteFile("ok.rar", archive)}).status,
                  RarHeaderStatus::Ok);
        for (size_t position = 0; position < archive.size(); ++position) {
            // The masks flip the lowest bit, the highest bit and the whole byte.
            for (const unsigned flip : {0x01u, 0x80u, 0xFFu}) {
                std::string changed = archive;
                changed[position] = static_cast<char>(changed[position] ^ flip);
                const RarListing listing = ReadLinuxFiles({folder.WriteFile(
                    "flip" + std::to_string(position) + "_" + std::to_string(flip) + ".rar",
                    changed)});
                // Any status other than Ok counts as noticed, including NotRar when a signature
                // byte changes.
                EXPECT_NE(listing.status, RarHeaderStatus::Ok)
                    << "byte " << position << " ^ " << flip;
            }
        }
    }
}

// The body of a RAR 5 header given as is, with a right CRC and size field.
std::string Rar5Raw(const std::string& body) {
    // Unlike Rar5Header, nothing in the body is derived, so flags and area sizes can contradict
    // the fields that follow while the CRC still matches.
    const std::string checked = Vint(body.size()) + body;
    return Little(Crc32(checked), 4) + checked;
}

TEST(RarHeadersTest, DamagedHeaderFieldsGiveACleanStatus) {
    const std::string rar4 = kRar4Marker + Rar4Main(0);
    const std::string rar4Good = Rar4StoredFile("good.txt", "ok");
    const std::string rar5 = kRar5Signature + Rar5Main();
    const std::string rar5Good = Rar5StoredFile("good.txt", "ok");
    // With flag 0x0100, the high halves carry the sizes to 2^63, so the declared data runs far
    // past the end of the file; the reader must report Truncated rather than wrap around.
    Rar4FileFields hugeLarge;
    hugeLarge.name = "huge.bin";
    hugeLarge.flags = 0x8000 | 0x0100;
    hugeLarge.packSize = uint64_t{1} << 63;
    hugeLarge.unpackedSize = uint64_t{1} << 63;
    // Bytes 7 to 25 of the block are the 19 fields before the name size, 200 replaces the name
    // size, and substr(28) keeps the attributes and the 5-byte name, so the name claims 200 bytes
    // in a header that holds 5.
    std::string longName = Rar4File({"n.txt", 0x8000, 0, 0, 0, 2, 0x30, 0x20});
    longName =
        Rar4Block(0x74, 0x8000, longName.substr(7, 19) + Little(200, 2) + longName.substr(28));
    std::string badMainCrc = rar4;
    // The marker takes bytes 0 to 6, so byte 7 is the first byte of the main block's CRC.
    badMainCrc[7] = static_cast<char>(badMainCrc[7] ^ 0x55);
    std::string badFileCrc = Rar4StoredFile("bad.txt", "xy");
    // Byte 0 is the first byte of the block's CRC, which no longer matches the bytes after it.
    badFileCrc[0] = static_cast<char>(badFileCrc[0] ^ 0x55);
    std::string badRar5Crc = Rar5StoredFile("bad.txt", "xy");
    badRar5Crc[0] = static_cast<char>(badRar5Crc[0] ^ 0x55);
    // Used where a file continues from a volume before the one given.
    Rar4FileFields splitBefore;
    splitBefore.name = "part.bin";
    splitBefore.flags = 0x8000 | 0x0001;
    // Used where a file goes on into a volume that is not given.
    Rar4FileFields splitAfter;
    splitAfter.name = "part.bin";
    splitAfter.flags = 0x8000 | 0x0002;
    Rar5FileFields rar5Huge;
    rar5Huge.name = "huge.bin";
    rar5Huge.dataSize = ~uint64_t{0};
    // The body of a file header after its type and flags: file flags 0x0004, unpacked 2,
    // attributes, a zero CRC, compression, a zero vint, name length 3 and "abc".
    const std::string fileFields =
        Vint(0x0004) + Vint(2) + Vint(0x20) + Little(0, 4) + Vint(0) + Vint(0) + Vint(3) + "abc";
    using S = RarHeaderStatus;
    // A declared RAR 4 size of 0xFFFF that fits inside the file makes the reader take 0xFFFF bytes
    // whose CRC cannot match, giving Corrupt; the same size running past the end gives Truncated.
    // Sizes below the 7-byte base give Corrupt. The RAR 5 size 0xFF 0xFF 0x7F decodes to 2^21 - 1
    // = 2097151, which is more than the file holds, and ten 0xFF bytes never end the vint.
    const std::vector<BuiltCase> cases = {
        {"empty file", "", S::NotRar, {}},
        {"RAR 4 signature only", kRar4Marker, S::Truncated, {}},
        {"RAR 5 signature only", kRar5Signature, S::Truncated, {}},
        {"RAR 4 without an end block", rar4 + rar4Good, S::Truncated, {"good.txt"}},
        {"RAR 4 header size 0xFFFF past the end",
         rar4 + rar4Good + Rar4Block(0x74, 0x8000, std::string(40, 'x'), 0xFFFF) + Rar4End(),
         S::Truncated,
         {"good.txt"}},
        {"RAR 4 header size 0xFFFF inside a long file",
         rar4 + Rar4Block(0x74, 0x8000, std::string(40, 'x'), 0xFFFF) + RandomBytes(70000, 1),
         S::Corrupt,
         {}},
        {"RAR 4 header size 0", rar4 + Rar4Block(0x74, 0x8000, "", 0) + Rar4End(), S::Corrupt, {}},
        {"RAR 4 header size 6", rar4 + Rar4Block(0x7B, 0, "", 6) + Rar4End(), S::Corrupt, {}},
        {"RAR 4 main header too short",
         kRar4Marker + Rar4Block(0x73, 0, "", 7) + Rar4End(),
         S::Corrupt,
         {}},
        {"RAR 4 unknown block type", rar4 + Rar4Block(0x50, 0, "") + Rar4End(), S::Corrupt, {}},
        {"RAR 4 file header shorter than its fields",
         rar4 + Rar4Block(0x74, 0x8000, "short") + Rar4End(),
         S::Corrupt,
         {}},
        {"RAR 4 packed size of 2^63",
         rar4 + rar4Good + Rar4File(hugeLarge) + Rar4End(),
         S::Truncated,
         {"good.txt"}},
        {"RAR 4 name longer than its header", rar4 + longName + Rar4End(), S::Corrupt, {}},
        {"RAR 4 wrong main header CRC", badMainCrc + Rar4End(), S::Corrupt, {}},
        {"RAR 4 wrong file header CRC",
         rar4 + rar4Good + badFileCrc + Rar4End(),
         S::Corrupt,
         {"good.txt"}},
        {"RAR 4 continuation without a start",
         rar4 + Rar4File(splitBefore) + Rar4End(),
         S::BrokenSet,
         {}},
        {"RAR 4 entry going on in a volume not given",
         rar4 + rar4Good + Rar4File(splitAfter) + Rar4End(0x4001),
         S::MissingVolume,
         {"good.txt"}},
        {"RAR 4 end block announcing another volume",
         rar4 + rar4Good + Rar4End(0x4001),
         S::MissingVolume,
         {"good.txt"}},
        {"RAR 5 header size of ten 0xFF bytes",
         rar5 + Little(0, 4) + std::string(10, '\xFF') + RandomBytes(64, 2),
         S::Corrupt,
         {}},
        {"RAR 5 header size 0",
         rar5 + Little(Crc32(std::string(1, '\0')), 4) + std::string(1, '\0') + Rar5End(),
         S::Corrupt,
         {}},
        {"RAR 5 header of 2 MB in a short file",
         rar5 + Little(0, 4) + "\xFF\xFF\x7F" + "abc",
         S::Truncated,
         {}},
        {"RAR 5 data size of 2^64 - 1",
         rar5 + rar5Good + Rar5File(rar5Huge) + Rar5End(),
         S::Truncated,
         {"good.txt"}},
        {"RAR 5 extra area larger than the header",
         rar5 + Rar5Raw(Vint(2) + Vint(0x0001) + Vint(500) + fileFields) + Rar5End(),
         S::Corrupt,
         {}},
        {"RAR 5 number of more than 64 bits",
         rar5 + Rar5Raw(Vint(2) + Vint(0x0002) + std::string(9, '\xFF') + "\x7F" + fileFields) +
             Rar5End(),
         S::Corrupt,
         {}},
        {"RAR 5 name longer than its header",
         rar5 +
             Rar5Raw(Vint(2) + Vint(0) + fileFields.substr(0, fileFields.size() - 4) + Vint(90) +
                     "abc") +
             Rar5End(),
         S::Corrupt,
         {}},
        {"RAR 5 wrong header CRC",
         rar5 + rar5Good + badRar5Crc + Rar5End(),
         S::Corrupt,
         {"good.txt"}},
        {"RAR 5 file header before the main header",
         kRar5Signature + rar5Good + Rar5End(),
         S::Corrupt,
         {}},
        {"RAR 5 second main header",
         rar5 + rar5Good + Rar5Main() + Rar5End(),
         S::Corrupt,
         {"good.txt"}},
        {"RAR 5 without an end header", rar5 + rar5Good, S::Truncated, {"good.txt"}},
        {"RAR 5 main header without its flags",
         kRar5Signature + Rar5Header(1, 0, "") + Rar5End(),
         S::Corrupt,
         {}},
        {"RAR 5 end header without its flags",
         rar5 + rar5Good + Rar5Header(5, 0, ""),
         S::Corrupt,
         {"good.txt"}},
    };
    // Entries listed before a failure must still be reported, as in the "good.txt" cases.
    ExpectCases(cases);
}

// Volume sets --------------------------------------------------------------------

TEST(RarHeadersTest, ChecksThatTheVolumesContinueEachOther) {
    TestFolder folder;
    Rar4Options newNames;
    newNames.volumeSize = 5000;
    const Rar4WriteResult set =
        rarfixture::WriteRar4Archive(folder.path() + "/MAP.rar", WriterEntries(), newNames);
    ASSERT_TRUE(set.ok()) << set.error;
    ASSERT_EQ(set.volumes.size(), 3u);
    // Copies the volume size, so only the naming differs from the first set.
    Rar4Options oldNames = newNames;
    oldNames.naming = VolumeNaming::Old;
    const Rar4WriteResult oldSet =
        rarfixture::WriteRar4Archive(folder.path() + "/OLD.rar", WriterEntries(), oldNames);
    ASSERT_TRUE(oldSet.ok()) << oldSet.error;
    // Default options write the same entries as a single archive.
    const Rar4WriteResult single =
        rarfixture::WriteRar4Archive(folder.path() + "/ONE.rar", WriterEntries(), Rar4Options{});
    ASSERT_TRUE(single.ok()) << single.error;

    // A RAR 5 set built by hand: one file split over two volumes.
    const std::string data = RandomBytes(3000, 12);
    // Flag 0x0010 marks the first part; its CRC covers only its own 1000 bytes, while the second
    // part's CRC covers the whole data.
    Rar5FileFields first;
    first.name = "地圖/x.dat";
    first.headerFlags = 0x0010;
    first.unpackedSize = data.size();
    first.crc = Crc32(data.substr(0, 1000));
    first.dataSize = 1000;
    Rar5FileFields second = first;
    second.headerFlags = 0x0008;
    second.crc = Crc32(data);
    second.dataSize = 2000;
    // Same layout as the second part but with a different name, so it cannot continue the first
    // part.
    Rar5FileFields stranger = second;
    stranger.name = "other.dat";
    // The first volume sets archive flag 0x0001 and end flag 0x0001; later volumes set volume
    // number 1, and the wrong-number file uses 2 instead.
    const std::string rar5First =
        folder.WriteFile("r5.part1.rar", kRar5Signature + Rar5Main(0x0001) + Rar5File(first) +
                                             data.substr(0, 1000) + Rar5End(0x0001));
    const std::string rar5Second =
        folder.WriteFile("r5.part2.rar", kRar5Signature + Rar5Main(0x0001, 1) + Rar5File(second) +
                                             data.substr(1000) + Rar5End());
    const std::string rar5Stranger =
        folder.WriteFile("r5x.part2.rar", kRar5Signature + Rar5Main(0x0001, 1) +
                                              Rar5File(stranger) + data.substr(1000) + Rar5End());
    const std::string rar5WrongNumber =
        folder.WriteFile("r5y.part2.rar", kRar5Signature + Rar5Main(0x0001, 2) + Rar5File(second) +
                                              data.substr(1000) + Rar5End());

    std::vector<std::string> fixtureSet;
    // A literal "part0" prefix is enough because every number is a single digit.
    for (int i = 1; i <= 8; ++i) {
        fixtureSet.push_back(kFixtures + "test_read_format_rar5_multiarchive.part0" +
                             std::to_string(i) + ".rar");
    }
    const std::vector<std::string> withoutThird = {fixtureSet[0], fixtureSet[1], fixtureSet[3],
                                                   fixtureSet[4], fixtureSet[5], fixtureSet[6],
                                                   fixtureSet[7]};
    // All but part08.
    const std::vector<std::string> withoutLast(fixtureSet.begin(), fixtureSet.end() - 1);

    const std::vector<std::string> small = {"KT_Way/Maps/TWN.key", "KT_Way/Maps"};
    const std::vector<std::string> all = {"KT_Way/Maps/TWN.key", "KT_Way/Maps",
                                          "KT_Way/Maps/地圖.dat"};
    struct Case {
        const char* label;
        std::vector<std::string> files;
        RarHeaderStatus status;
        std::vector<std::string> names;
        // Zero-based index in files of the volume where reading stopped; it is only checked when
        // the status is not Ok.
        size_t failedVolume;
    };
    using S = RarHeaderStatus;
    // Whenever the big file's continuation is missing or broken, only the two small entries are
    // listed, because the split entry is never finished. failedVolume points at the file that
    // could not be opened, that breaks the order, or that is the last one given before a missing
    // volume.
    const std::vector<Case> cases = {
        {"whole set", set.volumes, S::Ok, all, 0},
        {"whole old-numbered set", oldSet.volumes, S::Ok, all, 0},
        {"last volume missing", {set.volumes[0], set.volumes[1]}, S::MissingVolume, small, 1},
        {"old-numbered set without its last volume",
         {oldSet.volumes[0], oldSet.volumes[1]},
         S::MissingVolume,
         small,
         1},
        {"volumes out of order",
         {set.volumes[0], set.volumes[2], set.volumes[1]},
         S::BrokenSet,
         small,
         1},
        {"first volume twice",
         {set.volumes[0], set.volumes[0], set.volumes[1]},
         S::BrokenSet,
         small,
         1},
        {"set without its first volume", {set.volumes[1], set.volumes[2]}, S::BrokenSet, {}, 0},
        {"single archive in front of volumes",
         {single.volumes[0], set.volumes[1]},
         S::BrokenSet,
         {},
         0},
        {"volume that does not exist",
         {set.volumes[0], folder.path() + "/MAP.part9.rar"},
         S::OpenFailed,
         small,
         1},
        {"no file at all", {}, S::OpenFailed, {}, 0},
        {"RAR 5 fixture without its third volume", withoutThird, S::BrokenSet, {}, 2},
        {"RAR 5 fixture without its last volume",
         withoutLast,
         S::MissingVolume,
         {"home/antek/temp/build/unrar5/libarchive/bin/bsdcat_test"},
         6},
        {"RAR 5 split file", {rar5First, rar5Second}, S::Ok, {"地圖/x.dat"}, 0},
        {"RAR 5 continuation of another file", {rar5First, rar5Stranger}, S::BrokenSet, {}, 1},
        {"RAR 5 volume number out of place", {rar5First, rar5WrongNumber}, S::BrokenSet, {}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const RarListing listing = ReadLinuxFiles(test.files);
        EXPECT_EQ(listing.status, test.status) << RarHeaderStatusName(listing.status);
        std::vector<std::string> names;
        for (const RarEntry& entry : listing.entries) {
            names.push_back(entry.name);
        }
        EXPECT_EQ(names, test.names);
        if (test.status != S::Ok) {
            EXPECT_EQ(listing.failedVolume, test.failedVolume);
        }
    }

    // The two parts' data sizes add up to 3000, the reported CRC is the last part's whole-data
    // CRC, and the entry ends in volume index 1.
    const RarListing rar5Split = ReadLinuxFiles({rar5First, rar5Second});
    ASSERT_EQ(rar5Split.entries.size(), 1u);
    EXPECT_EQ(rar5Split.entries[0].crc32, Crc32(data));
    EXPECT_EQ(rar5Split.entries[0].packedSize, data.size());
    EXPECT_EQ(rar5Split.entries[0].lastVolume, 1u);
}

}  // namespace
