/*
 * Builds the file plans for the demo card and for the newer image the update carries, and names
 * the update's files. NavigationFiles lays out one navigation folder: program and map data sized
 * as thousandths of the update size, a map key, a run of tiles, a Big5 release note and five user
 * files marked as the driver's own or as factory defaults. ImageFiles and CardFiles call it with
 * different editions, so tags, map stems, dates and sizes differ, and the card adds one file
 * outside the navigation folder.
 */
#include "demo_layout.h"

#include <algorithm>
#include <cstdio>

#include "platform/code_page.h"

namespace demo {
namespace {

// Shares of the update's size, in thousandths.
struct Share {
    const char* name;
    int permille;
};

// The navigation program's part of the image (the single archive).
constexpr Share kProgramShares[] = {
    {"KT_Way.exe", 80},       {"bghkgtr00m.ttf", 20},    {"Organic/skin.dat", 20},
    {"Organic/menu.dat", 10}, {"Organic/voice.dat", 15}, {"Organic/font.dat", 5},
};
// The maps (the volume set); the tiles below share another 50.
constexpr Share kMapShares[] = {{"map", 550}, {"poi", 150}, {"rte", 100}};
constexpr int kTilePermille = 50;
constexpr uint64_t kSmallestDataFile = 64;

// Truncates, then raises to 64 bytes: a total of 262144 with 80 permille at scale 1.0 gives 20971;
// 5 permille at scale 0.9 gives 1179.
uint64_t ShareOf(uint64_t total, int permille, double scale) {
    const auto bytes =
        static_cast<uint64_t>(static_cast<double>(total) * permille / 1000.0 * scale);
    return std::max(bytes, kSmallestDataFile);
}

std::string Big5(const std::string& utf8) {
    bool lossless = false;
    // The converted bytes are returned even when a character was lost; only a warning is printed.
    std::string bytes = platform::Utf8ToCp950(utf8, &lossless);
    // The texts are fixed; a character outside Big5 is a mistake in this file.
    if (!lossless) {
        std::fprintf(stderr, "quorva-demo-update: text not representable in Big5\n");
    }
    return bytes;
}

struct Edition {
    const char* tag;       // seeds differ between the card and the image
    const char* mapStem;   // "TWN_V23_01"
    const char* dateText;  // shown in the texts
    // Multiplies every data share, so the card's data files come out at 0.9 the size of the
    // image's.
    double scale;
};

std::vector<PlannedFile> NavigationFiles(uint64_t updateBytes, const Edition& edition,
                                         const std::string& noteUtf8, bool userData) {
    const std::string navi = std::string(kNaviFolder) + "/";
    const std::string maps = navi + "Maps/";
    const std::string tag = edition.tag;
    std::vector<PlannedFile> files;
    // Seeds join the edition tag and the path, so the card and the image get different bytes for
    // the same path, while one edition always repeats its bytes.
    const auto data = [&](const std::string& path, uint64_t size) {
        files.push_back(PlannedFile{path, std::string(), size, tag + ":" + path});
    };
    const auto text = [&](const std::string& path, const std::string& contents) {
        // An empty seed and size 0 make this a text entry for WritePlannedFiles.
        files.push_back(PlannedFile{path, contents, 0, std::string()});
    };
    for (const Share& share : kProgramShares) {
        data(navi + share.name, ShareOf(updateBytes, share.permille, edition.scale));
    }
    text(navi + "ProductID.txt", std::string(kProductId) + "\r\n");
    const std::string stem = maps + edition.mapStem;
    text(stem + ".key", std::string("TWN map key ") + edition.dateText + "\r\n");
    for (const Share& share : kMapShares) {
        data(stem + "." + share.name, ShareOf(updateBytes, share.permille, edition.scale));
    }
    // One tile per 512 KiB, clamped to 8..2000: 256 KiB gives 0, raised to 8; 1 GiB gives 2048,
    // cut to 2000.
    const int tiles = static_cast<int>(std::clamp<uint64_t>(updateBytes >> 19, 8, 2000));
    // For 256 KiB at scale 1.0 the tile share is 13107 bytes, so each of the 8 tiles gets 1638.
    const uint64_t tileSize = ShareOf(updateBytes, kTilePermille, edition.scale) / tiles;
    for (int i = 0; i < tiles; ++i) {
        char name[32];
        // Four digits cover every index up to 1999, the largest the clamp allows.
        std::snprintf(name, sizeof name, "Tiles/T%04d.til", i);
        data(maps + name, std::max(tileSize, kSmallestDataFile));
    }
    text(maps + "Release Note.txt", Big5(noteUtf8));

    // The user's files: the driver's own on the card, factory defaults in the image.
    const std::string owner = userData ? "USER" : "FACTORY";
    const std::string when = edition.dateText;
    text(navi + kUserPoiFile,
         owner + " POI " + when +
             "\r\n家 (Home) 25.0330,121.5654\r\n公司 (Office) 25.0478,121.5170\r\n");
    text(navi + kUserRecentFile, owner + " RECENT " + when + "\r\n台北車站\r\n高雄車站\r\n");
    text(navi + "MGpsInfo.inf", owner + " MGPS " + when + "\r\nport=COM3\r\nbaud=38400\r\n");
    text(navi + "PGpsInfo.inf", owner + " PGPS " + when + "\r\nalmanac=2023-12-31\r\n");
    text(navi + "CalibrationData.txt",
         owner + " CALIBRATION " + when + "\r\ngyro=0.9981\r\nspeed=1.0042\r\n");
    return files;
}

}  // namespace

// Returned as UTF-8; NavigationFiles converts it to Big5 when planning the note file.
std::string ReleaseNoteText() {
    return "QUORVA 圖資更新說明 (2024年7月)\r\n"
           "\r\n"
           "1. 新增國道與快速道路路段。\r\n"
           "2. 更新全台測速照相位置。\r\n"
           "3. 修正地址與興趣點搜尋。\r\n";
}

// VolumeName(2) gives "TRV5_Maps_Y24_M07.part2.rar".
std::string VolumeName(int number) {
    return std::string(kSetBaseName) + ".part" + std::to_string(number) + ".rar";
}

std::vector<std::string> UpdateFileNames() {
    std::vector<std::string> names;
    for (int number = 1; number <= kSetVolumes; ++number) {
        names.push_back(VolumeName(number));
    }
    // The single archive comes after the volumes, the order the catalog and the printed file list
    // use.
    names.push_back(kSingleArchive);
    return names;
}

std::vector<PlannedFile> ImageFiles(uint64_t updateBytes) {
    return NavigationFiles(updateBytes, Edition{"image", "TWN_V24_07", "2024.07", 1.0},
                           ReleaseNoteText(), false);
}

std::vector<PlannedFile> CardFiles(uint64_t updateBytes) {
    const std::string oldNote =
        "QUORVA 圖資更新說明 (2023年1月)\r\n\r\n1. 更新全台測速照相位置。\r\n";
    std::vector<PlannedFile> files =
        NavigationFiles(updateBytes, Edition{"card", "TWN_V23_01", "2023.01", 0.9}, oldNote, true);
    // One hundredth of the update size, at least 4096 bytes: 262144 gives 2621, so 4096 is used.
    files.push_back(PlannedFile{kOtherCardFile, std::string(),
                                std::max<uint64_t>(updateBytes / 100, 4096),
                                std::string("card:") + kOtherCardFile});
    return files;
}

}  // namespace demo
