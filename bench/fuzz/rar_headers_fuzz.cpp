// Fuzz target for the RAR header reader. The input is written to one file, or
// cut into two volumes when its first byte is odd (the second byte chooses
// where), and read as an archive would be before extraction. Besides looking
// for crashes and endless loops it checks what the extraction relies on:
// every entry lies within the files read, and a listing names only files it
// was given.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "extract/rar_headers.h"
#include "platform/paths.h"

namespace {

// The files live in the temporary folder, one set per process, so that
// parallel fuzzing jobs do not share them.
std::string VolumePath(int number) {
    const char* folder = getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
           "/quorva-rar-fuzz-" + std::to_string(getpid()) + ".part" + std::to_string(number) +
           ".rar";
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool twoVolumes = (data[0] & 1) != 0;
    const uint8_t* archive = data + 2;
    const size_t archiveSize = size - 2;
    const size_t cut = twoVolumes ? archiveSize * data[1] / 255 : archiveSize;

    std::vector<std::string> linuxPaths{VolumePath(1)};
    if (!WriteFile(linuxPaths[0], archive, cut)) {
        __builtin_trap();
    }
    if (twoVolumes) {
        linuxPaths.push_back(VolumePath(2));
        if (!WriteFile(linuxPaths[1], archive + cut, archiveSize - cut)) {
            __builtin_trap();
        }
    }
    std::vector<std::string> paths;
    for (const std::string& path : linuxPaths) {
        paths.push_back(platform::ToWindowsPath(path));
    }

    RarArchiveInfo info;
    (void)ReadRarArchiveInfo(paths[0], info);
    const RarListing listing = ReadRarEntries(paths);
    uint64_t packed = 0;
    for (const RarEntry& entry : listing.entries) {
        if (entry.firstVolume > entry.lastVolume || entry.lastVolume >= paths.size()) {
            __builtin_trap();
        }
        packed += entry.packedSize;
        // Every byte of an entry's data was found inside the files.
        if (entry.packedSize > archiveSize || packed > archiveSize) {
            __builtin_trap();
        }
    }
    if (listing.failedVolume >= paths.size()) {
        __builtin_trap();
    }
    for (const std::string& path : linuxPaths) {
        unlink(path.c_str());
    }
    return 0;
}
