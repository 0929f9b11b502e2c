/*
 * Builds inputs for the extraction tests: whole-file reads and writes, Windows forms of Linux
 * paths, seeded random bytes, RAR 4 archives written through the fixture writer, and RAR 4 and RAR
 * 5 archives assembled here byte by byte. The byte-built archives go through Block or Rar5Header,
 * which frame each header's fields and put in front the CRC that a reader checks. SessionRig wires
 * a wizard state, scripted boxes and a recording page into one DecompressSession, and Count
 * tallies what the page received.
 */
#include "extract_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "extract/crc32.h"
#include "platform/paths.h"

namespace extracttest {

// A missing file gives an empty string, because reading an unopened stream yields no bytes.
std::string ReadAll(const std::string& linuxPath) {
    std::ifstream in(linuxPath, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void WriteAll(const std::string& linuxPath, const std::string& bytes) {
    // Parent folders are made first, so a nested path such as "a/b/c.dat" can be written into an
    // empty test folder.
    std::filesystem::create_directories(std::filesystem::path(linuxPath).parent_path());
    std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Windows(const std::string& linuxPath) {
    return platform::ToWindowsPath(linuxPath);
}

std::string WindowsFolder(const std::string& linuxPath) {
    std::string folder = Windows(linuxPath);
    // The backslash is added only when it is missing, so a path that already ends in one keeps a
    // single separator.
    if (folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
}

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // Only the low 8 bits of each 32-bit draw are kept; the fixed seed gives the same bytes on
        // every run, so a failure repeats.
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

std::vector<std::string> WriteArchive(const std::string& outPath,
                                      const std::vector<rarfixture::Rar4Entry>& entries,
                                      const rarfixture::Rar4Options& options) {
    // The writer is given an existing folder for the archive and its volumes.
    std::filesystem::create_directories(std::filesystem::path(outPath).parent_path());
    const rarfixture::Rar4WriteResult result =
        rarfixture::WriteRar4Archive(outPath, entries, options);
    // EXPECT rather than ASSERT: the failure is recorded and the test goes on with whatever volume
    // list came back.
    EXPECT_TRUE(result.ok()) << result.error;
    return result.volumes;
}

rarfixture::Rar4Entry FileEntry(const std::string& name, const std::string& data) {
    rarfixture::Rar4Entry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

rarfixture::Rar4Entry FolderEntry(const std::string& name) {
    rarfixture::Rar4Entry entry;
    entry.name = name;
    entry.isDirectory = true;
    return entry;
}

namespace {

// Little-endian, low byte first; for example 0x1234 written as 2 bytes gives 0x34 then 0x12.
void PutLittle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// RAR 4 block: a 2-byte CRC, then type, flags, a 2-byte size and the fields. The size 7 counts the
// CRC, type, flags and size bytes themselves, so a block without fields is 7 bytes. The CRC is the
// low 16 bits of the CRC-32 over everything after it.
std::string Block(uint8_t type, uint16_t flags, const std::string& fields) {
    std::string checked;
    checked += static_cast<char>(type);
    PutLittle(checked, flags, 2);
    PutLittle(checked, 7 + fields.size(), 2);
    checked += fields;
    std::string block;
    PutLittle(block, Crc32(checked) & 0xFFFF, 2);
    return block + checked;
}

}  // namespace

std::string UnixRar4Archive(const std::vector<UnixEntry>& entries) {
    constexpr uint8_t kHostUnix = 3;
    constexpr uint16_t kLongBlock = 0x8000;
    constexpr uint16_t kDirectory = 0x00E0;
    // The explicit length of 7 keeps the marker's final zero byte, which a plain C string would
    // drop.
    std::string archive("Rar!\x1a\x07\x00", 7);
    // Main archive header, type 0x73, with six zero field bytes.
    archive += Block(0x73, 0, std::string(6, '\0'));
    for (const UnixEntry& entry : entries) {
        std::string fields;
        // The data is stored, so the packed and unpacked sizes are both the data size.
        PutLittle(fields, entry.data.size(), 4);  // packed size
        PutLittle(fields, entry.data.size(), 4);  // unpacked size
        PutLittle(fields, kHostUnix, 1);
        PutLittle(fields, Crc32(entry.data), 4);
        // DOS date and time layout: years since 1980 from bit 25, month from bit 21 and day from
        // bit 16, with the time bits all zero.
        PutLittle(fields, (40u << 25) | (1u << 21) | (1u << 16), 4);  // 2020-01-01
        PutLittle(fields, 20, 1);                                     // version to extract
        PutLittle(fields, 0x30, 1);                                   // store
        PutLittle(fields, entry.name.size(), 2);
        // Unix mode in octal: 040755 for a folder, 0120777 for a symlink and 0100644 for a plain
        // file. A link's data is its target path.
        PutLittle(fields, entry.isDirectory ? 040755 : entry.isLink ? 0120777 : 0100644, 4);
        fields += entry.name;
        // Flag 0x8000 marks a block that has data after its header. Folders also carry the
        // kDirectory bits.
        archive += Block(0x74, entry.isDirectory ? kLongBlock | kDirectory : kLongBlock, fields);
        // Stored bytes follow their header directly, with nothing in between.
        archive += entry.data;
    }
    // End-of-archive block, type 0x7B.
    archive += Block(0x7B, 0x4000, std::string());
    return archive;
}

namespace {

// RAR 5 variable-length integer: 7 bits per byte, lowest group first, with the high bit set on
// every byte but the last. For example, 300 becomes 0xAC 0x02. The do-while makes 0 a single 0x00
// byte.
std::string Vint(uint64_t value) {
    std::string out;
    do {
        auto byte = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out += static_cast<char>(byte);
    } while (value != 0);
    return out;
}

// A RAR 5 header: CRC-32 of everything after it, its size, type and flags,
// the sizes of the extra area and the data when present, fields and extra.
// File headers always carry a data size, 0 included, as the RAR tool writes them.
std::string Rar5Header(uint64_t type, const std::string& fields, const std::string& extra = "",
                       std::optional<uint64_t> dataSize = std::nullopt) {
    // Flag 0x0001 announces an extra-area size and 0x0002 a data size. Both sizes are written only
    // when their flag is set.
    const uint64_t flags = (extra.empty() ? 0 : 0x0001) | (dataSize ? 0x0002 : 0);
    std::string body = Vint(type) + Vint(flags);
    if (!extra.empty()) {
        body += Vint(extra.size());
    }
    if (dataSize) {
        body += Vint(*dataSize);
    }
    body += fields + extra;
    // The header size counts the body only, not itself and not the CRC in front of it.
    const std::string checked = Vint(body.size()) + body;
    std::string header;
    // Unlike the RAR 4 blocks above, the full 32-bit CRC is stored.
    PutLittle(header, Crc32(checked), 4);
    return header + checked;
}

}  // namespace

std::string Rar5Archive(const std::vector<Rar5Entry>& entries) {
    constexpr uint64_t kHostUnix = 1;
    constexpr uint64_t kCrcPresent = 0x0004;
    constexpr uint64_t kRedirectionRecord = 5;
    // The 8-byte RAR 5 signature; the explicit length keeps the final zero byte.
    std::string archive("Rar!\x1a\x07\x01\x00", 8);
    // Main archive header, type 1, whose only field is archive flags 0.
    archive += Rar5Header(1, Vint(0));
    for (const Rar5Entry& entry : entries) {
        // File flags say a CRC is present. Then come the unpacked size and the Unix mode 0100644,
        // with the 4-byte CRC appended next.
        std::string fields = Vint(kCrcPresent) + Vint(entry.data.size()) + Vint(0100644);
        PutLittle(fields, Crc32(entry.data), 4);
        // Then compression info 0, the host system, the name length and the name bytes.
        fields += Vint(0) + Vint(kHostUnix) + Vint(entry.name.size()) + entry.name;
        std::string extra;
        if (entry.redirection != Rar5Redirection::None) {
            // Redirection record: record type, redirection kind, flags 0, target length and
            // target. The extra area is this record preceded by its own size.
            const std::string record = Vint(kRedirectionRecord) +
                                       Vint(static_cast<uint64_t>(entry.redirection)) + Vint(0) +
                                       Vint(entry.target.size()) + entry.target;
            extra = Vint(record.size()) + record;
        }
        // File header type 2, followed directly by the stored bytes.
        archive += Rar5Header(2, fields, extra, entry.data.size()) + entry.data;
    }
    // End-of-archive header, type 5.
    archive += Rar5Header(5, Vint(0));
    return archive;
}

SessionRig::SessionRig(DecompressSession::TickSource ticks)
    : session(std::make_shared<DecompressSession>(state, page, boxes, std::move(ticks))) {
    // The image folder name that the placement code appends under the extraction root.
    state.SDCardFolder = "SDCard";
}

size_t SessionRig::Count(uint32_t message) const {
    size_t count = 0;
    for (const RecordingPoster::Message& posted : page->messages()) {
        // Only messages with the given number count; all others add 0.
        count += posted.message == message ? 1 : 0;
    }
    return count;
}

}  // namespace extracttest
