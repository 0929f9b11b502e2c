#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rarfixture {

// One entry as libarchive sees it.
struct ReadBackEntry {
    std::string name;  // UTF-8
    bool isDirectory = false;
    bool isLink = false;
    int64_t size = 0;
    std::string data;
    bool dataComplete = false;  // every data block read and the entry ended cleanly
    std::string error;          // libarchive's message when something went wrong
};

struct ReadBackResult {
    bool opened = false;
    std::vector<ReadBackEntry> entries;
    bool endedCleanly = false;  // the listing reached the end of the archive
    std::string error;
};

// Reads a single archive, or a volume set from its volumes in order, through
// libarchive (RAR 4 and RAR 5 readers) and takes every entry's contents.
// `nameCharset` is the code page of RAR 4 names stored without the Unicode
// flag ("CP950"); empty leaves libarchive's default. Names come back as UTF-8
// whatever the process locale is.
ReadBackResult ReadBackWithLibarchive(const std::vector<std::string>& linuxPaths,
                                      const std::string& nameCharset = std::string());

}  // namespace rarfixture
