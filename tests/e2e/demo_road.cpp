/*
 * Builds a road's fixture and answers questions about it. The constructor makes the demo update,
 * copies its card into the test folder, snapshots that copy, starts the service on the demo
 * catalog and fills the launch options, in that order because each step reads what the one before
 * made. The other methods derive the card an update should leave and the wizard's folders from
 * that state.
 */
#include "demo_road.h"

#include <filesystem>

#include "demo_layout.h"

namespace e2e {

DemoRoad::DemoRoad(const std::string& demoArguments, const std::vector<std::string>& faults) {
    demo_ = MakeDemoUpdate(folder_.path() + "/demo", demoArguments);
    card_ = folder_.path() + "/card";
    CopyTree(demo_.card, card_);
    cardBefore_ = FilesOf(card_);
    // The service must exist before the last line, which gives the wizard its base URL.
    service_ = std::make_unique<UpdateServiceProcess>(demo_.catalog, faults);
    options_.wizard = QUORVA_WIZARD_PATH;
    options_.workFolder = folder_.path() + "/work";
    options_.drives['E'] = card_;
    options_.serviceBase = service_->baseUrl();
}

std::map<std::string, std::string> DemoRoad::CardAfterUpdate(bool keepPoi, bool keepRecent) const {
    std::map<std::string, std::string> expected = FilesOf(demo_.image);
    const std::string navi = std::string(demo::kNaviFolder) + "/";
    for (const char* file : demo::kUserFiles) {
        const std::string name = file;
        // Only the POI and recent files follow the flags; any other user file is always carried
        // over, with its bytes taken from cardBefore_, whose at() throws if the card lacked that
        // file.
        const bool kept = name == demo::kUserPoiFile      ? keepPoi
                          : name == demo::kUserRecentFile ? keepRecent
                                                          : true;
        if (kept) {
            expected[navi + name] = cardBefore_.at(navi + name);
        }
    }
    expected[demo::kOtherCardFile] = cardBefore_.at(demo::kOtherCardFile);
    return expected;
}

std::string DemoRoad::DownloadFolder() const {
    return wizarddrive::FoldersOf(options_.workFolder).program + "/更新精靈";
}

std::string DemoRoad::CardImageFolder() const {
    return DownloadFolder() + "/SDCard";
}

void DemoRoad::RestoreCard() {
    // Removing first drops files the road added; cardBefore_ is not retaken, so it still describes
    // the restored card.
    std::filesystem::remove_all(card_);
    CopyTree(demo_.card, card_);
}

std::vector<std::string> DemoRoad::DataEntries() const {
    return LeftInDataFolder(wizarddrive::FoldersOf(options_.workFolder).data);
}

}  // namespace e2e
