#pragma once

#include <string>

namespace platform {

// A new random GUID in registry form: 38 characters, braces, upper case,
// e.g. "{F5942734-76DF-411D-B9B7-1E1C9F2E3410}".
std::string NewGuidText();

}  // namespace platform
