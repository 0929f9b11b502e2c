/*
 * Decides where each of the wizard's files go, from the program's layout (portable or installed),
 * the HOME and XDG variables and the password database. The Current*Inputs functions gather that
 * environment, pure helpers turn it into Linux folders, and WindowsFolder converts them to Windows
 * form with a trailing backslash. The functions that take a WizardState re-read the environment on
 * each call. An empty string means no folder is known and passes through every step unchanged.
 * FirstUnwritableFolder probes the resulting folders by creating and removing a file.
 */
#include "app/app_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/wizard_state.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"

#ifndef QUORVA_INSTALL_BINDIR
#define QUORVA_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "quorva";
// Appended straight to a parent ending in a backslash; its own trailing backslash keeps the result
// a folder in Windows form.
constexpr const char* kDownloadSubfolder = "更新精靈\\";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : std::string();
}

// An XDG variable counts only with an absolute path; else the home folder's
// default below `underHome`.
std::string XdgBase(const std::string& variable, const std::string& home, const char* underHome) {
    // A relative value is ignored: XDG_CACHE_HOME="cache" with home "/home/u" gives
    // "/home/u/.cache".
    if (!variable.empty() && variable[0] == '/') {
        return variable;
    }
    return home.empty() ? std::string() : home + underHome;
}

std::string Below(const std::string& base, const char* name) {
    return base.empty() ? std::string() : base + "/" + name;
}

// A Linux folder in Windows form, ending with a backslash (empty stays empty).
std::string WindowsFolder(const std::string& native) {
    if (native.empty()) {
        return std::string();
    }
    std::string windows = platform::ToWindowsPath(native);
    // Added only when missing, so a converted path already ending in a backslash is not doubled.
    if (windows.empty() || windows.back() != '\\') {
        windows += '\\';
    }
    return windows;
}

std::string WithoutTrailingSeparator(std::string folder) {
    // Stops at three characters, so a root such as `Z:\` keeps its backslash.
    while (folder.size() > 3 && folder.back() == '\\') {
        folder.pop_back();
    }
    return folder;
}

std::string LexicalFolder(const std::string& path) {
    // lexically_normal resolves "." and ".." without touching the disk but keeps a trailing '/',
    // so "/usr/local/bin/" is trimmed to "/usr/local/bin"; "/" itself is kept.
    std::string folder = fs::path(path).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// Whether files can be made in `folder` (a Linux path): in the folder when it
// exists, else in its nearest existing parent, where the folder itself would
// be made. Nothing is left behind. The Windows error code, or 0.
uint32_t ProbeFolder(const std::string& folder) {
    fs::path existing = folder;
    std::error_code error;
    // A stat error counts as missing, so the walk goes on up; it stops at "/", or at an empty path
    // for relative input, which then fails as ENOTDIR.
    while (!fs::exists(existing, error) && existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    if (!fs::is_directory(existing, error)) {
        return platform::ErrorFromErrno(ENOTDIR);
    }
    const std::string probe = (existing / ".quorva-write-test").string();
    // O_EXCL makes an existing file of that name fail the probe with EEXIST instead of being
    // opened or removed.
    const int descriptor = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return platform::ErrorFromErrno(errno);
    }
    close(descriptor);
    unlink(probe.c_str());
    return platform::kErrorSuccess;
}

}  // namespace

ProgramLayout DecideLayout(const LayoutInputs& inputs) {
    // "/opt/q/./bin/quorva" gives the folder "/opt/q/bin".
    const std::string folder = LexicalFolder(fs::path(inputs.programFile).parent_path().string());
    const std::string bin = LexicalFolder(inputs.installBinFolder);
    // The bin-folder match wins over any marker; an empty bin folder never matches.
    if (!bin.empty() && folder == bin) {
        return ProgramLayout::Installed;
    }
    return inputs.portableMarker ? ProgramLayout::Portable : ProgramLayout::Installed;
}

LayoutInputs CurrentLayoutInputs() {
    LayoutInputs inputs;
    std::error_code error;
    // If the link cannot be read, programFile stays empty, no marker is looked for, and
    // DecideLayout returns Installed.
    inputs.programFile = fs::read_symlink("/proc/self/exe", error).string();
    inputs.installBinFolder = QUORVA_INSTALL_BINDIR;
    if (!inputs.programFile.empty()) {
        const fs::path marker = fs::path(inputs.programFile).parent_path() / kPortableMarkerName;
        inputs.portableMarker = fs::is_regular_file(marker, error);
    }
    return inputs;
}

UserFolderInputs CurrentUserFolderInputs() {
    UserFolderInputs inputs;
    inputs.home = Variable("HOME");
    // An empty or relative HOME falls back to the password entry's home, kept only if absolute.
    if (inputs.home.empty() || inputs.home[0] != '/') {
        inputs.home.clear();
        if (const passwd* entry = getpwuid(getuid());
            entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
            inputs.home = entry->pw_dir;
        }
    }
    inputs.xdgCacheHome = Variable("XDG_CACHE_HOME");
    inputs.xdgDataHome = Variable("XDG_DATA_HOME");
    inputs.xdgConfigHome = Variable("XDG_CONFIG_HOME");
    inputs.xdgRuntimeDir = Variable("XDG_RUNTIME_DIR");
    // Root started with another user's environment (sudo -E) would leave
    // root-owned files in that user's folders, which the user's next run could
    // not replace: root keeps to its own home then.
    struct stat info {};
    if (geteuid() == 0 && !inputs.home.empty() && stat(inputs.home.c_str(), &info) == 0 &&
        info.st_uid != 0) {
        // The reset drops the XDG variables too, so none of that user's folders can be chosen.
        inputs = UserFolderInputs{};
        if (const passwd* entry = getpwuid(0);
            entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
            inputs.home = entry->pw_dir;
        }
    }
    return inputs;
}

