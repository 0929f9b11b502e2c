/*
 * Writes store-mode RAR 4 archives, either as one file or as a set of fixed-size volumes.
 * WriteRar4Archive runs three passes in order. PrepareEntries encodes each name, measures each
 * entry and reads all its data once for the whole-file CRC. PlanVolumes lays file headers and data
 * slices (Pieces) out over VolumePlans, calling StartNextVolume whenever a volume is full.
 * WriteVolume then writes each planned volume, reading each slice again through ReadRange.
 * PreparedEntry points into the caller's entries and Piece indexes the prepared list, so both must
 * stay unchanged until writing ends.
 */
#include "rar4_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include "extract/crc32.h"

namespace rarfixture {
namespace {

// kMarkerSize is 7, so writing the marker also writes the array's terminating zero.
constexpr char kMarker[] = "Rar!\x1a\x07";  // the terminating zero is the marker's last byte
constexpr uint64_t kMarkerSize = 7;
// A 7-byte block head (CRC, type, flags, size) plus the six zero bytes that WriteVolume passes as
// the main header's fields.
constexpr uint64_t kMainHeaderSize = 13;
constexpr uint64_t kVolumeStart = kMarkerSize + kMainHeaderSize;
// 7 bytes of block head plus the 25 bytes of fixed fields that FileHeader writes: two sizes, host,
// CRC, time, version, method, name length and attributes. The name follows, plus 8 more bytes for
// large entries.
constexpr uint64_t kBaseFileHeaderSize = 32;
// The block size field is 16 bits wide and PutU16 keeps only the low 16 bits, so headers are
// checked against this limit before they are made.
constexpr uint64_t kMaxHeaderSize = 0xFFFF;

constexpr uint8_t kMainHead = 0x73;
constexpr uint8_t kFileHead = 0x74;
constexpr uint8_t kEndHead = 0x7B;

constexpr uint16_t kMainVolume = 0x0001;
constexpr uint16_t kMainNewNumbering = 0x0010;
constexpr uint16_t kMainFirstVolume = 0x0100;

constexpr uint16_t kFileSplitBefore = 0x0001;
constexpr uint16_t kFileSplitAfter = 0x0002;
constexpr uint16_t kFileDirectory = 0x00E0;
constexpr uint16_t kFileLarge = 0x0100;
constexpr uint16_t kFileUnicode = 0x0200;
constexpr uint16_t kLongBlock = 0x8000;  // a 4-byte data size follows the header fields

constexpr uint16_t kEndNextVolume = 0x0001;
constexpr uint16_t kEndVolumeNumber = 0x0008;
constexpr uint16_t kSkipIfUnknown = 0x4000;

constexpr uint8_t kHostWin32 = 2;
constexpr uint8_t kStoreVersion = 20;
constexpr uint8_t kStoreMethod = 0x30;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;

constexpr size_t kChunkSize = 1 << 20;

// Writes little-endian and drops bits above the written width. FileHeader therefore writes the
// high 32 bits of large sizes separately.
void PutU16(std::string& out, uint64_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, uint64_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// A block: CRC (low 16 bits of the CRC-32 of everything from the type byte
// on), type, flags, size, then the fields.
std::string MakeBlock(uint8_t type, uint16_t flags, const std::string& fields) {
    // The size counts the 7 head bytes. The CRC covers everything after the CRC field, so it is
    // computed first and then put in front.
    std::string checked;
    checked += static_cast<char>(type);
    PutU16(checked, flags);
    PutU16(checked, 7 + fields.size());
    checked += fields;
    std::string block;
    PutU16(block, Crc32(checked) & 0xFFFF);
    block += checked;
    return block;
}

// Everything about an entry that does not depend on how it is split: encoded name, content size,
// whether the high 32-bit size fields are needed, full header size and whole-content CRC.
struct PreparedEntry {
    const Rar4Entry* entry = nullptr;
    Rar4Name name;
    uint64_t size = 0;
    bool large = false;
    uint64_t headerSize = 0;
    uint32_t crc = 0;  // of the whole contents
};

// One file header and the slice of that entry's data that follows it.
struct Piece {
    // Index into the prepared list. Offset and length select the data slice written after this
    // header. The split flags say whether the file's data began in an earlier volume or goes on in
    // a later one.
    size_t entry = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
    bool splitBefore = false;
    bool splitAfter = false;
};

// size counts the marker, the main header and each piece's header and data. PlanVolumes adds room
// for the end block when it checks space.
struct VolumePlan {
    std::vector<Piece> pieces;
    uint64_t size = kVolumeStart;  // without the end block
};

using ChunkSink = std::function<void(const char* data, size_t size)>;

// Hands the bytes [offset, offset + length) of an entry to `sink` in chunks.
std::string ReadRange(const Rar4Entry& entry, uint64_t offset, uint64_t length,
                      const ChunkSink& sink) {
    // In-memory data goes to the sink in one call, so offset + length must stay within data. A
    // file is read in chunks; a short read means it is shorter than the size measured in
    // PrepareEntries.
    if (entry.sourcePath.empty()) {
        sink(entry.data.data() + offset, static_cast<size_t>(length));
        return std::string();
    }
    std::ifstream in(entry.sourcePath, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in) {
        return "cannot read " + entry.sourcePath;
    }
    // The buffer holds at most 1 MiB and is no larger than the slice. A zero length allocates
    // nothing and never calls the sink.
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(length, kChunkSize)));
    while (length > 0) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
        in.read(buffer.data(), static_cast<std::streamsize>(want));
        if (static_cast<size_t>(in.gcount()) != want) {
            return "cannot read " + entry.sourcePath + " (did it change while it was stored?)";
        }
        sink(buffer.data(), want);
        length -= want;
    }
    return std::string();
}

