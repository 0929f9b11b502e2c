/*
 * Derives an install's source, card root and data root from the wizard state and composes the
 * two-line script the copy engine runs.
 */
#include "install/install_paths.h"

#include "install/text_fill.h"

std::string InstallSource(const WizardState& state) {
    return state.ExtractRoot + state.SDCardFolder;
}

std::string InstallRoot(const WizardState& state) {
    // With two DestDir entries the second is appended to InstallTarget, with one the first; any
    // other count falls back to the card's root.
    if (state.DestDir.size() == 2) {
        return state.InstallTarget + state.DestDir[1];
    }
    if (state.DestDir.size() == 1) {
        return state.InstallTarget + state.DestDir[0];
    }
    return state.InstallTarget + "\\";
}

std::string DataRoot(const WizardState& state, const std::string& installRoot) {
    if (state.NaviSubFolder.empty()) {
        return installRoot;
    }
    std::string root = installRoot;
    // All trailing backslashes go first, so an InstallRoot of "E:\" joins NaviSubFolder as "E:" +
    // NaviSubFolder + "\".
    while (!root.empty() && root.back() == '\\') {
        root.pop_back();
    }
    return root + state.NaviSubFolder + "\\";
}

std::string ComposeInstallScript(const std::string& installRoot, const std::string& source) {
    // The lines are separated by CR LF, the separator the script view's text uses.
    return FillTexts("[DeleteAllFiles] %s\\\r\n%s\\ --[Copy]--> %s",
                     {installRoot, source, installRoot});
}
