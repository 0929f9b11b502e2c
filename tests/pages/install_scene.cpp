/*
 * Builds the install page's fixture. The member initializers map the card folder to drive E: and
 * point XDG_DATA_HOME at the private application-data folder, and the constructor then fills the
 * WizardState the way the option page would leave it. Backups finds the backup folders by walking
 * that application-data folder. BuildPage builds page 13 from whatever state the test has set by
 * the time it is called.
 */
#include "install_scene.h"

#include <filesystem>

#include "platform/paths.h"
#include "working_pages_support.h"

// cardDrive and appData are declared after the three folders, so each folder already exists when
// these initializers use its path.
InstallScene::InstallScene()
    : cardDrive('E', card.path()), appData("XDG_DATA_HOME", appDataFolder.path()) {
    WizardState& state = t.state;
    state.DriveRoot = "E:";
    state.SelectedDriveText = "E:\\ [卸除式存放裝置]    儲存卡容量: 7.46Gb";
    state.UpdateVersionText = "【豐田】- Altis";
    state.SDCardFolder = "SDCard";
    state.ExtractRoot = WindowsFolder(work.path());
    state.WorkFolder = platform::ToWindowsPath(work.path());
    state.NaviFolder = "\\KT_Way";
    state.NaviSubFolder = "\\KT_Way";
    state.DestDir = {"\\KT_Way\\Maps\\", "\\"};
    state.SrcFileNames = {"MAP.part1.rar", "NAVI.rar"};
    state.MyPoiPathFormat = "%sSave\\QVAPOI17.dat";
    state.RecentPathFormat = "%sSave\\Recent17.dat";
}

std::vector<std::string> InstallScene::Backups() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(appDataFolder.path())) {
        // A folder counts as a backup only when its name starts with '{'. Entries at any depth
        // below the application-data folder are looked at.
        if (entry.is_directory() && entry.path().filename().string().front() == '{') {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

void InstallScene::WriteSmallCard() const {
    WriteFiles(card.path(), {{"KT_Way/Maps/old.hdr", "old"}, {"KT_Way/Save/QVAPOI17.dat", "poi"}});
}

CInstallToCardDlg& InstallScene::BuildPage() {
    t.Build(13);
    return dynamic_cast<CInstallToCardDlg&>(*t.page);
}
