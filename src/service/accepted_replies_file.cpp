#include "platform/known_folders.h"
#include "platform/paths.h"
#include "service/accepted_replies.h"

// The one place that decides where the record of accepted replies lies.
std::string AcceptedRepliesFile() {
    const std::string dataFolder = platform::KnownFolderPath(platform::KnownFolder::LocalAppData);
    if (dataFolder.empty()) {
        return std::string();
    }
    return platform::ToNativePath(dataFolder).path + "/quorva/accepted-replies";
}
