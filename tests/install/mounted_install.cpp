/*
 * Runs the install page in a forked child against a card folder mapped as drive E: and turns what
 * happened into "key=value" report lines, which TreeOf later reads back into trees.
 * ChildInstall::operator() fills a WizardState that points at the image and the card, answers
 * every message box with OK and pumps the page through InstallHarness until it stops. It then
 * records the page's outcome, every box text and each regular file on the card and in the
 * application-data folder. The card is read through a directory handle opened before the run, so
 * its files can still be listed once the card has been taken away. When the mount point no longer
 * shows the handle's file system, whatever lies on the bare mount point is listed as "bare:"
 * lines.
 */
#include "mounted_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "install/text_report.h"
#include "platform/drive_map.h"
#include "platform/paths.h"
#include "support/scripted_boxes.h"

namespace {

namespace fs = std::filesystem;

// Every file below `root` without resolving `root` itself, which may be a
// handle's /proc path to a card that has been taken away.
void AddTree(std::vector<std::string>& lines, const std::string& prefix, const std::string& root) {
    // The error_code overloads keep iteration from throwing; if the root cannot be opened, the
    // iterator starts equal to the end one and no lines are added.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        // is_symlink looks at the entry itself, so a link on the card is skipped before
        // is_regular_file (which follows links) could read a file outside the tree.
        if (!it->is_symlink(error) && it->is_regular_file(error)) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            // Dropping root.size() + 1 characters removes the root and its separator: with root
            // "/proc/self/fd/7", the file "/proc/self/fd/7/KT_Way/Navi.exe" holding "old-exe"
            // gives "card:KT_Way/Navi.exe=old-exe".
            lines.push_back(prefix + it->path().string().substr(root.size() + 1) + "=" +
                            Shown(contents.str()));
        }
    }
}

// Device id of the file system holding path, or 0 when stat fails; comparing the mount point with
// the open handle tells whether the card is still mounted there.
dev_t DeviceOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

}  // namespace

std::string Shown(const std::string& contents) {
    // A file of 64 bytes or fewer is shown as its text on one line; the 100000-byte favourites
    // file shows as "#100000".
    return contents.size() <= 64 ? OneLine(contents) : "#" + std::to_string(contents.size());
}

// Same keys as the input, with each value passed through the single-file Shown.
std::map<std::string, std::string> Shown(const std::map<std::string, std::string>& tree) {
    std::map<std::string, std::string> shown;
    for (const auto& [file, contents] : tree) {
        shown[file] = Shown(contents);
    }
    return shown;
}

// Built once on first call; each entry pairs the file's place on the card with its name inside the
// backup folder.
const std::vector<UserFilePlace>& FiveUserFiles() {
    static const std::vector<UserFilePlace> files = {
        {"KT_Way/Save/QVAPOI17.dat", "Save/QVAPOI17.dat"},
        {"KT_Way/Save/Recent17.dat", "Save/Recent17.dat"},
        {"KT_Way/Save/QVAEXTRAPOI_A.DAT", "Save/QVAEXTRAPOI_A.DAT"},
        {"KT_Way/MGpsInfo.inf", "MGpsInfo.inf"},
        {"KT_Way/PGpsInfo.inf", "PGpsInfo.inf"},
    };
    return files;
}

std::vector<std::string> ChildInstall::operator()() const {
    // The drive letter must be mapped before the state names "E:" as its root.
    platform::SetDrive('E', card);
    // The last argument 1 overwrites any inherited value, so the page's backups land under
    // appData, where AddTree reads them at the end.
    setenv("XDG_DATA_HOME", appData.c_str(), 1);
    // Kept open so the card can still be read once it has been taken away.
    const int cardHandle = open(card.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string cardThroughHandle = "/proc/self/fd/" + std::to_string(cardHandle);
    WizardState state;
    state.DriveRoot = "E:";
    state.SDCardFolder = "SDCard";
    // The image is expected at imageParent + "/SDCard", matching SDCardFolder, and ExtractRoot
    // ends in a backslash.
    state.ExtractRoot = platform::ToWindowsPath(imageParent) + "\\";
    state.NaviFolder = naviFolder;
    state.NaviSubFolder = naviFolder;
    state.DestDir = {naviFolder + "\\Maps\\", "\\"};
    // These three formats end in the same names FiveUserFiles gives as the files' backup paths.
    state.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
    state.RecentPathFormat = "%sSave\\Recent17.dat";
    state.ExtraPoiPresent = 1;
    state.ExtraPoiPathFormat = "%sSave\\QVAEXTRAPOI_A.DAT";
    ScriptedMessageBoxes boxes;
    // With every box answered OK, no box can block the child while the page runs.
    boxes.AnswerEveryBoxWith(kAnswerOk);
    std::vector<std::string> lines;
    {
        InstallHarness harness(state, boxes, makePage);
        // The callback always returns true, so only Run itself decides when pumping ends; idle
        // records whether it came to rest.
        const bool idle = harness.Run([&](const PageMessageLoop::Message& message) {
            if (onMessage) {
                onMessage(message);
            }
            return true;
        });
        lines.push_back(std::string("idle=") + (idle ? "1" : "0"));
        lines.push_back(std::string("completed=") + (harness.page->Completed() ? "1" : "0"));
        // Reported as two digits, visible then enabled: "button1=10" means shown but disabled.
        const auto& retry = harness.view.buttons[InstallPageView::kButtonUpdate];
        lines.push_back(std::string("button1=") + (retry.visible ? "1" : "0") +
                        (retry.enabled ? "1" : "0"));
        lines.push_back("script=" + OneLine(harness.view.script));
        // An empty value when the page never wrote a status line.
        lines.push_back("status=" + (harness.view.statusLines.empty()
                                         ? std::string()
                                         : OneLine(harness.view.statusLines.back())));
        lines.push_back("backupid=" + harness.page->BackupId());
    }
    for (const std::string& text : boxes.texts()) {
        lines.push_back("box=" + OneLine(text));
    }
    // Read through the handle, so the card's files are still listed after the card is gone.
    AddTree(lines, "card:", cardThroughHandle);
    // Different devices mean the card's file system no longer sits on the mount point; any file or
    // folder found there now was written onto the bare mount point.
    if (DeviceOf(card) != DeviceOf(cardThroughHandle)) {
        for (const auto& [relative, contents] : ReadTree(card)) {
            lines.push_back("bare:" + relative);
        }
        for (const std::string& folder : ListFolders(card)) {
            lines.push_back("bare:" + folder + "/");
        }
    }
    // The backups the page made are listed here as "appdata:<backupid>/<name>=" lines.
    AddTree(lines, "appdata:", appData);
    // The handle stays open until both trees have been read.
    close(cardHandle);
    return lines;
}

// Each line is split at its first '=', so an '=' inside the contents stays in the value:
// "KT_Way/Navi.exe=a=b" gives key "KT_Way/Navi.exe" and value "a=b". A line without '=' gets an
// empty value, and a repeated key keeps the later line.
std::map<std::string, std::string> TreeOf(const ChildReport& report, const std::string& prefix) {
    std::map<std::string, std::string> tree;
    for (const std::string& line : report.Values(prefix)) {
        const size_t equals = line.find('=');
        tree[line.substr(0, equals)] =
            equals == std::string::npos ? std::string() : line.substr(equals + 1);
    }
    return tree;
}
