#include "app/startup.h"

#include <curl/curl.h>

#include <filesystem>
#include <system_error>

#include "app/app_folders.h"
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

bool PrepareFolders(WizardState& state, ProgramLayout layout, MessageBoxService& boxes) {
    state.Layout = layout;
    // The download and extraction steps make only their own folder below the
    // downloads' parent, as beside the program; in a new account the user's
    // cache folder does not exist yet. A failure is named by the check below.
    if (layout == ProgramLayout::Installed) {
        const std::string parent = DownloadParentFolder(state);
        if (!parent.empty()) {
            std::error_code ignored;
            std::filesystem::create_directories(platform::ToNativePath(parent).path, ignored);
        }
    }
    const std::optional<FolderProblem> problem = FirstUnwritableFolder(state);
    if (!problem) {
        return true;
    }
    boxes.Show(UnwritableFolderText(problem->folder, problem->reason), kProductTitle, BoxIcon::Stop,
               BoxButtons::Ok);
    return false;
}

std::string UnwritableFolderText(const std::string& folder, const std::string& reason) {
    std::string text = "更新精靈無法寫入存放下載檔案與個人資料備份的資料夾";
    text += folder.empty() ? "。\n" : "：\n" + folder + "\n";
    text += "原因：" + reason + "\n";
    text += "請確認這個資料夾可以寫入（或請系統管理員協助）後，再重新執行更新精靈。";
    return text;
}

void ShowConfigProblems(const std::vector<std::string>& problems, MessageBoxService& boxes) {
    if (problems.empty()) {
        return;
    }
    std::string text;
    for (const std::string& problem : problems) {
        text += problem + "\n";
    }
    text += "更新精靈略過這些行，照其餘的設定繼續執行。";
    boxes.Show(text, kProductTitle, BoxIcon::Exclamation, BoxButtons::Ok);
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