std::string UserCacheFolder(const UserFolderInputs& inputs) {
    return Below(XdgBase(inputs.xdgCacheHome, inputs.home, "/.cache"), kFolderName);
}

std::string UserDataFolder(const UserFolderInputs& inputs) {
    return Below(XdgBase(inputs.xdgDataHome, inputs.home, "/.local/share"), kFolderName);
}

std::string UserConfigFolder(const UserFolderInputs& inputs) {
    return Below(XdgBase(inputs.xdgConfigHome, inputs.home, "/.config"), kFolderName);
}

std::string PortableDataFolder(const UserFolderInputs& inputs) {
    const std::string base = XdgBase(inputs.xdgDataHome, inputs.home, "/.local/share");
    // Unlike the other per-user folders, no "quorva" is appended, and /var/lib is used when no
    // home is known.
    return base.empty() ? std::string("/var/lib") : base;
}

std::string DownloadParentFolder(const WizardState& state) {
    if (state.Layout == ProgramLayout::Portable) {
        return state.ExeFolder;
    }
    return WindowsFolder(UserCacheFolder(CurrentUserFolderInputs()));
}

std::string DownloadFolderIn(const std::string& parent) {
    return parent + kDownloadSubfolder;
}

std::string DownloadFolder(const WizardState& state) {
    const std::string parent = DownloadParentFolder(state);
    // Without a parent there is no downloads folder: never a relative one.
    return parent.empty() ? std::string() : DownloadFolderIn(parent);
}

std::string BackupBaseFolder(const WizardState& state) {
    const UserFolderInputs inputs = CurrentUserFolderInputs();
    const std::string native = state.Layout == ProgramLayout::Portable ? PortableDataFolder(inputs)
                                                                       : UserDataFolder(inputs);
    return WithoutTrailingSeparator(WindowsFolder(native));
}

std::vector<std::string> UserPackageFolders(const WizardState& state) {
    // ExeFolder comes first, so a package beside the program is found before one in the data
    // folder.
    std::vector<std::string> folders{state.ExeFolder};
    if (state.Layout == ProgramLayout::Installed) {
        const std::string data = WindowsFolder(UserDataFolder(CurrentUserFolderInputs()));
        if (!data.empty()) {
            folders.push_back(data);
        }
    }
    return folders;
}

std::string UserPackageImageParent(const WizardState& state) {
    return DownloadParentFolder(state);
}

std::string UpdateJournalFolder() {
    const std::string data = UserDataFolder(CurrentUserFolderInputs());
    // "journal" is appended before conversion, so the result ends in "journal\".
    return data.empty() ? std::string() : WindowsFolder(data + "/journal");
}

std::string AcceptedRepliesFile() {
    const std::string data = UserDataFolder(CurrentUserFolderInputs());
    return data.empty() ? std::string() : platform::ToWindowsPath(data + "/accepted-replies");
}

std::string UserConfigFile(const UserFolderInputs& inputs) {
    return Below(UserConfigFolder(inputs), "wizard.conf");
}

std::string PrivateRuntimeFolder(const UserFolderInputs& inputs, uid_t uid) {
    // Only a folder no one else can reach: another local user must not be
    // able to take the socket's name first.
    const auto isPrivate = [uid](const std::string& folder) {
        // lstat does not follow links, so a symlink, even to a private folder, is rejected.
        struct stat info {};
        return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
               (info.st_mode & 077) == 0;
    };
    if (!inputs.xdgRuntimeDir.empty() && inputs.xdgRuntimeDir[0] == '/' &&
        isPrivate(inputs.xdgRuntimeDir)) {
        return inputs.xdgRuntimeDir;
    }
    const std::string cache = UserCacheFolder(inputs);
    if (cache.empty()) {
        return std::string();
    }
    const std::string run = cache + "/run";
    std::error_code error;
    // Errors here are ignored; a missing cache folder shows up as the mkdir failure.
    fs::create_directories(cache, error);
    if (mkdir(run.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::string();
    }
    struct stat info {};
    // A run folder already owned by uid but open to group or others is narrowed to 0700; one owned
    // by anyone else stays as it is and fails isPrivate.
    if (lstat(run.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
        (info.st_mode & 077) != 0) {
        chmod(run.c_str(), 0700);
    }
    return isPrivate(run) ? run : std::string();
}

std::optional<FolderProblem> FirstUnwritableFolder(const WizardState& state) {
    const std::string downloads = DownloadParentFolder(state);
    const std::string backups = BackupBaseFolder(state);
    const std::string journal = UpdateJournalFolder();
    // Checked in the order downloads, backups, journal; only the first problem is returned.
    for (const std::string& folder : {downloads, backups, journal}) {
        if (folder.empty()) {
            // An empty folder is reported the same way whichever of the three it was.
            return FolderProblem{std::string(), "找不到您的個人資料夾（HOME 未設定）。"};
        }
        const std::string native = platform::ToNativePath(folder).path;
        if (const uint32_t error = ProbeFolder(native); error != platform::kErrorSuccess) {
            return FolderProblem{native, platform::FormatMessageText(error)};
        }
    }
    return std::nullopt;
}