std::string PrepareEntries(const std::vector<Rar4Entry>& entries, const Rar4Options& options,
                           std::vector<PreparedEntry>& prepared) {
    // With no bad-CRC entry requested there is nothing to find. Otherwise some entry's name must
    // match it exactly, and that is checked after the loop.
    bool badCrcFound = options.badCrcEntry.empty();
    for (const Rar4Entry& entry : entries) {
        PreparedEntry item;
        item.entry = &entry;
        item.name = EncodeRar4Name(entry.name, options.nameStyle);
        if (!item.name.error.empty()) {
            return item.name.error;
        }
        // Folders store no data. A file's size comes from memory or, with sourcePath, from the
        // file system; the CRC and every later slice rely on that size.
        if (entry.isDirectory) {
            item.size = 0;
        } else if (entry.sourcePath.empty()) {
            item.size = entry.data.size();
        } else {
            std::error_code error;
            item.size = std::filesystem::file_size(entry.sourcePath, error);
            if (error) {
                return "cannot read " + entry.sourcePath + ": " + error.message();
            }
        }
        // Above 0xFFFFFFFF the 32-bit size fields cannot hold the size, so the header grows by two
        // more 32-bit fields.
        item.large = item.size > std::numeric_limits<uint32_t>::max();
        item.headerSize = kBaseFileHeaderSize + item.name.field.size() + (item.large ? 8 : 0);
        // Example: a 40-byte name gives 32 + 40 = 72 bytes. Only names near 64 KiB reach the
        // limit.
        if (item.headerSize > kMaxHeaderSize) {
            return "name too long: " + entry.name;
        }
        // The whole contents are read once here for the CRC that the file's final header carries.
        uint32_t crc = 0;
        const std::string error = ReadRange(
            entry, 0, item.size,
            [&crc](const char* data, size_t size) { crc = Crc32Update(crc, data, size); });
        if (!error.empty()) {
            return error;
        }
        item.crc = crc;
        badCrcFound = badCrcFound || entry.name == options.badCrcEntry;
        prepared.push_back(std::move(item));
    }
    if (!badCrcFound) {
        return "no entry named " + options.badCrcEntry;
    }
    return std::string();
}

