#pragma once

#include <string>
#include <vector>

#include "demo_layout.h"

namespace demo {

// Writes the planned files below `root` (creating folders as needed). Data
// files get bytes from a generator seeded by their seed text, so the same plan
// always gives the same bytes. False with `error` set on the first failure.
bool WritePlannedFiles(const std::string& root, const std::vector<PlannedFile>& files,
                       std::string& error);

}  // namespace demo
