/*
 * Reads the headers of RAR 4 and RAR 5 archives, including sets split across volumes, and lists
 * their entries without unpacking any data. OpenArchive finds the signature at the start of a file
 * or within the first MiB behind a self-extracting program, and ReadMainAt checks the main header
 * that follows it. ReadOneFile then walks the rest of that file with the format's block reader,
 * collecting one EntryPart per file header and the end-of-archive details. ReadRarEntries runs
 * ReadOneFile over the volumes in order, checks that each continues the set, and joins split parts
 * into whole entries through one pending entry carried across volume boundaries. ArchiveFile and
 * Cursor hold the bounds checks, so reads past a file or header end come back as Truncated or as
 * zeros with a failed cursor.
 */
#include "extract/rar_headers.h"

#include <algorithm>
#include <optional>

#include "extract/crc32.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

namespace {

// The explicit lengths keep the embedded zero bytes part of each signature; the two signatures
// share their first six bytes, which OpenArchive searches for.
constexpr std::string_view kRar4Signature("Rar!\x1a\x07\x00", 7);
constexpr std::string_view kRar5Signature("Rar!\x1a\x07\x01\x00", 8);
// Self-extracting archives put a program in front of the archive.
constexpr uint64_t kSfxSearchLimit = 1 << 20;

// RAR 4 block types and flags.
constexpr uint8_t kRar4Main = 0x73;
constexpr uint8_t kRar4File = 0x74;
constexpr uint8_t kRar4Comment = 0x75;
constexpr uint8_t kRar4Authenticity = 0x76;
constexpr uint8_t kRar4DigitalSignature = 0x79;
// ReadRar4Blocks rejects any block type below this or above kRar4End, and the main type once the
// main header has been read.
constexpr uint8_t kRar4FirstKnownType = 0x72;
constexpr uint8_t kRar4NewSub = 0x7A;
constexpr uint8_t kRar4End = 0x7B;
// A block with this flag carries a 4-byte data size right after the 7-byte base, and the walk
// skips that much data after the header.
constexpr uint16_t kRar4LongBlock = 0x8000;
constexpr uint16_t kRar4MainVolume = 0x0001;
constexpr uint16_t kRar4MainComment = 0x0002;
constexpr uint16_t kRar4MainSolid = 0x0008;
constexpr uint16_t kRar4MainNewNumbering = 0x0010;
constexpr uint16_t kRar4MainPassword = 0x0080;
constexpr uint16_t kRar4MainFirstVolume = 0x0100;
constexpr uint16_t kRar4FileSplitBefore = 0x0001;
constexpr uint16_t kRar4FileSplitAfter = 0x0002;
constexpr uint16_t kRar4FilePassword = 0x0004;
// A directory has all three of these bits set; ParseRar4File compares the masked flags for
// equality, so one or two set bits do not mean a directory.
constexpr uint16_t kRar4FileDirectoryMask = 0x00E0;
constexpr uint16_t kRar4FileLarge = 0x0100;
constexpr uint16_t kRar4FileUnicode = 0x0200;
constexpr uint16_t kRar4EndNextVolume = 0x0001;
constexpr uint16_t kRar4EndDataCrc = 0x0002;
constexpr uint16_t kRar4EndVolumeNumber = 0x0008;
constexpr uint8_t kRar4StoreMethod = 0x30;
// The common block start: 2 CRC bytes, the type byte, 2 flag bytes and 2 size bytes, as read at
// offsets 0, 2, 3 and 5.
constexpr size_t kRar4BlockBase = 7;
// The size of the main header part its CRC covers when an old-style comment follows it inside the
// header.
constexpr size_t kRar4MainSize = 13;
// 7 base bytes plus 4+4+1+4+4+1+1+2+4 bytes of fields up to the attributes give 32; the large-file
// sizes and the name follow.
constexpr size_t kRar4FileFixedSize = 32;
constexpr size_t kRar4CommentFixedSize = 13;
// Host codes decide how attributes are read and which code page a plain name uses.
constexpr uint8_t kHostMsDos = 0;
constexpr uint8_t kHostOs2 = 1;
constexpr uint8_t kHostWin32 = 2;
constexpr uint8_t kHostUnix = 3;

// RAR 5 header types and flags.
constexpr uint64_t kRar5Main = 1;
constexpr uint64_t kRar5File = 2;
constexpr uint64_t kRar5Encryption = 4;
constexpr uint64_t kRar5End = 5;
constexpr uint64_t kRar5HasExtra = 0x0001;
constexpr uint64_t kRar5HasData = 0x0002;
constexpr uint64_t kRar5SplitBefore = 0x0008;
constexpr uint64_t kRar5SplitAfter = 0x0010;
constexpr uint64_t kRar5ArchiveVolume = 0x0001;
constexpr uint64_t kRar5ArchiveVolumeNumber = 0x0002;
constexpr uint64_t kRar5ArchiveSolid = 0x0004;
constexpr uint64_t kRar5FileDirectory = 0x0001;
constexpr uint64_t kRar5FileTime = 0x0002;
constexpr uint64_t kRar5FileCrc = 0x0004;
constexpr uint64_t kRar5EndMoreVolumes = 0x0001;
constexpr uint64_t kRar5ExtraEncryption = 1;
constexpr uint64_t kRar5ExtraRedirection = 5;
// The header size field has at most 3 bytes, so a header is below 2 MB.
constexpr size_t kRar5MaxSizeBytes = 3;

// Unix mode type bits and the Windows directory attribute, read from the attributes field
// according to the host that made the archive.
constexpr uint32_t kUnixTypeMask = 0xF000;
constexpr uint32_t kUnixDirectory = 0x4000;
constexpr uint32_t kUnixLink = 0xA000;
constexpr uint32_t kWindowsDirectory = 0x10;

using Status = RarHeaderStatus;

// An open archive file read at given offsets.
class ArchiveFile {
  public:
    // A failure to open or to query the size both give OpenFailed; the size is cached for every
    // later bounds check.
    Status Open(std::string_view path) {
        if (file_.Open(path, platform::File::Mode::Read) != 0 || file_.Size(size_) != 0) {
            return Status::OpenFailed;
        }
        return Status::Ok;
    }

