/*
 * Finds per-user and shared data folders the Linux way, from XDG variables or else the home
 * folder, and answers them as Windows-form paths.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/paths.h"

namespace platform {
namespace {

std::string HomeFolder() {
    // Only an absolute HOME is used; otherwise the password database entry of the current user is
    // asked.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return std::string();
}

std::string FromEnvironmentOrHome(const char* variable, const char* underHome) {
    // A value that does not start with '/' falls back to the home folder plus the given suffix,
    // e.g. HOME + "/.config".
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + underHome;
}

}  // namespace

std::string KnownFolderPath(KnownFolder folder) {
    std::string native;
    switch (folder) {
        case KnownFolder::LocalAppData:
            native = FromEnvironmentOrHome("XDG_DATA_HOME", "/.local/share");
            break;
        case KnownFolder::RoamingAppData:
            native = FromEnvironmentOrHome("XDG_CONFIG_HOME", "/.config");
            break;
        case KnownFolder::CommonAppData:
            native = "/var/lib";
            break;
    }
    if (native.empty()) {
        return std::string();
    }
    std::string windows = ToWindowsPath(native);
    // Trailing backslashes are trimmed, but a three-character drive root such as "Z:\" keeps its
    // own.
    while (windows.size() > 3 && windows.back() == '\\') {
        windows.pop_back();
    }
    return windows;
}

}  // namespace platform
