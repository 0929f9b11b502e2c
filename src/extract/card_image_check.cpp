/*
 * After extraction, finds the navigation folder inside the extracted card image, moves it to where
 * the wizard state expects it and checks that a marker file there can be opened.
 * CheckExtractedImage calls FindNaviFolder first. That search recurses from ExtractRoot to the
 * first folder holding an "Organic" subfolder and records FoundNaviDir and FoundNaviExe on the
 * session. AlignNaviFolder then reads those fields to move the tree with MoveTree and rename the
 * executable. Repairs of Save and Maps folders are made in each folder the search visits, and
 * every moved file gets a log line through ReportArchiveEntry.
 */
#include "extract/card_image_check.h"

#include <array>
#include <optional>
#include <vector>

#include "app/wizard_state.h"
#include "extract/archive_report.h"
#include "extract/ascii_text.h"
#include "extract/decompress_session.h"
#include "install/file_utils.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

constexpr std::array<const char*, 12> kNaviExecutables = {
    "wayfinder.exe",       "WAYONE.exe",    "QuORvA.exe", "Way.exe",
    "MobileWayfinder.exe", "wincewayf.exe", "Qway3.exe",  "Qway3_5.exe",
    "Qway3_6.exe",         "GpsWay.exe",    "KT_Way.exe", "waygo.exe"};

bool IsNaviExecutable(const std::string& name) {
    if (name.find("exe") == std::string::npos) {
        return false;
    }
    for (const char* executable : kNaviExecutables) {
        if (platform::EqualsIgnoreCase(name, executable)) {
            return true;
        }
    }
    return false;
}

bool IsDots(const std::string& name) {
    return name == "." || name == "..";
}

bool IsLinkedFolder(const platform::FindData& entry) {
    return (entry.attributes & platform::kAttributeReparsePoint) != 0;
}

bool ContainsIgnoreCase(const std::string& text, const std::string& part) {
    return UpperAscii(text).find(UpperAscii(part)) != std::string::npos;
}

bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           platform::EqualsIgnoreCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

void RemoveSurplusExtraPoi(DecompressSession& session, const std::string& folder,
                           const std::string& saveName) {
    WizardState& state = session.state();
    std::vector<platform::FindData> files;
    platform::FindFiles(folder + saveName + "\\*.dat", files);
    for (const platform::FindData& file : files) {
        if (file.IsDirectory()) {
            continue;
        }
        const std::string upper = UpperAscii(file.name);
        if (upper.find("QVAEXTRAPOI") == std::string::npos) {
            continue;
        }
        // The flag is cleared after each match. So for VLMRE002 with ExtraPoiPresent at 1 and two
        // matching files, the first is kept and the second is deleted.
        if (state.ProductId == "VLMRE002" && state.ExtraPoiPresent == 0) {
            platform::DeleteFile(folder + "save\\" + upper);
        }
        state.ExtraPoiPresent = 0;
    }
}

void LowerCaseMapsFolder(const std::string& folder, const std::string& name) {
    // Only the folder and its direct entries are lower-cased, so "Maps\A.DAT" becomes
    // "maps\a.dat"; deeper entries keep their names, and failed moves are ignored.
    const std::string lowered = folder + LowerAscii(name);
    platform::MoveFile(folder + name, lowered);
    std::vector<platform::FindData> entries;
    platform::FindFiles(lowered + "\\*.*", entries);
    for (const platform::FindData& entry : entries) {
        if (!IsDots(entry.name)) {
            platform::MoveFile(lowered + "\\" + entry.name,
                               lowered + "\\" + LowerAscii(entry.name));
        }
    }
}

// Whether a subfolder is the target or a folder on the way to it, which must
// not be moved into itself.
bool StaysInPlace(const DecompressSession& session, const std::string& folderPath,
                  const std::string& target) {
    const std::string& naviFolder = session.state().NaviFolder;
    const std::string withSeparator = folderPath + "\\";
    // A target inside this folder keeps it in place: "C:\img\Navi" with target "C:\img\Navi\x\"
    // stays, since moving it would move it into itself.
    if (StartsWithIgnoreCase(target, withSeparator)) {
        return true;
    }
    if (naviFolder.empty()) {
        return false;
    }
    const std::string& base = session.FoundNaviDirBase;
    if (ContainsIgnoreCase(withSeparator, base + naviFolder + "\\") ||
        ContainsIgnoreCase(withSeparator, base + naviFolder)) {
        return true;
    }
    // NaviFolder cut back before each of its backslashes, never down to nothing.
    for (size_t cut = naviFolder.find_last_of('\\'); cut != std::string::npos && cut > 0;
         cut = naviFolder.find_last_of('\\', cut - 1)) {
        if (ContainsIgnoreCase(withSeparator, base + naviFolder.substr(0, cut))) {
            return true;
        }
    }
    return false;
}

// The folder that holds the maps folder: DestDir entry 0 without its final
// "Maps\" and the backslash before it.
std::string MapsParentFolder(const WizardState& state) {
    // For example, root "C:\r\", SDCardFolder "SD\" and entry "Navi\Maps\" give "C:\r\SD\Navi";
    // the caller checks that DestDir is not empty first.
    std::string folder = state.ExtractRoot + state.SDCardFolder + state.DestDir[0];
    constexpr std::string_view kMaps = "Maps\\";
    if (folder.size() >= kMaps.size() &&
        platform::EqualsIgnoreCase(std::string_view(folder).substr(folder.size() - kMaps.size()),
                                   kMaps)) {
        folder.resize(folder.size() - kMaps.size());
    }
    while (!folder.empty() && folder.back() == '\\') {
        folder.pop_back();
    }
    return folder;
}

