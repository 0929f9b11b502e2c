#include "app/startup.h"

#include <curl/curl.h>

#include "app/strings.h"

void SetExeFolder(WizardState& state, const std::string& moduleFileName) {
    state.ExeFolder = moduleFileName;
    const size_t slash = moduleFileName.find_last_of('\\');
    if (slash == std::string::npos) {
        return;
    }
    const std::string fileName = moduleFileName.substr(slash + 1);
    state.ExeBaseName = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
    state.ExeFolder = moduleFileName.substr(0, slash + 1);
}

bool InitialiseNetwork(MessageBoxService& boxes) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        boxes.Show(LoadString(IDS_SOCKETS_INIT_FAILED), "", BoxIcon::Stop, BoxButtons::Ok);
        return false;
    }
    return true;
}

void ShutDownNetwork() { curl_global_cleanup(); }
