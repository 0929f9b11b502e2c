/*
 * Reads the product id from ProductID.txt in the card's navigation folder and normalises it. It
 * does one read of at most 512 bytes, drops a UTF-8 byte-order mark, keeps only the first line,
 * trims blanks and tabs, and cuts the result to kMaxProductIdLength. Any open or read failure
 * gives an empty id.
 */
#include "service/product_id.h"

#include "platform/file_system.h"
#include "platform/win_error.h"

std::string ReadProductId(const WizardState& state) {
    platform::File file;
    if (file.Open(state.DriveRoot + state.NaviFolder + "\\ProductID.txt",
                  platform::File::Mode::Read) != platform::kErrorSuccess) {
        return std::string();
    }
    // Only this one read is made, so a longer first line is cut at 512 bytes and later cut to 48
    // anyway.
    char buffer[512];
    size_t got = 0;
    if (file.Read(buffer, sizeof buffer, got) != platform::kErrorSuccess) {
        return std::string();
    }
    std::string line(buffer, got);
    // A UTF-8 byte-order mark from Windows editors is not part of the id.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) {
        line.erase(0, 3);
    }
    // A file without a line end keeps all it read, since find_first_of returns npos.
    line = line.substr(0, line.find_first_of("\r\n"));
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = line.find_last_not_of(" \t");
    // For example "  AB12 \r\n" becomes "AB12"; a line of only blanks already returned empty
    // above.
    line = line.substr(first, last - first + 1);
    if (line.size() > kMaxProductIdLength) {
        line.resize(kMaxProductIdLength);
    }
    return line;
}
