/*
 * Turns the URIs of an update list into local file names and checks them before anything is
 * fetched. A file's name is the URI's text after its last '/', and its body is received under that
 * name plus ".partial". A list is refused when any name matches an earlier one, or an earlier
 * one's part name, in lower-case ASCII.
 */
#include "download/download_paths.h"

#include <cstring>
#include <set>

#include "app/app_folders.h"
#include "download/ascii_case.h"

std::string DownloadFolderOf(const std::string& exeFolder) {
    return DownloadFolderIn(exeFolder);
}

std::string FileNameOfUri(const std::string& uri) {
    const size_t slash = uri.rfind('/');
    return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

std::string PartialFileNameOf(const std::string& name) {
    return name + ".partial";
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

std::optional<std::string> RepeatedLocalName(const std::vector<std::string>& uris) {
    std::set<std::string> taken;
    for (const std::string& uri : uris) {
        const std::string name = FileNameOfUri(uri);
        const std::string folded = LowerAscii(name);
        const std::string foldedPart = LowerAscii(PartialFileNameOf(name));
        // For URIs ending in "a.rar" and then "A.RAR", the first stores "a.rar" and
        // "a.rar.partial", and the second folds to "a.rar" and is returned. A name "x.partial"
        // after "x" is caught by the second set entry.
        if (taken.count(folded) > 0 || taken.count(foldedPart) > 0) {
            return name;
        }
        taken.insert(folded);
        taken.insert(foldedPart);
    }
    return std::nullopt;
}
