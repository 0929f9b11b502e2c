// quorva-rar-fixture: writes RAR 4 archives in store mode for tests.
#include <cstdio>
#include <string>
#include <vector>

#include "rar4_writer.h"
#include "source_tree.h"

namespace {

// Printed for --help and after every usage error message.
constexpr const char* kUsage =
    "usage: quorva-rar-fixture [OPTIONS] OUT.rar SRC_DIR\n"
    "\n"
    "Stores the tree below SRC_DIR (folders as folder entries) in a RAR 4 archive\n"
    "without compression and prints the name of every file written.\n"
    "\n"
    "  --volume-size N   write a volume set: every volume but the last is N bytes;\n"
    "                    files are split across volumes, and a volume ends inside\n"
    "                    a file wherever it can (libarchive reads on into the next\n"
    "                    volume only from inside a split file)\n"
    "  --old-names       name volumes OUT.rar, OUT.r00, OUT.r01, ... (default:\n"
    "                    OUT.part1.rar, OUT.part2.rar, ...)\n"
    "  --part-digits N   at least N digits in the part number (part01.rar); a set\n"
    "                    of ten volumes or more gets the digits its count needs\n"
    "  --cp950           store names as Big5 bytes without the Unicode flag\n"
    "                    (default: Unicode names where a name is not ASCII)\n"
    "  --bad-crc NAME    store a wrong CRC-32 for the entry NAME (as below\n"
    "                    SRC_DIR, folders separated by '/')\n"
    "\n"
    "Exit status: 0 written, 1 failed, 2 wrong arguments.\n";

// Only plain decimal digits are accepted, at most 18 so stoull cannot overflow, since every
// 18-digit number is below 2^64; an empty string, a sign or a space fails.
bool ParseCount(const std::string& text, uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18) {
        return false;
    }
    value = std::stoull(text);
    return true;
}

// Exit status 2 marks wrong arguments, apart from 1 for a failed write.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "quorva-rar-fixture: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    rarfixture::Rar4Options options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Computed before any ++i, so it says whether a value follows this option.
        const bool hasValue = i + 1 < args.size();
        // Reset for every argument, so a failed parse never leaves a previous option's value.
        uint64_t number = 0;
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--volume-size") {
            // Zero is refused, since a volume must hold at least one byte.
            if (!hasValue || !ParseCount(args[++i], number) || number == 0) {
                return UsageError("--volume-size needs a positive number of bytes");
            }
            options.volumeSize = number;
        } else if (arg == "--part-digits") {
            // Digits are limited to 1..9; a set of ten or more volumes still gets as many digits
            // as its count needs.
            if (!hasValue || !ParseCount(args[++i], number) || number == 0 || number > 9) {
                return UsageError("--part-digits needs a number from 1 to 9");
            }
            options.partDigits = static_cast<int>(number);
        } else if (arg == "--old-names") {
            // Old naming uses OUT.rar, OUT.r00, OUT.r01 and so on instead of part numbers.
            options.naming = rarfixture::VolumeNaming::Old;
        } else if (arg == "--cp950") {
            options.nameStyle = rarfixture::Rar4NameStyle::Cp950;
        } else if (arg == "--bad-crc") {
            if (!hasValue) {
                return UsageError("--bad-crc needs an entry name");
            }
            // The name is taken as given; it is not checked against the collected entries here.
            options.badCrcEntry = args[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    // The positional words must be OUT.rar and then SRC_DIR; options may be mixed in anywhere
    // between them.
    if (positional.size() != 2) {
        return UsageError("expected OUT.rar and SRC_DIR");
    }
    std::vector<rarfixture::Rar4Entry> entries;
    std::string error;
    // The tree is collected from SRC_DIR, the second positional word, before anything is written.
    if (!rarfixture::CollectTree(positional[1], entries, error)) {
        std::fprintf(stderr, "quorva-rar-fixture: %s\n", error.c_str());
        return 1;
    }
    const rarfixture::Rar4WriteResult result =
        rarfixture::WriteRar4Archive(positional[0], entries, options);
    if (!result.ok()) {
        std::fprintf(stderr, "quorva-rar-fixture: %s\n", result.error.c_str());
        return 1;
    }
    // Prints every volume written, one per line, first volume first.
    for (const std::string& volume : result.volumes) {
        std::printf("%s\n", volume.c_str());
    }
    return 0;
}
