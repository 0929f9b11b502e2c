#pragma once

#include <string>

namespace platform {

enum class KnownFolder {
    LocalAppData,    // $XDG_DATA_HOME or ~/.local/share
    RoamingAppData,  // $XDG_CONFIG_HOME or ~/.config
    CommonAppData,   // /var/lib
};

// The folder in Windows form without a trailing backslash, like
// SHGetSpecialFolderPath. Empty when no home folder is known.
std::string KnownFolderPath(KnownFolder folder);

}  // namespace platform
