#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_folder.h"
#include "support/update_service.h"
#include "wizard_process.h"

namespace e2e {

// Everything a road of the real wizard needs: a demo update in a fresh
// folder, a copy of its card to be changed, the update service on it, and
// launch options that give the wizard the card as drive E: and the service.
class DemoRoad {
  public:
    // `demoArguments` go to quorva-demo-update, `faults` to the service.
    explicit DemoRoad(const std::string& demoArguments = "",
                      const std::vector<std::string>& faults = {});

    const DemoUpdate& demo() const { return demo_; }
    const std::string& card() const { return card_; }
    UpdateServiceProcess& service() { return *service_; }
    // The wizard's options; a test may change them before starting.
    wizarddrive::LaunchOptions& options() { return options_; }

    // The card's files as they were before the road.
    const std::map<std::string, std::string>& cardBefore() const { return cardBefore_; }
    // What the card holds after an update: the new image, the driver's files
    // where they were kept, the card's other files untouched.
    std::map<std::string, std::string> CardAfterUpdate(bool keepPoi, bool keepRecent) const;

    // Beside the program: the downloads and, while the wizard runs, the card image.
    std::string DownloadFolder() const;
    std::string CardImageFolder() const;
    // Folders left in the wizard's local application data (backup folders);
    // see LeftInDataFolder.
    std::vector<std::string> DataEntries() const;
    // Puts the card back as it was before the road, for another road on it.
    void RestoreCard();

  private:
    TestFolder folder_;
    DemoUpdate demo_;
    std::string card_;
    std::map<std::string, std::string> cardBefore_;
    std::unique_ptr<UpdateServiceProcess> service_;
    wizarddrive::LaunchOptions options_;
};

}  // namespace e2e
