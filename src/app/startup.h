#pragma once

#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/wizard_state.h"

// ExeFolder and ExeBaseName from the module file name: the folder keeps its
// trailing backslash, the base name loses its ".exe".
// Without any backslash ExeFolder is the whole name and ExeBaseName stays empty.
void SetExeFolder(WizardState& state, const std::string& moduleFileName);

// Sets the layout that decides where this run's files go (app/app_folders.h)
// and checks that those folders can be written. When one cannot, the user is
// told at once which and why, and false comes back: better than failing six
// pages later in the middle of a download.
bool PrepareFolders(WizardState& state, ProgramLayout layout, MessageBoxService& boxes);

// The text of that box.
std::string UnwritableFolderText(const std::string& folder, const std::string& reason);

// Tells the user of the lines of wizard.conf that could not be read (they
// are skipped; the wizard goes on without them). Nothing when all are good.
void ShowConfigProblems(const std::vector<std::string>& problems, MessageBoxService& boxes);

// Global set-up of the HTTP library, where sockets were initialised before.
// On failure the user sees string 104 and false comes back.
bool InitialiseNetwork(MessageBoxService& boxes);
void ShutDownNetwork();

// How long the exit waits for a worker that was asked to stop.
inline constexpr uint32_t kExitWorkerWaitMs = 5000;