    uint64_t size() const { return size_; }

    // Exactly `length` bytes at `offset`, or Truncated when the file is shorter.
    Status ReadAt(uint64_t offset, size_t length, std::string& out) {
        // Written as a subtraction so offset + length cannot overflow; checking offset first keeps
        // the subtraction from wrapping. For a 100-byte file, offset 90 and length 20 gives 20 >
        // 10, so Truncated.
        if (offset > size_ || length > size_ - offset) {
            return Status::Truncated;
        }
        out.resize(length);
        size_t done = 0;
        if (file_.Seek(offset) != 0 || file_.Read(out.data(), length, done) != 0) {
            return Status::OpenFailed;
        }
        // A short read after the bounds check passed, such as a file that shrank, counts as
        // Truncated.
        return done == length ? Status::Ok : Status::Truncated;
    }

  private:
    platform::File file_;
    uint64_t size_ = 0;
};

// Reads little-endian numbers and RAR 5 variable-length integers from a
// header; any read past the end clears ok() and yields zeros.
class Cursor {
  public:
    // A start position past the end gives a cursor that has already failed, so LittleAt with a bad
    // offset yields 0.
    explicit Cursor(std::string_view bytes, size_t position = 0) : bytes_(bytes), pos_(position) {
        if (pos_ > bytes_.size()) {
            ok_ = false;
            pos_ = bytes_.size();
        }
    }

    bool ok() const { return ok_; }
    size_t position() const { return pos_; }
    // Cannot wrap: pos_ never passes the end of bytes_.
    size_t remaining() const { return bytes_.size() - pos_; }

    // Reads `count` bytes lowest first; bytes 0x34 0x12 give 0x1234. Counts above 8 would shift
    // bits out of the result.
    uint64_t Little(size_t count) {
        if (!Has(count)) {
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        }
        pos_ += count;
        return value;
    }

    // 7 bits a byte, lowest first, high bit set while more bytes follow.
    uint64_t Vint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (!Has(1)) {
                return 0;
            }
            const auto byte = static_cast<unsigned char>(bytes_[pos_++]);
            if (shift == 63 && (byte & 0x7E) != 0) {
                break;  // more than 64 bits
            }
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        // Reached when the ten bytes all had the continuation bit or the tenth carried bits beyond
        // 64; the value becomes 0 and the cursor stays failed.
        ok_ = false;
        return 0;
    }

    // The view points into the bytes the cursor was built on, so it is valid only while those
    // bytes live.
    std::string_view Bytes(size_t count) {
        if (!Has(count)) {
            return std::string_view();
        }
        const std::string_view out = bytes_.substr(pos_, count);
        pos_ += count;
        return out;
    }