// Starts the next volume. A volume set is read as one stream that moves on to
// the next volume only inside a split file, so the volume being closed ends,
// where it can, in the middle of a file: the last byte of its last file with
// two bytes or more moves to the next volume behind a continuation header,
// followed by the smaller entries (folders, empty and one-byte files) that came
// after that file. A data slice is never left empty: readers lose its file.
void StartNextVolume(const std::vector<PreparedEntry>& prepared, std::vector<VolumePlan>& volumes) {
    // Example: the closing volume ends with file A (5 bytes, not split), folder D and 1-byte file
    // E. The walk passes E and D, cuts A to 4 bytes marked split-after, and moves a 1-byte
    // continuation of A (at A's offset + 4, split-before), then D and E, into the new volume.
    VolumePlan& closing = volumes.back();
    std::vector<Piece> moved;
    size_t index = closing.pieces.size();
    while (index > 0) {
        Piece& candidate = closing.pieces[index - 1];
        if (candidate.length >= 2 && !candidate.splitAfter) {
            Piece continuation;
            continuation.entry = candidate.entry;
            continuation.offset = candidate.offset + candidate.length - 1;
            continuation.length = 1;
            continuation.splitBefore = true;
            candidate.length -= 1;
            candidate.splitAfter = true;
            moved.push_back(continuation);
            moved.insert(moved.end(), closing.pieces.begin() + static_cast<ptrdiff_t>(index),
                         closing.pieces.end());
            closing.pieces.resize(index);
            break;
        }
        // A piece already marked split-after, or a short piece marked split-before, stops the
        // walk. Then nothing moves and the volume closes as it is.
        if (candidate.splitBefore || candidate.splitAfter) {
            break;
        }
        --index;
    }
    // Sizes are recounted from the pieces that stay. Each moved piece adds its full header to the
    // new volume, so the continuation costs a second header for the same file.
    closing.size = kVolumeStart;
    for (const Piece& piece : closing.pieces) {
        closing.size += prepared[piece.entry].headerSize + piece.length;
    }
    volumes.emplace_back();
    for (const Piece& piece : moved) {
        volumes.back().pieces.push_back(piece);
        volumes.back().size += prepared[piece.entry].headerSize + piece.length;
    }
}

// Lays the entries out over volumes. Every volume but the last is filled up to
// volumeSize; a file header goes where it fits with at least one byte of its
// data (or whole, for an entry without data), otherwise into the next volume.
std::string PlanVolumes(const std::vector<PreparedEntry>& prepared, uint64_t volumeSize,
                        uint64_t endSize, std::vector<VolumePlan>& volumes) {
    // space() is what the current volume can still take, keeping room for its end block. A volume
    // size of 0 means unlimited space, so everything lands in one volume.
    volumes.assign(1, VolumePlan{});
    const auto space = [&]() -> uint64_t {
        if (volumeSize == 0) {
            return std::numeric_limits<uint64_t>::max();
        }
        const uint64_t used = volumes.back().size + endSize;
        return volumeSize > used ? volumeSize - used : 0;
    };
    for (size_t index = 0; index < prepared.size(); ++index) {
        const PreparedEntry& item = prepared[index];
        // A header is placed only together with at least one byte of its data; an entry without
        // data needs just its header.
        const uint64_t needed = item.headerSize + (item.size > 0 ? 1 : 0);
        uint64_t offset = 0;
        do {
            // StartNextVolume can move pieces into the new volume, which may still leave too
            // little space, so the check repeats. If a volume with no pieces cannot take the
            // entry, no volume ever can.
            while (space() < needed) {
                if (volumes.back().pieces.empty()) {
                    return "volume size " + std::to_string(volumeSize) + " is too small for " +
                           item.entry->name;
                }
                StartNextVolume(prepared, volumes);
            }
            Piece piece;
            piece.entry = index;
            piece.offset = offset;
            // Example: volumeSize 100, endSize 9, a 40-byte header and 100 data bytes in a fresh
            // volume of size 20. Space is 71, so 31 bytes go in and the volume reaches 91, which
            // makes 100 with its end block. The next three volumes take 31, 31 and 7 bytes.
            piece.length = std::min(item.size - offset, space() - item.headerSize);
            piece.splitBefore = offset > 0;
            offset += piece.length;
            piece.splitAfter = offset < item.size;
            volumes.back().pieces.push_back(piece);
            volumes.back().size += item.headerSize + piece.length;
            // A volume that ends inside a file is already full to the byte and already ends
            // mid-file. The new volume therefore starts directly, without StartNextVolume.
            if (piece.splitAfter) {
                volumes.emplace_back();
            }
        } while (offset < item.size);
    }
    return std::string();
}

