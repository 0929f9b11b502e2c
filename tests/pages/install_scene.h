#pragma once

#include <string>
#include <vector>

#include "page_harness.h"
#include "pages/CInstallToCardDlg.h"
#include "support/scoped_drive.h"
#include "support/scoped_environment.h"
#include "support/test_folder.h"

// The install page's scene: a card folder as drive E:, a work folder that
// holds the extracted card image below SDCard, a private application-data
// folder for the backup, and the state the option page leaves.
struct InstallScene {
    InstallScene();

    // The Linux folder of the card image.
    std::string Image() const { return work.path() + "/SDCard"; }
    // The backup folders ({GUID}) below the application-data folder.
    std::vector<std::string> Backups() const;
    // A card with old maps and the user's favourite places.
    void WriteSmallCard() const;
    // Builds the install page from the state as the test has set it.
    CInstallToCardDlg& BuildPage();

    TestFolder card;
    TestFolder work;
    TestFolder appDataFolder;
    ScopedDrive cardDrive;
    ScopedEnvironment appData;
    PageUnderTest t;
};
