#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

inline constexpr uint64_t kSmallUpdateBytes = 256 * 1024;
inline constexpr uint64_t kLargeUpdateBytes = uint64_t{1} << 30;
inline constexpr uint64_t kSmallestUpdateBytes = 128 * 1024;

struct DemoOptions {
    std::string outFolder;  // must not exist yet, or be empty
    uint64_t updateBytes = kSmallUpdateBytes;
    // The single archive stores a wrong CRC for the navigation executable, so
    // its extraction fails although the download verifies.
    bool badCrc = false;
};

// Where the generator put things (absolute paths).
struct DemoResult {
    std::string card;     // the demo card, to be drive E:
    std::string catalog;  // catalog.json and the update files, for the update service
    std::string image;    // the newer card image the update carries
    uint64_t archiveBytes = 0;
};

// Writes OUT/card, OUT/image and OUT/catalog. False with `error` set when
// something cannot be written; what was written stays for inspection.
bool WriteDemoUpdate(const DemoOptions& options, DemoResult& result, std::string& error);

// "small", "large", or a number of bytes with an optional K, M or G suffix.
bool ParseUpdateSize(const std::string& text, uint64_t& bytes);

}  // namespace demo