// Fields follow the order counted in kBaseFileHeaderSize, so the header is exactly the headerSize
// that PrepareEntries computed. The packed size is this piece's length and the unpacked size is
// the whole file's; for large entries their high halves follow the attributes.
std::string FileHeader(const PreparedEntry& item, const Piece& piece, uint32_t crc) {
    uint16_t flags = kLongBlock;
    if (piece.splitBefore) {
        flags |= kFileSplitBefore;
    }
    if (piece.splitAfter) {
        flags |= kFileSplitAfter;
    }
    if (item.entry->isDirectory) {
        flags |= kFileDirectory;
    }
    if (item.large) {
        flags |= kFileLarge;
    }
    if (item.name.unicode) {
        flags |= kFileUnicode;
    }
    std::string fields;
    PutU32(fields, piece.length);
    PutU32(fields, item.size);
    fields += static_cast<char>(kHostWin32);
    PutU32(fields, crc);
    PutU32(fields, item.entry->dosTime);
    fields += static_cast<char>(kStoreVersion);
    fields += static_cast<char>(kStoreMethod);
    PutU16(fields, item.name.field.size());
    PutU32(fields, item.entry->isDirectory ? kAttributeDirectory : kAttributeArchive);
    if (item.large) {
        PutU32(fields, piece.length >> 32);
        PutU32(fields, item.size >> 32);
    }
    fields += item.name.field;
    return MakeBlock(kFileHead, flags, fields);
}

// The CRC a piece's header carries: of the piece's own data while the file
// goes on in the next volume, of the whole file where it ends.
std::string PieceCrc(const PreparedEntry& item, const Piece& piece, const Rar4Options& options,
                     uint32_t& crc) {
    // A slice that goes on needs a CRC of its own bytes. This reads the slice an extra time before
    // WriteVolume reads it again to copy it.
    if (piece.splitAfter) {
        crc = 0;
        return ReadRange(
            *item.entry, piece.offset, piece.length,
            [&crc](const char* data, size_t size) { crc = Crc32Update(crc, data, size); });
    }
    crc = item.crc;
    // Only the final piece of the chosen entry is falsified, and inverting all 32 bits always
    // yields a different value.
    if (!options.badCrcEntry.empty() && item.entry->name == options.badCrcEntry) {
        crc = ~crc;
    }
    return std::string();
}

// Lets unique_ptr close the file on each early return.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::string WriteVolume(const std::string& path, const std::vector<PreparedEntry>& prepared,
                        const VolumePlan& volume, size_t index, size_t count,
                        const Rar4Options& options) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return "cannot create " + path;
    }
    bool writeFailed = false;
    // Remembers the first failed write and skips all later ones. The flag is checked only after
    // the final fclose.
    const auto write = [&](const char* data, size_t size) {
        if (!writeFailed && std::fwrite(data, 1, size, file.get()) != size) {
            writeFailed = true;
        }
    };
    // Volume flags are set only for a set, and the first-volume flag only on index 0.
    const bool isSet = options.volumeSize > 0;
    write(kMarker, kMarkerSize);
    uint16_t mainFlags = 0;
    if (isSet) {
        mainFlags |= kMainVolume;
        if (options.naming == VolumeNaming::New) {
            mainFlags |= kMainNewNumbering;
        }
        if (index == 0) {
            mainFlags |= kMainFirstVolume;
        }
    }
    const std::string main = MakeBlock(kMainHead, mainFlags, std::string(6, '\0'));
    write(main.data(), main.size());
    for (const Piece& piece : volume.pieces) {
        const PreparedEntry& item = prepared[piece.entry];
        uint32_t crc = 0;
        std::string error = PieceCrc(item, piece, options, crc);
        if (error.empty()) {
            const std::string header = FileHeader(item, piece, crc);
            write(header.data(), header.size());
            // The write lambda is the sink, so the slice goes from memory or disk straight into
            // the volume file.
            error = ReadRange(*item.entry, piece.offset, piece.length, write);
        }
        if (!error.empty()) {
            return error;
        }
    }
    // The end block of a volume names the volume and whether another follows.
    // Where the next header did not fit, its fields are padded so that the
    // volume still has the full size.
    uint16_t endFlags = kSkipIfUnknown;
    std::string endFields;
    // For a set, the end fields begin with the 0-based volume number, which is why endSize is 9
    // there.
    if (isSet) {
        endFlags |= kEndVolumeNumber;
        PutU16(endFields, index);
        if (index + 1 < count) {
            endFlags |= kEndNextVolume;
            // Padding fills the gap left by moved or unplaced headers. Example: volumeSize 100 and
            // a volume of 60 bytes give used = 69, so 31 zero bytes make the file exactly 100
            // bytes.
            const uint64_t used = volume.size + 7 + endFields.size();
            endFields.append(static_cast<size_t>(options.volumeSize - used), '\0');
        }
    }
    // With a large volume size, the padding can push the end block past what the 16-bit size field
    // holds.
    if (7 + endFields.size() > kMaxHeaderSize) {
        return "the names are too long for volume size " + std::to_string(options.volumeSize);
    }
    const std::string end = MakeBlock(kEndHead, endFlags, endFields);
    write(end.data(), end.size());
    // The handle is released so that fclose's own result can be checked; buffered data may fail
    // only when it is flushed at close.
    FILE* raw = file.release();
    if (std::fclose(raw) != 0 || writeFailed) {
        return "cannot write " + path;
    }
    return std::string();
}

