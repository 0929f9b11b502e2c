#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the headers of RAR 4 and RAR 5 archives without extracting anything:
// what kind of archive a file is, and the file entries of a single archive or a
// volume set with their stored CRC-32, so that the extraction can check every
// entry itself. Paths are Windows-form and go through the platform layer.
// Every length and offset read from a file is checked against the file, so a
// damaged or hostile file ends in a status, never in a crash or an endless loop.
//
// What libarchive 3.6 gets wrong, and why the extraction needs this listing:
// - It does not check the CRC of stored (uncompressed) entries: compare the
//   CRC-32 of the bytes written with RarEntry::crc32 where hasCrc is set and
//   the entry is not encrypted.
// - It takes a volume's end block for the end of the whole set unless a file
//   continues into the next volume, so entries in later volumes can vanish
//   while the read still ends cleanly. Compare the entries libarchive gave with
//   ReadRarEntries and treat a shortfall as a failure (or go on from
//   RarEntry::firstVolume).
// - Unicode names come back null unless the reading thread has a UTF-8 locale
//   (newlocale + uselocale, see tools/rar-fixture/libarchive_readback.cpp).
// - Names without the Unicode flag need the rar format option hdrcharset=CP950,
//   and even then every 0x5C byte becomes '/', which breaks Big5 characters
//   whose second byte is 0x5C (許, 功, 蓋): take the name from RarEntry::name;
//   the entries come in the same order.
// - An empty data part in a split file gives an empty file without an error.

enum class RarFormat { Rar4, Rar5 };

enum class RarHeaderStatus {
    Ok,
    OpenFailed,     // a file cannot be opened or read
    NotRar,         // no RAR signature at the start or within the first megabyte
    Truncated,      // a file ends inside a header or inside an entry's data
    Corrupt,        // a header fails its CRC or holds impossible values
    Encrypted,      // the headers are encrypted: names and CRCs need the password
    BrokenSet,      // the files do not continue each other as volumes of one set
    MissingVolume,  // the last file given says that another volume follows
};

// A short English name of a status ("truncated"), for logs and tools.
const char* RarHeaderStatusName(RarHeaderStatus status);

// What the start of a file says about the archive.
struct RarArchiveInfo {
    RarFormat format = RarFormat::Rar4;
    uint64_t signatureOffset = 0;  // bytes before the signature: a self-extracting program
    bool isVolume = false;
    bool isFirstVolume = false;
    // Volume naming: name.part1.rar, name.part2.rar, ... when true, otherwise
    // name.rar, name.r00, name.r01, ... (RAR 5 volumes always use the first).
    bool newNumbering = false;
    // RAR 5 always; RAR 4 for a first volume, and when a listing reads the
    // end block of a volume that carries its number.
    bool volumeNumberKnown = false;
    uint64_t volumeNumber = 0;  // 0 for the first volume
    bool solid = false;
    bool headersEncrypted = false;
    bool moreVolumesFollow = false;  // from the end-of-archive block, when read
};

// One file or folder entry. An entry split across volumes is one entry.
struct RarEntry {
    std::string name;          // UTF-8, folders separated by '/'
    std::string storedName;    // the name bytes as stored (RAR 4: the part before the Unicode name)
    bool unicodeName = false;  // RAR 4: the header carried the Unicode-name flag
    bool isDirectory = false;
    bool isLink = false;       // a symbolic link or other redirection; its data is no file content
    bool isEncrypted = false;  // data encrypted; a RAR 5 CRC then need not be of the plain data
    bool hasCrc = false;       // RAR 5 may store no CRC-32 for an entry
    uint32_t crc32 = 0;        // of the whole unpacked contents, from the header of the last part
    uint64_t unpackedSize = 0;
    uint64_t packedSize = 0;  // over all parts
    unsigned method = 0;      // RAR 4: 0x30 (store) to 0x35; RAR 5: 0 (store) to 5
    bool isStored = false;
    size_t firstVolume = 0;  // indexes into the list of files read
    size_t lastVolume = 0;
};

struct RarListing {
    RarHeaderStatus status = RarHeaderStatus::Ok;
    RarArchiveInfo info;            // of the first file
    std::vector<RarEntry> entries;  // every entry completed before a failure, in archive order
    size_t failedVolume = 0;        // the file where a status other than Ok arose
};

// Reads the signature and the main header of one file. A RAR 4 archive with
// encrypted headers keeps its main header readable (Ok, headersEncrypted); a
// RAR 5 one hides it (Encrypted, headersEncrypted, volume flags unknown).
RarHeaderStatus ReadRarArchiveInfo(std::string_view path, RarArchiveInfo& info);

// Reads the entries of a single archive (one path) or of a volume set (its
// volumes in order). An entry is listed once its last part has been read.
RarListing ReadRarEntries(const std::vector<std::string>& volumePaths);
