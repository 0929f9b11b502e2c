#include "app/startup.h"

#include <curl/curl.h>

#include "app/strings.h"
#include "platform/paths.h"

void SetExeFolder(WizardState& state, const std::string& moduleFileName) {
    state.ExeFolder = moduleFileName;
    const size_t slash = moduleFileName.find_last_of('\\');
    if (slash == std::string::npos) {
        return;
    }
    const std::string fileName = moduleFileName.substr(slash + 1);
    // Only a real ".exe" is cut off: a Linux program name has no extension,
    // and cutting four characters from it would maim the name.
    const bool hasExe = fileName.size() >= 4 &&
                        platform::EqualsIgnoreCase(fileName.substr(fileName.size() - 4), ".exe");
    state.ExeBaseName = hasExe ? fileName.substr(0, fileName.size() - 4) : fileName;
    state.ExeFolder = moduleFileName.substr(0, slash + 1);
}

bool InitialiseNetwork(MessageBoxService& boxes) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        boxes.Show(LoadString(IDS_SOCKETS_INIT_FAILED), "", BoxIcon::Stop, BoxButtons::Ok);
        return false;
    }
    return true;
}

void ShutDownNetwork() {
    curl_global_cleanup();
}