// Case-insensitive, so "x.RAR" loses its suffix too.
bool EndsWithRar(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string suffix = path.substr(path.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix == ".rar";
}

std::string ZeroPadded(size_t number, size_t digits) {
    std::string text = std::to_string(number);
    if (text.size() < digits) {
        text.insert(0, digits - text.size(), '0');
    }
    return text;
}

}  // namespace

std::string Rar4VolumeName(const std::string& outPath, size_t index, size_t count,
                           const Rar4Options& options) {
    if (options.volumeSize == 0) {
        return outPath;
    }
    const std::string base = EndsWithRar(outPath) ? outPath.substr(0, outPath.size() - 4) : outPath;
    // The width is at least partDigits (raised to 1) and at least the digits of count: 12 volumes
    // with partDigits 1 give part01 to part12.
    if (options.naming == VolumeNaming::New) {
        const size_t digits = std::max(static_cast<size_t>(std::max(options.partDigits, 1)),
                                       std::to_string(count).size());
        return base + ".part" + ZeroPadded(index + 1, digits) + ".rar";
    }
    // Old naming: index 1 is .r00. Index 101 gives number 100, so the letter moves on to 's' and
    // the name ends .s00.
    if (index == 0) {
        return base + ".rar";
    }
    // name.r00 ... name.r99, then name.s00 and on.
    const size_t number = index - 1;
    return base + "." + static_cast<char>('r' + number / 100) + ZeroPadded(number % 100, 2);
}

// Planning ends before any file is created, so name, size and naming errors leave nothing on disk.
// A write error stops at that volume, and volumes lists only the ones finished before it.
Rar4WriteResult WriteRar4Archive(const std::string& outPath, const std::vector<Rar4Entry>& entries,
                                 const Rar4Options& options) {
    Rar4WriteResult result;
    std::vector<PreparedEntry> prepared;
    result.error = PrepareEntries(entries, options, prepared);
    if (!result.error.empty()) {
        return result;
    }
    // A volume's end block carries at least the flags and the volume number.
    const uint64_t endSize = options.volumeSize > 0 ? 9 : 7;
    std::vector<VolumePlan> volumes;
    result.error = PlanVolumes(prepared, options.volumeSize, endSize, volumes);
    if (!result.error.empty()) {
        return result;
    }
    // The letters r to z give 9 × 100 names after the first volume, 901 volumes in all.
    if (options.naming == VolumeNaming::Old && volumes.size() > 1 + 100 * ('z' - 'r' + 1)) {
        result.error = "too many volumes for the old naming";
        return result;
    }
    for (size_t index = 0; index < volumes.size(); ++index) {
        const std::string path = Rar4VolumeName(outPath, index, volumes.size(), options);
        result.error = WriteVolume(path, prepared, volumes[index], index, volumes.size(), options);
        if (!result.error.empty()) {
            return result;
        }
        result.volumes.push_back(path);
    }
    return result;
}

}  // namespace rarfixture
