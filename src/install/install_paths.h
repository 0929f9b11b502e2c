#pragma once

#include <string>

#include "app/wizard_state.h"

// The folders an install works with, all in Windows form.

// The card image: ExtractRoot + SDCardFolder.
std::string InstallSource(const WizardState& state);

// InstallTarget followed by the second DestDir entry when there are exactly
// two, the first when there is exactly one, "\" otherwise: the card's root
// for the DestDir the card identification gives.
std::string InstallRoot(const WizardState& state);

// The navigation data root on the card, the value that fills the "%s" of the
// user-data path formats: InstallRoot when NaviSubFolder is empty, otherwise
// InstallRoot without its trailing backslashes + NaviSubFolder + "\".
std::string DataRoot(const WizardState& state, const std::string& installRoot);

// The two-line script: delete the old data below InstallRoot, then copy the
// card image onto it. The first line names InstallRoot with a doubled final
// backslash, which names the same folder.
std::string ComposeInstallScript(const std::string& installRoot, const std::string& source);
