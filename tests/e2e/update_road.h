#pragma once

#include "wizard_driver.h"

namespace e2e {

inline constexpr int kPageWaitMs = 60000;
inline constexpr int kExitWaitMs = 30000;

// Starts the wizard and presses what a driver presses for a whole update,
// from the welcome page to "更新完成", the release notes and Finish; the
// download and extraction pages move on by themselves. Fails the test
// (fatally) on anything else and returns once the wizard has exited with 0.
void DriveWholeUpdate(wizarddrive::WizardDriver& driver);

// Starts the wizard and presses Next on the welcome, licence and notice
// pages, so that the card page comes next.
void DriveToCardPage(wizarddrive::WizardDriver& driver);

}  // namespace e2e
