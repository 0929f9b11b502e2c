#include "extract_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "extract/crc32.h"
#include "platform/paths.h"

namespace extracttest {

std::string ReadAll(const std::string& linuxPath) {
    std::ifstream in(linuxPath, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void WriteAll(const std::string& linuxPath, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(linuxPath).parent_path());
    std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Windows(const std::string& linuxPath) {
    return platform::ToWindowsPath(linuxPath);
}

std::string WindowsFolder(const std::string& linuxPath) {
    std::string folder = Windows(linuxPath);
    if (folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
}

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

std::vector<std::string> WriteArchive(const std::string& outPath,
                                      const std::vector<rarfixture::Rar4Entry>& entries,
                                      const rarfixture::Rar4Options& options) {
    std::filesystem::create_directories(std::filesystem::path(outPath).parent_path());
    const rarfixture::Rar4WriteResult result =
        rarfixture::WriteRar4Archive(outPath, entries, options);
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

void PutLittle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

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
    std::string archive("Rar!\x1a\x07\x00", 7);
    archive += Block(0x73, 0, std::string(6, '\0'));
    for (const UnixEntry& entry : entries) {
        std::string fields;
        PutLittle(fields, entry.data.size(), 4);  // packed size
        PutLittle(fields, entry.data.size(), 4);  // unpacked size
        PutLittle(fields, kHostUnix, 1);
        PutLittle(fields, Crc32(entry.data), 4);
        PutLittle(fields, (40u << 25) | (1u << 21) | (1u << 16), 4);  // 2020-01-01
        PutLittle(fields, 20, 1);                                     // version to extract
        PutLittle(fields, 0x30, 1);                                   // store
        PutLittle(fields, entry.name.size(), 2);
        PutLittle(fields, entry.isLink ? 0120777 : 0100644, 4);
        fields += entry.name;
        archive += Block(0x74, kLongBlock, fields);
        archive += entry.data;
    }
    archive += Block(0x7B, 0x4000, std::string());
    return archive;
}

SessionRig::SessionRig(DecompressSession::TickSource ticks)
    : session(std::make_shared<DecompressSession>(state, page, boxes, std::move(ticks))) {
    state.SDCardFolder = "SDCard";
}

size_t SessionRig::Count(uint32_t message) const {
    size_t count = 0;
    for (const RecordingPoster::Message& posted : page->messages()) {
        count += posted.message == message ? 1 : 0;
    }
    return count;
}

}  // namespace extracttest