bool CanOpenForReading(const std::string& path) {
    platform::File file;
    return file.Open(path, platform::File::Mode::Read) == platform::kErrorSuccess;
}

}  // namespace

bool FindNaviFolder(DecompressSession& session, const std::string& folder) {
    // Cleared on every call, the recursive ones included, so only the successful branch leaves a
    // value.
    session.FoundNaviDir.clear();
    std::vector<platform::FindData> entries;
    platform::FindFiles(folder + "*.*", entries);
    bool holdsOrganic = false;
    const std::string& productId = session.state().ProductId;
    for (const platform::FindData& entry : entries) {
        if (entry.IsDirectory()) {
            if (IsDots(entry.name)) {
                continue;
            }
            if (platform::EqualsIgnoreCase(entry.name, "Organic")) {
                holdsOrganic = true;
            } else if (entry.name == "Save" || entry.name == "save") {
                RemoveSurplusExtraPoi(session, folder, entry.name);
            } else if (entry.name == "Maps" && productId == "VLKRA002") {
                LowerCaseMapsFolder(folder, entry.name);
            }
        } else if (IsNaviExecutable(entry.name)) {
            // FoundNaviExe is not cleared here, so the last executable seen in any visited folder
            // stays.
            session.FoundNaviExe = entry.name;
        }
    }
    // Checked only after the whole loop, so the repairs above run in this folder too.
    if (holdsOrganic) {
        return true;
    }
    for (const platform::FindData& entry : entries) {
        // A linked folder may lead back up the tree; it is not part of the image.
        if (!entry.IsDirectory() || IsDots(entry.name) || IsLinkedFolder(entry)) {
            continue;
        }
        const std::string subfolder = folder + entry.name + "\\";
        if (FindNaviFolder(session, subfolder)) {
            if (session.FoundNaviDir.empty()) {
                session.FoundNaviDir = subfolder;
            }
            return true;
        }
    }
    return false;
}

void AlignNaviFolder(DecompressSession& session) {
    const WizardState& state = session.state();
    // Nothing found (or the root itself): a move from an empty source would
    // start in the process's current folder.
    if (session.FoundNaviDir.empty()) {
        return;
    }
    const std::string target = state.ExtractRoot + state.SDCardFolder + state.NaviFolder + "\\";
    const std::string& found = session.FoundNaviDir;
    // found ends with a backslash, so this is found without it: "C:\r\Navi\" gives "C:\r\Navi".
    // StaysInPlace builds on this value.
    session.FoundNaviDirBase = found.substr(0, found.find_last_of('\\'));
    if (!platform::EqualsIgnoreCase(found, target)) {
        MoveTree(session, found, target);
    }
    if (!session.FoundNaviExe.empty() && !state.NaviExeName.empty() &&
        !platform::EqualsIgnoreCase(session.FoundNaviExe, state.NaviExeName)) {
        // The executable is renamed inside the target, after the tree has been moved there.
        platform::MoveFile(target + session.FoundNaviExe, target + state.NaviExeName);
    }
}

void MoveTree(DecompressSession& session, const std::string& source, const std::string& target) {
    const uint32_t created = platform::CreateFolder(target);
    // If the target can neither be created nor already exists, nothing is moved and the source
    // stays.
    if (created != platform::kErrorSuccess && created != platform::kErrorAlreadyExists) {
        return;
    }
    std::vector<platform::FindData> entries;
    platform::FindFiles(source + "*.*", entries);
    for (const platform::FindData& entry : entries) {
        if (IsDots(entry.name)) {
            continue;
        }
        const std::string oldPath = source + entry.name;
        const std::string newPath = target + entry.name;
        // Subfolders are merged into the matching target subfolder; a folder that StaysInPlace
        // protects is left where it is.
        if (entry.IsDirectory() && !IsLinkedFolder(entry)) {
            if (!StaysInPlace(session, oldPath, target)) {
                MoveTree(session, oldPath + "\\", newPath + "\\");
            }
            continue;
        }
        // Files, and links as they are. On the page's thread: no cancel test.
        platform::MoveFile(oldPath, newPath);
        // No event is passed and the answer is ignored, so a stop request does not end the move.
        ReportArchiveEntry(session, newPath, false, oldPath, nullptr);
    }
    ClearReadOnly(source);
    platform::RemoveFolder(source);
}

bool CheckExtractedImage(DecompressSession& session) {
    WizardState& state = session.state();
    // No extraction root (no valid archive was found): there is no image, and
    // the paths below would name the process's current folder.
    if (state.DecompressStatus != 0 || state.ExtractRoot.empty()) {
        return false;
    }
    // This product, navigation folder and model combination ends the check as failed before any
    // folder is searched or moved.
    if (state.ProductId == "KLTRU27" &&
        LowerAscii(state.NaviFolder).find("\\kt_way\\navi") != std::string::npos &&
        state.ModelCode == "TR V5") {
        return false;
    }
    FindNaviFolder(session, state.ExtractRoot);
    AlignNaviFolder(session);
    if (state.DestDir.empty()) {
        return false;
    }
    const std::string proof =
        MapsParentFolder(state) + (state.ModelCode == "TR27" ? "\\FHWR.DLL" : "\\bghkgtr00m.ttf");
    return CanOpenForReading(proof);
}
