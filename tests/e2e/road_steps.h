#pragma once

#include <string>
#include <vector>

#include "wizard_driver.h"

// The steps every road of the real wizard shares, and what a road reads back.
namespace e2e {

inline constexpr int kPageWaitMs = 60000;
inline constexpr int kExitWaitMs = 30000;

// Starts the wizard and presses what a driver presses from the welcome page
// to the model list's Next; the download page then runs by itself.
void DriveToTheDownload(wizarddrive::WizardDriver& driver);
// Goes on from there to the options page and presses Next: the install
// starts by itself.
void DriveToTheInstall(wizarddrive::WizardDriver& driver);
// Waits for the wizard to end; it must exit normally.
void ExpectNormalExit(wizarddrive::WizardDriver& driver);
// The texts of every message box shown so far, in order.
std::vector<std::string> BoxesShown(wizarddrive::WizardDriver& driver);

}  // namespace e2e
