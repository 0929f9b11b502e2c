#pragma once

#include "app/message_box.h"
#include "app/wizard_state.h"

// How long closing a page waits for a cancelled worker to finish.
inline constexpr uint32_t kCloseWorkerWaitMs = 5000;

// The close-box rule every page shares: with a worker running, ask string
// 326 and on Yes cancel it and wait for it at most five seconds; without a
// worker, ask string 315 while ConfirmExit is set. True when the page may close.
bool ConfirmPageClose(WizardState& state, MessageBoxService& boxes);
