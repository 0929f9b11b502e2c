#pragma once

#include <string_view>

#include "app/wizard_state.h"

// The update descriptor: "MUP:<key>=<value>" lines that describe a package
// (type, archive files, destinations, platform, products, versions, user-data
// paths and a few switches). Values land in the wizard state.

// Empties SrcFileNames and DestDir, then applies every CR LF ended line of
// ScriptText. A final line without CR LF is not read. Bad input is ignored.
void ParseDescriptor(WizardState& state);

// Applies one line: the first key of the fixed key order that occurs
// anywhere in the line decides; a line without a key changes nothing.
void ParseDescriptorLine(std::string_view line, WizardState& state);

// A descriptor number: an optional sign and the leading decimal digits, no
// blanks skipped. A value beyond 32 bits is clamped to INT_MIN / INT_MAX.
// `digitsEnd` receives the index after the last digit, or 0 when there is
// no digit at all. No digit gives 0.
int ReadDescriptorNumber(std::string_view value, size_t* digitsEnd = nullptr);