  private:
    // Once a read fails every later read fails too, so a caller can run several reads and check
    // ok() once at the end.
    bool Has(size_t count) {
        if (!ok_ || count > bytes_.size() - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    std::string_view bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// An offset or count beyond the bytes yields 0 rather than an error, so callers first make sure
// the header is long enough.
uint64_t LittleAt(std::string_view bytes, size_t offset, size_t count) {
    Cursor cursor(bytes, offset);
    return cursor.Little(count);
}

// Encodes one code point in one to four bytes without checking it; 0xE9 becomes 0xC3 0xA9.
// Utf16ToUtf8 passes values up to 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Lead bytes 0xC0, 0xC1 and those above 0xF4 fall to the stray-byte case and fail; continuation
// bytes must have the form 10xxxxxx. Two-byte overlongs are excluded by the lead range, longer
// ones after decoding.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        uint32_t code = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            return false;
        }
        if (length > text.size() - i) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        // Surrogates fail too: 0xED 0xA0 0x80 decodes to 0xD800 and is rejected.
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// A high and a low surrogate join: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
// surrogate without its partner becomes U+FFFD instead of failing.
std::string Utf16ToUtf8(const std::u16string& units) {
    constexpr uint32_t kReplacement = 0xFFFD;
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// The Unicode name of a RAR 4 header: a high byte shared by the units, then
// groups of four units behind a flag byte whose bit pairs say how each unit is
// written: 0 low byte only, 1 low byte with the shared high byte, 2 both bytes,
// 3 a run copied from the plain name (with an optional correction added).
std::u16string DecodeRar4UnicodeName(std::string_view plain, std::string_view encoded) {
    // An empty result makes Rar4Name fall back to the plain name.
    std::u16string units;
    size_t pos = 0;
    if (encoded.empty()) {
        return units;
    }
    const auto byteAt = [&encoded](size_t index) {
        return static_cast<unsigned char>(encoded[index]);
    };
    const unsigned high = byteAt(pos++);
    unsigned flags = 0;
    int flagBits = 0;
    // Decoding stops when the encoded bytes run out, even partway through a flag byte; flag bits
    // are taken from the top, two per unit.
    while (pos < encoded.size()) {
        if (flagBits == 0) {
            flags = byteAt(pos++);
            flagBits = 8;
            continue;
        }
        switch ((flags >> 6) & 3) {
            case 0:
                // These reads stay in range because the loop condition keeps pos below the encoded
                // size.
                units += static_cast<char16_t>(byteAt(pos++));
                break;
            case 1:
                units += static_cast<char16_t>(byteAt(pos++) | (high << 8));
                break;
            case 2:
                // A two-byte unit cut off at the end ends decoding with the units gathered so far.
                if (pos + 1 >= encoded.size()) {
                    return units;
                }
                units += static_cast<char16_t>(byteAt(pos) | (byteAt(pos + 1) << 8));
                pos += 2;
                break;
            default: {
                // Runs copy from the plain name at the same index as the units produced so far.
                // Length 0x03 copies 5 units; 0x81 with correction 0x10 copies 3, each plain byte
                // plus 0x10 in the low byte under the shared high byte.
                unsigned length = byteAt(pos++);
                if ((length & 0x80) != 0) {
                    if (pos >= encoded.size()) {
                        return units;
                    }
                    const unsigned correction = byteAt(pos++);
                    // Runs stop early at the plain name's end rather than reading past it.
                    for (length = (length & 0x7F) + 2; length > 0 && units.size() < plain.size();
                         --length) {
                        const auto base = static_cast<unsigned char>(plain[units.size()]);
                        units += static_cast<char16_t>(((base + correction) & 0xFF) | (high << 8));
                    }
                } else {
                    for (length += 2; length > 0 && units.size() < plain.size(); --length) {
                        units +=
                            static_cast<char16_t>(static_cast<unsigned char>(plain[units.size()]));
                    }
                }
                break;
            }
        }
        flags <<= 2;
        flagBits -= 2;
    }
    return units;
}

std::string WithForwardSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// One file header: an entry, or one part of an entry split across volumes.
struct EntryPart {
    // Whether this header continues an entry from the previous volume and whether the entry
    // continues in the next; ReadRarEntries joins parts on these flags.
    RarEntry entry;
    bool splitBefore = false;
    bool splitAfter = false;
};

// What reading one file gives besides its entry parts.
struct FileResult {
    // The status of reading this one file; parts read before a failure stay in `parts`, and
    // ReadRarEntries joins them before reporting the failure.
    Status status = Status::Ok;
    RarArchiveInfo info;
    std::vector<EntryPart> parts;
};

// RAR 4 ----------------------------------------------------------------------

bool Rar4HeaderCrcMatches(std::string_view header, size_t checkedLength) {
    const auto stored = static_cast<uint16_t>(LittleAt(header, 0, 2));
    return (Crc32(header.substr(2, checkedLength - 2)) & 0xFFFF) == stored;
}

// Which bytes of a block its CRC covers, as RAR itself checks them: the fixed
// part of an old comment block, nothing of the old authenticity blocks (their
// CRC was never set properly), the whole header of every other block.
bool Rar4BlockCrcMatches(uint8_t type, std::string_view header) {
    switch (type) {
        case kRar4Comment:
            return header.size() >= kRar4CommentFixedSize &&
                   Rar4HeaderCrcMatches(header, kRar4CommentFixedSize);
        case kRar4Authenticity:
        case kRar4DigitalSignature:
            return true;
        default:
            return Rar4HeaderCrcMatches(header, header.size());
    }
}

// The end block says whether another volume follows and may carry the
// volume's number (behind the archive data CRC when that is present).
void ReadRar4End(std::string_view header, uint16_t flags, RarArchiveInfo& info) {
    info.moreVolumesFollow = (flags & kRar4EndNextVolume) != 0;
    if ((flags & kRar4EndVolumeNumber) == 0) {
        return;
    }
    Cursor cursor(header, kRar4BlockBase + ((flags & kRar4EndDataCrc) != 0 ? 4 : 0));
    const uint64_t number = cursor.Little(2);
    if (cursor.ok()) {
        info.volumeNumberKnown = true;
        info.volumeNumber = number;
    }
}

// Reads the main header that follows the marker at `position`.
Status ReadRar4Main(ArchiveFile& file, uint64_t position, RarArchiveInfo& info,
                    uint64_t& nextPosition) {
    std::string base;
    Status status = file.ReadAt(position, kRar4BlockBase, base);
    if (status != Status::Ok) {
        return status;
    }
    const auto type = static_cast<uint8_t>(base[2]);
    const auto flags = static_cast<uint16_t>(LittleAt(base, 3, 2));
    const auto size = static_cast<size_t>(LittleAt(base, 5, 2));
    if (type != kRar4Main || size < kRar4MainSize) {
        return Status::Corrupt;
    }
    std::string header;
    status = file.ReadAt(position, size, header);
    if (status != Status::Ok) {
        return status;
    }
    // Archives from before RAR 2.9 keep a comment inside the main header,
    // outside the part the CRC covers.
    if (!Rar4HeaderCrcMatches(header, size) &&
        !((flags & kRar4MainComment) != 0 && Rar4HeaderCrcMatches(header, kRar4MainSize))) {
        return Status::Corrupt;
    }
    info.format = RarFormat::Rar4;
    info.isVolume = (flags & kRar4MainVolume) != 0;
    info.newNumbering = (flags & kRar4MainNewNumbering) != 0;
    info.isFirstVolume = info.isVolume && (flags & kRar4MainFirstVolume) != 0;
    // Non-volumes and first volumes are number 0; any later volume learns its number only from the
    // end block, if at all.
    info.volumeNumberKnown = !info.isVolume || info.isFirstVolume;
    info.volumeNumber = 0;
    info.solid = (flags & kRar4MainSolid) != 0;
    info.headersEncrypted = (flags & kRar4MainPassword) != 0;
    // The block walk starts right after the main header; the main header has no data area.
    nextPosition = position + size;
    return Status::Ok;
}

// `stored` receives the name bytes before the first zero, which ReadRarEntries compares to join
// split parts. The returned name is UTF-8 from the Unicode part when it decodes to something,
// otherwise the plain name.
std::string Rar4Name(std::string_view field, bool unicode, uint8_t host, std::string& stored) {
    const size_t zero = field.find('\0');
    stored = std::string(field.substr(0, zero));
    std::string name;
    if (unicode && zero == std::string_view::npos) {
        // The Unicode flag without a separate Unicode part: the name is UTF-8.
        name = stored;
    } else if (unicode) {
        name = Utf16ToUtf8(DecodeRar4UnicodeName(stored, field.substr(zero + 1)));
    }
    if (name.empty()) {
        // The plain name is in the code page of the system that made the
        // archive: Big5 for ours from Windows, UTF-8 on Unix.
        name = host == kHostUnix && IsValidUtf8(stored) ? stored : platform::Cp950ToUtf8(stored);
    }
    // Archives made on Windows separate folders with '\'; like other readers,
    // take it as a separator whatever system made the archive.
    return WithForwardSlashes(name);
}

// Used for both file blocks and new-style service blocks; the fixed-size check covers every field
// up to the attributes, while the cursor checks the large sizes and the name.
Status ParseRar4File(std::string_view header, EntryPart& part, uint64_t& dataSize) {
    if (header.size() < kRar4FileFixedSize) {
        return Status::Corrupt;
    }
    const auto flags = static_cast<uint16_t>(LittleAt(header, 3, 2));
    Cursor cursor(header, kRar4BlockBase);
    uint64_t packed = cursor.Little(4);
    uint64_t unpacked = cursor.Little(4);
    const auto host = static_cast<uint8_t>(cursor.Little(1));
    const auto crc = static_cast<uint32_t>(cursor.Little(4));
    // Unused fields are still read so the cursor stays on the field layout.
    cursor.Little(4);  // modification time
    cursor.Little(1);  // version needed to extract
    const auto method = static_cast<unsigned>(cursor.Little(1));
    const auto nameSize = static_cast<size_t>(cursor.Little(2));
    const auto attributes = static_cast<uint32_t>(cursor.Little(4));
    if ((flags & kRar4FileLarge) != 0) {
        // The high halves of the sizes: low 0x00000010 with high 1 gives 0x100000010.
        packed |= cursor.Little(4) << 32;
        unpacked |= cursor.Little(4) << 32;
    }
    const std::string_view nameField = cursor.Bytes(nameSize);
    // A missing or cut-off name, or an empty one, makes the header Corrupt.
    if (!cursor.ok() || nameSize == 0) {
        return Status::Corrupt;
    }
    RarEntry& entry = part.entry;
    const bool unicode = (flags & kRar4FileUnicode) != 0;
    entry.name = Rar4Name(nameField, unicode, host, entry.storedName);
    entry.unicodeName = unicode;
    const bool windowsHost = host == kHostMsDos || host == kHostOs2 || host == kHostWin32;
    // A directory is recognised by the flag bits or by the attributes of the host that made the
    // archive.
    entry.isDirectory = (flags & kRar4FileDirectoryMask) == kRar4FileDirectoryMask ||
                        (windowsHost && (attributes & kWindowsDirectory) != 0) ||
                        (host == kHostUnix && (attributes & kUnixTypeMask) == kUnixDirectory);
    entry.isLink = host == kHostUnix && (attributes & kUnixTypeMask) == kUnixLink;
    entry.isEncrypted = (flags & kRar4FilePassword) != 0;
    // RAR 4 file headers always store a CRC32 of the data.
    entry.hasCrc = true;
    entry.crc32 = crc;
    entry.unpackedSize = unpacked;
    entry.packedSize = packed;
    entry.method = method;
    entry.isStored = method == kRar4StoreMethod;
    part.splitBefore = (flags & kRar4FileSplitBefore) != 0;
    part.splitAfter = (flags & kRar4FileSplitAfter) != 0;
    // The packed data follows the header and is skipped by the block walk.
    dataSize = packed;
    return Status::Ok;
}

// Walks the blocks after the main header up to the end-of-archive block. RAR 3
// and later end every archive and volume with one, so a file that ends without
// it was cut short (archives of RAR 2 and before, which had none, count as cut).
Status ReadRar4Blocks(ArchiveFile& file, uint64_t position, FileResult& result) {
    while (position < file.size()) {
        std::string base;
        Status status = file.ReadAt(position, kRar4BlockBase, base);
        if (status != Status::Ok) {
            return status;
        }
        const auto type = static_cast<uint8_t>(base[2]);
        const auto flags = static_cast<uint16_t>(LittleAt(base, 3, 2));
        const auto size = static_cast<size_t>(LittleAt(base, 5, 2));
        if (size < kRar4BlockBase || type < kRar4FirstKnownType || type > kRar4End ||
            type == kRar4Main) {
            return Status::Corrupt;
        }
        std::string header;
        status = file.ReadAt(position, size, header);
        if (status != Status::Ok) {
            return status;
        }
        uint64_t dataSize = 0;
        // The CRC is checked before any field beyond the base is trusted.
        if (!Rar4BlockCrcMatches(type, header)) {
            return Status::Corrupt;
        }
        if (type == kRar4End) {
            ReadRar4End(header, flags, result.info);
            return Status::Ok;
        }
        EntryPart part;
        // Service blocks are parsed only for the size of their data; only file blocks become entry
        // parts.
        if (type == kRar4File || type == kRar4NewSub) {
            status = ParseRar4File(header, part, dataSize);
            if (status != Status::Ok) {
                return status;
            }
        } else if ((flags & kRar4LongBlock) != 0) {
            if (size < kRar4BlockBase + 4) {
                return Status::Corrupt;
            }
            dataSize = LittleAt(header, kRar4BlockBase, 4);
        }
        const uint64_t headerEnd = position + size;
        // The header read succeeded, so headerEnd is within the file and the subtraction cannot
        // wrap.
        if (dataSize > file.size() - headerEnd) {
            return Status::Truncated;
        }
        if (type == kRar4File) {
            result.parts.push_back(std::move(part));
        }
        position = headerEnd + dataSize;
    }
    // The file ended without an end block.
    return Status::Truncated;
}

// RAR 5 ----------------------------------------------------------------------

// One header: its bytes from the type field on, and where its data lies.
struct Rar5Header {
    std::string bytes;  // header size field excluded
    uint64_t type = 0;
    uint64_t flags = 0;
    uint64_t extraSize = 0;
    uint64_t dataSize = 0;
    size_t fieldsStart = 0;  // the type-specific fields
    uint64_t next = 0;       // the position after the header and its data
};

// Reads up to 4 CRC bytes plus 3 size bytes, fewer near the file's end. Size byte 0x0A gives a
// 1-byte size field and 10 header bytes, so 11 bytes are checked and `next` is position + 15 +
// dataSize.
Status ReadRar5Header(ArchiveFile& file, uint64_t position, Rar5Header& header) {
    std::string start;
    const size_t available =
        static_cast<size_t>(std::min<uint64_t>(4 + kRar5MaxSizeBytes, file.size() - position));
    Status status = file.ReadAt(position, available, start);
    if (status != Status::Ok) {
        return status;
    }
    // Fewer than 5 bytes leaves no room for even one size byte.
    if (available < 5) {
        return Status::Truncated;
    }
    const auto storedCrc = static_cast<uint32_t>(LittleAt(start, 0, 4));
    Cursor sizeCursor(start, 4);
    const uint64_t size = sizeCursor.Vint();
    const size_t sizeBytes = sizeCursor.position() - 4;
    if (!sizeCursor.ok()) {
        // With fewer than 7 bytes on hand, a size still unfinished may go on past the file's end,
        // so Truncated; with all 7, three bytes that all continue make the header Corrupt.
        return available < 4 + kRar5MaxSizeBytes ? Status::Truncated : Status::Corrupt;
    }
    // At least two bytes are needed for the type and flag fields.
    if (sizeBytes > kRar5MaxSizeBytes || size < 2) {
        return Status::Corrupt;
    }
    std::string checked;
    status = file.ReadAt(position + 4, sizeBytes + static_cast<size_t>(size), checked);
    if (status != Status::Ok) {
        return status;
    }
    // The CRC covers the size field and the header, not the CRC bytes themselves.
    if (Crc32(checked) != storedCrc) {
        return Status::Corrupt;
    }
    header.bytes = checked.substr(sizeBytes);
    Cursor cursor(header.bytes);
    header.type = cursor.Vint();
    header.flags = cursor.Vint();
    header.extraSize = (header.flags & kRar5HasExtra) != 0 ? cursor.Vint() : 0;
    header.dataSize = (header.flags & kRar5HasData) != 0 ? cursor.Vint() : 0;
    // The extra area must fit in what is left after the common fields.
    if (!cursor.ok() || header.extraSize > cursor.remaining()) {
        return Status::Corrupt;
    }
    header.fieldsStart = cursor.position();
    const uint64_t headerEnd = position + 4 + checked.size();
    if (header.dataSize > file.size() - headerEnd) {
        return Status::Truncated;
    }
    header.next = headerEnd + header.dataSize;
    return Status::Ok;
}

// A volume without a stored number is number 0, the first; RAR 5 volumes always use the new
// numbering. False when the archive flags or the number cannot be read.
bool ParseRar5Main(const Rar5Header& header, RarArchiveInfo& info) {
    Cursor cursor(header.bytes, header.fieldsStart);
    const uint64_t flags = cursor.Vint();
    info.format = RarFormat::Rar5;
    info.isVolume = (flags & kRar5ArchiveVolume) != 0;
    info.newNumbering = info.isVolume;
    info.volumeNumberKnown = true;
    info.volumeNumber = (flags & kRar5ArchiveVolumeNumber) != 0 ? cursor.Vint() : 0;
    info.isFirstVolume = info.isVolume && info.volumeNumber == 0;
    info.solid = (flags & kRar5ArchiveSolid) != 0;
    return cursor.ok();
}

// The records of a file header's extra area that matter here.
void ParseRar5Extra(std::string_view extra, RarEntry& entry) {
    Cursor cursor(extra);
    while (cursor.ok() && cursor.remaining() > 0) {
        const uint64_t size = cursor.Vint();
        const size_t recordStart = cursor.position();
        if (!cursor.ok() || size == 0 || size > cursor.remaining()) {
            return;
        }
        Cursor record(extra.substr(recordStart, static_cast<size_t>(size)));
        const uint64_t type = record.Vint();
        if (type == kRar5ExtraEncryption) {
            entry.isEncrypted = true;
        } else if (type == kRar5ExtraRedirection) {
            entry.isLink = true;
        }
        // Skips the whole record, whatever its type.
        cursor.Bytes(static_cast<size_t>(size));
    }
}

// The cursor is cut at the extra area, so the fields cannot run into it. The method sits in bits 7
// to 9 of the compression field: 0x180 gives method 3, and 0 means stored.
Status ParseRar5File(const Rar5Header& header, EntryPart& part) {
    const size_t extraStart = header.bytes.size() - static_cast<size_t>(header.extraSize);
    Cursor cursor(std::string_view(header.bytes).substr(0, extraStart), header.fieldsStart);
    const uint64_t fileFlags = cursor.Vint();
    const uint64_t unpacked = cursor.Vint();
    cursor.Vint();  // attributes
    if ((fileFlags & kRar5FileTime) != 0) {
        cursor.Little(4);
    }
    const bool hasCrc = (fileFlags & kRar5FileCrc) != 0;
    const auto crc = static_cast<uint32_t>(hasCrc ? cursor.Little(4) : 0);
    const uint64_t compression = cursor.Vint();
    cursor.Vint();  // host system
    const uint64_t nameSize = cursor.Vint();
    const std::string_view name = cursor.Bytes(static_cast<size_t>(nameSize));
    if (!cursor.ok() || nameSize == 0) {
        return Status::Corrupt;
    }
    RarEntry& entry = part.entry;
    entry.storedName = std::string(name);
    entry.name = entry.storedName;  // UTF-8 with '/' between folders
    entry.isDirectory = (fileFlags & kRar5FileDirectory) != 0;
    entry.hasCrc = hasCrc;
    entry.crc32 = crc;
    entry.unpackedSize = unpacked;
    // The data size of this header only; ReadRarEntries adds the sizes of later parts.
    entry.packedSize = header.dataSize;
    entry.method = static_cast<unsigned>((compression >> 7) & 7);
    entry.isStored = entry.method == 0;
    ParseRar5Extra(std::string_view(header.bytes).substr(extraStart), entry);
    part.splitBefore = (header.flags & kRar5SplitBefore) != 0;
    part.splitAfter = (header.flags & kRar5SplitAfter) != 0;
    return Status::Ok;
}

// Reads the first header after the signature: the main header, or the
// encryption header of an archive whose headers are encrypted.
Status ReadRar5Main(ArchiveFile& file, uint64_t position, RarArchiveInfo& info,
                    uint64_t& nextPosition) {
    Rar5Header header;
    const Status status = ReadRar5Header(file, position, header);
    if (status != Status::Ok) {
        return status;
    }
    info.format = RarFormat::Rar5;
    if (header.type == kRar5Encryption) {
        info.headersEncrypted = true;
        // OpenArchive accepts Encrypted as a found archive, with headersEncrypted set in the info.
        return Status::Encrypted;
    }
    if (header.type != kRar5Main) {
        return Status::Corrupt;
    }
    if (!ParseRar5Main(header, info)) {
        return Status::Corrupt;
    }
    nextPosition = header.next;
    return Status::Ok;
}

// Main and encryption headers may not appear again; other headers that are not files are skipped
// by their data size. The position strictly increases, since each header takes at least 6 bytes,
// so the loop ends.
Status ReadRar5Blocks(ArchiveFile& file, uint64_t position, FileResult& result) {
    // RAR 5 always ends an archive with an end header; a file without one is cut.
    while (position < file.size()) {
        Rar5Header header;
        Status status = ReadRar5Header(file, position, header);
        if (status != Status::Ok) {
            return status;
        }
        if (header.type == kRar5End) {
            Cursor cursor(header.bytes, header.fieldsStart);
            // The end header's flags say whether another volume follows; an unreadable flag field
            // makes it Corrupt.
            result.info.moreVolumesFollow = (cursor.Vint() & kRar5EndMoreVolumes) != 0;
            return cursor.ok() ? Status::Ok : Status::Corrupt;
        }
        if (header.type == kRar5Main || header.type == kRar5Encryption) {
            return Status::Corrupt;
        }
        if (header.type == kRar5File) {
            EntryPart part;
            status = ParseRar5File(header, part);
            if (status != Status::Ok) {
                return status;
            }
            result.parts.push_back(std::move(part));
        }
        position = header.next;
    }
    return Status::Truncated;
}

// Signature and main header ------------------------------------------------

struct OpenedArchive {
    ArchiveFile file;
    RarArchiveInfo info;
    // The position just past the main header, where the block walk starts.
    uint64_t firstBlock = 0;
};

Status ReadMainAt(OpenedArchive& archive, uint64_t offset, RarFormat format) {
    // Cleared on each call so that fields from a candidate offset that failed do not carry over to
    // the next one.
    archive.info = RarArchiveInfo{};
    archive.info.format = format;
    archive.info.signatureOffset = offset;
    if (format == RarFormat::Rar4) {
        return ReadRar4Main(archive.file, offset + kRar4Signature.size(), archive.info,
                            archive.firstBlock);
    }
    return ReadRar5Main(archive.file, offset + kRar5Signature.size(), archive.info,
                        archive.firstBlock);
}

// `offset` must not exceed the size of `bytes`, or substr throws; a shorter remainder simply fails
// to compare. RAR 5 is tested first, as its signature is the longer one.
std::optional<RarFormat> SignatureAt(std::string_view bytes, size_t offset) {
    const std::string_view rest = bytes.substr(offset);
    if (rest.substr(0, kRar5Signature.size()) == kRar5Signature) {
        return RarFormat::Rar5;
    }
    if (rest.substr(0, kRar4Signature.size()) == kRar4Signature) {
        return RarFormat::Rar4;
    }
    return std::nullopt;
}

// Finds the archive in a file: at its start, or behind a self-extracting
// program, where the first signature followed by a sound main header counts.
Status OpenArchive(std::string_view path, OpenedArchive& archive) {
    Status status = archive.file.Open(path);
    if (status != Status::Ok) {
        return status;
    }
    std::string head;
    status = archive.file.ReadAt(
        0, static_cast<size_t>(std::min<uint64_t>(archive.file.size(), kRar5Signature.size())),
        head);
    if (status != Status::Ok) {
        return status;
    }
    if (const std::optional<RarFormat> format = SignatureAt(head, 0)) {
        return ReadMainAt(archive, 0, *format);
    }
    const auto searchSize = static_cast<size_t>(
        std::min<uint64_t>(archive.file.size(), kSfxSearchLimit + kRar5Signature.size()));
    status = archive.file.ReadAt(0, searchSize, head);
    if (status != Status::Ok) {
        return status;
    }
    const std::string_view prefix = kRar4Signature.substr(0, 6);  // both versions share it
    // The search starts at offset 1, since offset 0 was already checked.
    for (size_t offset = head.find(prefix, 1);
         offset != std::string::npos && offset <= kSfxSearchLimit;
         offset = head.find(prefix, offset + 1)) {
        const std::optional<RarFormat> format = SignatureAt(head, offset);
        if (!format) {
            continue;
        }
        status = ReadMainAt(archive, offset, *format);
        // A candidate whose main header fails is skipped, and the search goes on at the next
        // prefix.
        if (status == Status::Ok || status == Status::Encrypted) {
            return status;
        }
    }
    return Status::NotRar;
}

FileResult ReadOneFile(std::string_view path) {
    FileResult result;
    OpenedArchive archive;
    result.status = OpenArchive(path, archive);
    // The info is copied even on failure so callers still see the format and volume details found.
    result.info = archive.info;
    if (result.status != Status::Ok) {
        return result;
    }
    // A RAR 4 main header with the password flag opens fine, but its blocks cannot be walked.
    if (result.info.headersEncrypted) {
        result.status = Status::Encrypted;
        return result;
    }
    result.status = result.info.format == RarFormat::Rar4
                        ? ReadRar4Blocks(archive.file, archive.firstBlock, result)
                        : ReadRar5Blocks(archive.file, archive.firstBlock, result);
    return result;
}

// Whether a file fits as volume `index` of the set whose first file is `first`.
bool ContinuesSet(const RarArchiveInfo& first, const RarArchiveInfo& info, size_t index) {
    if (info.format != first.format || !info.isVolume || info.isFirstVolume) {
        return false;
    }
    return !info.volumeNumberKnown || info.volumeNumber == index;
}

}  // namespace

const char* RarHeaderStatusName(RarHeaderStatus status) {
    switch (status) {
        case Status::Ok:
            return "ok";
        case Status::OpenFailed:
            return "cannot open";
        case Status::NotRar:
            return "not a RAR archive";
        case Status::Truncated:
            return "truncated";
        case Status::Corrupt:
            return "corrupt header";
        case Status::Encrypted:
            return "encrypted headers";
        case Status::BrokenSet:
            return "volumes do not belong together";
        case Status::MissingVolume:
            return "volume missing";
    }
    // Reached only for values outside the listed enumerators.
    return "unknown";
}

// Only finds the signature and reads the main header; no blocks are walked. `info` is filled even
// on failure.
RarHeaderStatus ReadRarArchiveInfo(std::string_view path, RarArchiveInfo& info) {
    OpenedArchive archive;
    const Status status = OpenArchive(path, archive);
    info = archive.info;
    return status;
}

RarListing ReadRarEntries(const std::vector<std::string>& volumePaths) {
    RarListing listing;
    std::optional<RarEntry> pending;  // split entry waiting for its next part
    // Records the failing status and volume and returns a copy of the listing, keeping entries
    // completed so far.
    const auto fail = [&listing](Status status, size_t volume) {
        listing.status = status;
        listing.failedVolume = volume;
        return listing;
    };
    if (volumePaths.empty()) {
        return fail(Status::OpenFailed, 0);
    }
    bool moreVolumesFollow = false;
    for (size_t volume = 0; volume < volumePaths.size(); ++volume) {
        FileResult file = ReadOneFile(volumePaths[volume]);
        if (volume == 0) {
            listing.info = file.info;
        } else if (file.status == Status::Ok && !ContinuesSet(listing.info, file.info, volume)) {
            return fail(Status::BrokenSet, volume);
        }
        // With more than one path the first must be a volume, and its stored number must be 0.
        if (volume == 0 && file.status == Status::Ok &&
            ((volumePaths.size() > 1 && !file.info.isVolume) ||
             (file.info.volumeNumberKnown && file.info.volumeNumber != 0))) {
            return fail(Status::BrokenSet, volume);
        }
        for (EntryPart& part : file.parts) {
            // A split entry keeps the name, sizes and flags of its first part, adds up packed
            // sizes, and takes the CRC of the latest part. Parts in volumes 0, 1 and 2 give one
            // entry with firstVolume 0 and lastVolume 2.
            if (part.splitBefore) {
                // A continuation must carry on the entry the last volume left open.
                if (!pending || pending->storedName != part.entry.storedName) {
                    return fail(Status::BrokenSet, volume);
                }
                pending->packedSize += part.entry.packedSize;
                pending->hasCrc = part.entry.hasCrc;
                pending->crc32 = part.entry.crc32;
                pending->lastVolume = volume;
            } else {
                // A new entry while one is pending means the pending entry lost its continuation.
                if (pending) {
                    return fail(Status::BrokenSet, volume);
                }
                pending = std::move(part.entry);
                pending->firstVolume = volume;
                pending->lastVolume = volume;
            }
            if (!part.splitAfter) {
                listing.entries.push_back(std::move(*pending));
                pending.reset();
            }
        }
        if (file.status != Status::Ok) {
            return fail(file.status, volume);
        }
        // Taken from each volume's end header, so only the last volume's value counts after the
        // loop.
        moreVolumesFollow = file.info.moreVolumesFollow;
    }
    // A split entry left open, or an end header announcing another volume, means the set is short;
    // the failure is put on the last volume given.
    if (pending || moreVolumesFollow) {
        return fail(Status::MissingVolume, volumePaths.size() - 1);
    }
    return listing;
}
