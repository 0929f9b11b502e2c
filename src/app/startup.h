#pragma once

#include <string>

#include "app/message_box.h"
#include "app/wizard_state.h"

// ExeFolder and ExeBaseName from the module file name: the folder keeps its
// trailing backslash, the base name loses its ".exe".
// Without any backslash ExeFolder is the whole name and ExeBaseName stays empty.
void SetExeFolder(WizardState& state, const std::string& moduleFileName);

// Global set-up of the HTTP library, where sockets were initialised before.
// On failure the user sees string 104 and false comes back.
bool InitialiseNetwork(MessageBoxService& boxes);
void ShutDownNetwork();

// How long the exit waits for a worker that was asked to stop.
inline constexpr uint32_t kExitWorkerWaitMs = 5000;
