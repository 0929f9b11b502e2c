/*
 * Derives the names of RAR volume files and checks the sizes of a volume set. NextVolumeName finds
 * the extension dot in the last path component and passes the name to one of two numbering
 * schemes; each scheme returns an empty string when it cannot go on. FindVolumeFiles calls
 * NextVolumeName repeatedly, starting from the first volume and stopping at the first empty or
 * missing name. CheckVolumeSetSizes reads the size of each file found and gives the list to
 * VolumeSizesPass.
 */
#include "extract/volume_set.h"

#include <cctype>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Position of the extension's dot in the last path component, or npos.
size_t ExtensionDot(std::string_view name) {
    const size_t dot = name.find_last_of('.');
    const size_t separator = name.find_last_of("\\/");
    // A dot before the last separator belongs to a folder name, as in "C:\a.b\name", so the name
    // counts as having no extension.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return std::string_view::npos;
    }
    return dot;
}

// Adds one to a run of decimal digits; "9" becomes "10", "09" becomes "10".
std::string IncrementDigits(std::string digits) {
    // Carries from the right: "19" becomes "20". For "99" every digit becomes '0' and the loop
    // ends, so "1" goes in front, giving "100".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

std::string NextNewNumbering(std::string_view name, size_t dot) {
    size_t digitsStart = dot;
    // With "name.part09.rar" and the dot before "rar", the scan stops at 't' and leaves "09". That
    // becomes "10", giving "name.part10.rar".
    while (digitsStart > 0 && IsDigit(name[digitsStart - 1])) {
        --digitsStart;
    }
    // No digits sit directly before the extension, as in "name.rar", so there is no next name.
    if (digitsStart == dot) {
        return std::string();
    }
    std::string extension(name.substr(dot));
    if (platform::EqualsIgnoreCase(extension, ".exe")) {
        extension = ".rar";
    }
    return std::string(name.substr(0, digitsStart)) +
           IncrementDigits(std::string(name.substr(digitsStart, dot - digitsStart))) + extension;
}

std::string NextOldNumbering(std::string_view name, size_t dot) {
    const std::string_view extension = name.substr(dot + 1);
    // The stem keeps its dot, so "a.rar" becomes "a." + "r00".
    const std::string stem(name.substr(0, dot + 1));
    if (platform::EqualsIgnoreCase(extension, "rar") ||
        platform::EqualsIgnoreCase(extension, "exe")) {
        return stem + "r00";
    }
    if (extension.size() != 3 || !std::isalpha(static_cast<unsigned char>(extension[0])) ||
        !IsDigit(extension[1]) || !IsDigit(extension[2])) {
        return std::string();
    }
    // ".r41" gives 42. ".r99" gives 100, so the letter advances and the number restarts, giving
    // ".s00". After "z99" or "Z99" there is no next name.
    int number = (extension[1] - '0') * 10 + (extension[2] - '0') + 1;
    char letter = extension[0];
    if (number == 100) {
        if (letter == 'z' || letter == 'Z') {
            return std::string();
        }
        ++letter;
        number = 0;
    }
    return stem + letter + static_cast<char>('0' + number / 10) +
           static_cast<char>('0' + number % 10);
}

bool FileExists(const std::string& path) {
    const uint32_t attributes = platform::GetFileAttributes(path);
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kAttributeDirectory) == 0;
}

}  // namespace

std::string NextVolumeName(std::string_view name, bool newNumbering) {
    const size_t dot = ExtensionDot(name);
    if (dot == std::string_view::npos) {
        return std::string();
    }
    return newNumbering ? NextNewNumbering(name, dot) : NextOldNumbering(name, dot);
}

std::vector<std::string> FindVolumeFiles(std::string_view firstVolume, bool newNumbering) {
    std::vector<std::string> volumes{std::string(firstVolume)};
    for (;;) {
        std::string next = NextVolumeName(volumes.back(), newNumbering);
        // Old numbering ends after z99. Both schemes end at the first name that is not an existing
        // file, so the loop stops.
        if (next.empty() || !FileExists(next)) {
            return volumes;
        }
        volumes.push_back(std::move(next));
    }
}

bool VolumeSizesPass(const std::vector<uint64_t>& sizes) {
    if (sizes.empty()) {
        return false;
    }
    const uint64_t first = sizes.front();
    // After the loop, previous holds the next-to-last size and last holds the last size; with one
    // size both equal the first. {100,100,40} passes, {100,90,40} fails, and {100,120} fails.
    uint64_t previous = first;
    uint64_t last = first;
    for (size_t i = 1; i < sizes.size(); ++i) {
        previous = last;
        last = sizes[i];
    }
    return previous == first && previous >= last;
}

bool CheckVolumeSetSizes(const std::vector<std::string>& volumes) {
    std::vector<uint64_t> sizes;
    for (const std::string& volume : volumes) {
        uint64_t size = 0;
        // A single size that cannot be read fails the whole set before the rule is applied.
        if (platform::GetFileSize(volume, size) != platform::kErrorSuccess) {
            return false;
        }
        sizes.push_back(size);
    }
    return VolumeSizesPass(sizes);
}

bool CheckVolumeSetSizes(std::string_view firstVolume, bool newNumbering) {
    return CheckVolumeSetSizes(FindVolumeFiles(firstVolume, newNumbering));
}
