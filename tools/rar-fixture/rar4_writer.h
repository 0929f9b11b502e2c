#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rar4_names.h"

namespace rarfixture {

// 2020-01-01 00:00:00 as an MS-DOS date and time, so that archives built from
// the same entries are byte for byte the same.
inline constexpr uint32_t kDefaultDosTime = (40u << 25) | (1u << 21) | (1u << 16);

// One entry of an archive to write.
struct Rar4Entry {
    std::string name;  // UTF-8, folders separated by '/'
    bool isDirectory = false;
    std::string data;        // contents, unless sourcePath is given
    std::string sourcePath;  // a Linux file whose contents are stored instead of data
    uint32_t dosTime = kDefaultDosTime;
};

enum class VolumeNaming {
    New,  // name.part1.rar, name.part2.rar, ...
    Old,  // name.rar, name.r00, name.r01, ...
};

struct Rar4Options {
    // 0 writes one archive. Otherwise every volume but the last is exactly this
    // many bytes and a file's data is split across volumes where it must be.
    uint64_t volumeSize = 0;
    VolumeNaming naming = VolumeNaming::New;
    // New naming: at least this many digits in the part number; the count of
    // volumes may ask for more.
    int partDigits = 1;
    Rar4NameStyle nameStyle = Rar4NameStyle::Unicode;
    // An entry (by its name as given) whose stored CRC-32 is made wrong; for a
    // split file that is the CRC of the whole file, in the volume where it ends.
    std::string badCrcEntry;
};

struct Rar4WriteResult {
    std::string error;                 // empty on success
    std::vector<std::string> volumes;  // the files written, first volume first
    bool ok() const { return error.empty(); }
};

// Writes entries in store mode into outPath (which should end in ".rar"); with a
// volume size, into the volume files named from outPath by the naming rule.
Rar4WriteResult WriteRar4Archive(const std::string& outPath, const std::vector<Rar4Entry>& entries,
                                 const Rar4Options& options);

// The file name of volume `index` (0-based) of a set of `count` volumes.
std::string Rar4VolumeName(const std::string& outPath, size_t index, size_t count,
                           const Rar4Options& options);

}  // namespace rarfixture
