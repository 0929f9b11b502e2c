// quorva-demo-update: writes a demo card and the update that the local update
// service offers for it.
#include <cstdio>
#include <string>
#include <vector>

#include "demo_layout.h"
#include "demo_update.h"

namespace {

// Printed for --help and after every usage error message.
constexpr const char* kUsage =
    "usage: quorva-demo-update [--size small|large|BYTES[K|M|G]] [--bad-crc] OUT\n"
    "\n"
    "Writes into OUT (a new or empty folder):\n"
    "  OUT/card     a navigation card with older maps and the driver's own files;\n"
    "               give it to the wizard as drive E: (QUORVA_DRIVES=\"E:=OUT/card\")\n"
    "  OUT/catalog  catalog.json and the update's RAR 4 files (a three-volume set and a\n"
    "               single archive) for quorva-update-service --catalog OUT/catalog\n"
    "  OUT/image    the newer card image the update carries, once extracted and placed\n"
    "\n"
    "  --size     the update's size: small (256 KiB, the default), large (1 GiB) or a\n"
    "             number of bytes; at least 128K\n"
    "  --bad-crc  the single archive carries a wrong CRC for the navigation program,\n"
    "             so that its extraction fails although the download verifies\n"
    "\n"
    "The same options always give the same bytes. Prints name=value lines that say\n"
    "where everything is and what the wizard will find. Exit status: 0 written,\n"
    "1 failed, 2 wrong arguments.\n";

// Exit status 2 marks wrong arguments, apart from 1 for a failed run.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "quorva-demo-update: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Skips argv[0], the program's own name.
    const std::vector<std::string> args(argv + 1, argv + argc);
    demo::DemoOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help ends the run at once, whatever follows it.
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--size") {
            // The range check comes first so args[++i] stays in bounds; the value is consumed even
            // when it does not parse.
            if (i + 1 >= args.size() || !demo::ParseUpdateSize(args[++i], options.updateBytes)) {
                return UsageError("--size needs small, large or a number of bytes");
            }
        } else if (arg == "--bad-crc") {
            options.badCrc = true;
        } else if (arg.rfind("--", 0) == 0) {
            return UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    // Exactly one folder is accepted; options may come before or after it.
    if (positional.size() != 1) {
        return UsageError("expected the folder OUT");
    }
    options.outFolder = positional[0];
    demo::DemoResult result;
    std::string error;
    if (!demo::WriteDemoUpdate(options, result, error)) {
        std::fprintf(stderr, "quorva-demo-update: %s\n", error.c_str());
        return 1;
    }
    // One name=value pair per line, so a script can read each value by its name.
    std::printf("card=%s\n", result.card.c_str());
    std::printf("catalog=%s\n", result.catalog.c_str());
    std::printf("image=%s\n", result.image.c_str());
    std::printf("product_id=%s\n", demo::kProductId);
    std::printf("navi_folder=%s\n", demo::kNaviFolder);
    std::printf("model_code=%s\n", demo::kModelCode);
    std::printf("card_map_date=%d\n", demo::kCardMapDate);
    std::printf("update_map_date=%d\n", demo::kUpdateMapDate);
    std::string files;
    for (const std::string& name : demo::UpdateFileNames()) {
        // Space-separated, volumes first, then the single archive.
        files += (files.empty() ? "" : " ") + name;
    }
    std::printf("files=%s\n", files.c_str());
    // Cast so the argument matches %llu on every platform.
    std::printf("archive_bytes=%llu\n", static_cast<unsigned long long>(result.archiveBytes));
    return 0;
}
