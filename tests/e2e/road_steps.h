#pragma once

#include <string>
#include <vector>

#include "wizard_driver.h"

// The steps every road of the real wizard shares, and what a road reads back.
namespace e2e {

inline constexpr int kPageWaitMs = 60000;
inline constexpr int kExitWaitMs = 30000;

// Starts the wizard and presses Next on the welcome, licence and notice
// pages, so that the card page comes next. With `pictures`, every page and
// box from then on is pictured there.
void DriveToCardPage(wizarddrive::WizardDriver& driver, const std::string& pictures = "");
// Goes on through the card page and the model list's Next; the download page
// then runs by itself.
void DriveToTheDownload(wizarddrive::WizardDriver& driver, const std::string& pictures = "");
// Goes on from there to the options page and presses Next: the install
// starts by itself.
void DriveToTheInstall(wizarddrive::WizardDriver& driver, const std::string& pictures = "");
// The whole update, from the welcome page to "更新完成", the release notes and
// Finish; fails the test (fatally) on anything else and returns once the
// wizard has exited with 0. With `pictures`, the install page is pictured once
// more after its box; `history` gets the road up to the release notes.
void DriveWholeUpdate(wizarddrive::WizardDriver& driver, const std::string& pictures = "",
                      std::vector<wizarddrive::Shown>* history = nullptr);
// Waits for the wizard to end; it must exit normally.
void ExpectNormalExit(wizarddrive::WizardDriver& driver);
// The texts of every message box shown so far, in order.
std::vector<std::string> BoxesShown(wizarddrive::WizardDriver& driver);

}  // namespace e2e
