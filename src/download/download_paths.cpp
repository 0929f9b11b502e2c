#include "download/download_paths.h"

#include <cstring>

std::string DownloadFolderOf(const std::string& exeFolder) {
    return exeFolder + "更新精靈\\";
}

std::string FileNameOfUri(const std::string& uri) {
    const size_t slash = uri.rfind('/');
    return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

bool IsUsableLocalFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
            return false;
        }
    }
    return true;
}
