#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The demo card and the update offered for it: names, dates and texts that the
// generator writes and that tests and the demo read back.
namespace demo {

inline constexpr const char* kProductId = "KLTRV5";
inline constexpr const char* kNaviFolder = "KT_Way";
inline constexpr const char* kNaviExe = "KT_Way.exe";
inline constexpr const char* kModelCode = "TRV5";

// The card's key file "TWN_V23_01.key" gives map date 2301 (characters 5-6
// and 8-9); the update's first volume gives 2407 (characters 11-12 and 15-16).
inline constexpr int kCardMapDate = 2301;
inline constexpr int kUpdateMapDate = 2407;
inline constexpr const char* kSetBaseName = "TRV5_Maps_Y24_M07";
inline constexpr const char* kSingleArchive = "TRV5_Navi_Y24_M07.rar";
inline constexpr int kSetVolumes = 3;

inline constexpr const char* kBrandName = "豐田";
inline constexpr int kBrandId = 1;
struct Model {
    const char* name;
    int id;
};
inline constexpr Model kModels[] = {{"Altis", 11}, {"Camry", 12}};

// The user's files below the navigation folder that an update must keep.
inline constexpr const char* kUserPoiFile = "Save/QVAPOI17.dat";
inline constexpr const char* kUserRecentFile = "Save/Recent17.dat";
inline constexpr const char* kUserFiles[] = {kUserPoiFile, kUserRecentFile, "MGpsInfo.inf",
                                             "PGpsInfo.inf", "CalibrationData.txt"};
// A file of the card outside the navigation data: an update leaves it alone.
inline constexpr const char* kOtherCardFile = "Music/drive.mp3";
// The release notes inside the update's maps folder, stored as Big5.
inline constexpr const char* kReleaseNoteFile = "KT_Way/Maps/Release Note.txt";

// The release notes of the update as UTF-8 (the file holds them as Big5).
std::string ReleaseNoteText();

// The file names of the volume set, first volume first, then the single archive.
std::vector<std::string> UpdateFileNames();
std::string VolumeName(int number);  // 1-based

// One file the generator writes: a text, or `size` bytes drawn from `seed`.
struct PlannedFile {
    std::string path;  // relative, folders separated by '/'
    std::string text;  // used when size is 0
    uint64_t size = 0;
    std::string seed;
};

// The newer card image the update carries, for an update of about
// `updateBytes` bytes.
std::vector<PlannedFile> ImageFiles(uint64_t updateBytes);
// The card before the update: older navigation data, the user's files and a
// file outside the navigation folder.
std::vector<PlannedFile> CardFiles(uint64_t updateBytes);

}  // namespace demo
