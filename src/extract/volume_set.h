#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file name that follows `name` in a RAR volume set (a path keeps its
// folder). New numbering counts the number in front of the extension up,
// keeping its digit count until it needs more (name.part1.rar,
// name.part2.rar, ...; name.part01.rar, name.part02.rar, ...); old numbering
// runs the extension .rar, .r00, .r01, ... .r99, .s00. A self-extracting first
// volume (.exe) is followed by .rar volumes. Empty when the name has no place
// for a number.
std::string NextVolumeName(std::string_view name, bool newNumbering);

// The first volume and every volume after it that exists in the same folder,
// in order, up to the first missing name (looked up ignoring letter case).
std::vector<std::string> FindVolumeFiles(std::string_view firstVolume, bool newNumbering);

// The size rule of a volume set: the next-to-last volume must be as large as
// the first and the last no larger than the next-to-last. One volume passes.
bool VolumeSizesPass(const std::vector<uint64_t>& sizes);

// Reads the sizes of the volumes (first volume first) and applies the rule;
// a volume whose size cannot be read fails.
bool CheckVolumeSetSizes(const std::vector<std::string>& volumes);
// The same for the set that starts with `firstVolume`.
bool CheckVolumeSetSizes(std::string_view firstVolume, bool newNumbering);
