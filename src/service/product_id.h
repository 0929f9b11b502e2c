#pragma once

#include <string>

#include "app/wizard_state.h"

// The unit's product identifier: the first line, trimmed, of "ProductID.txt"
// in the navigation folder on the card (DriveRoot + NaviFolder), at most 48
// characters. Empty when the file is missing or empty.
std::string ReadProductId(const WizardState& state);

inline constexpr size_t kMaxProductIdLength = 48;
