#pragma once

#include <chrono>
#include <string_view>

// The name of the variable through which tests slow down every file copied
// onto the card (see FileCopyPipeline).
inline constexpr const char* kCopyBrakeVariable = "QUORVA_COPY_BRAKE_MS";

// The brake a value of that variable asks for: a whole number of
// milliseconds up to a minute. Anything else (empty, a sign, a unit, more
// than a minute) is no brake at all, so a stray value never slows a real copy
// for long.
std::chrono::milliseconds CopyBrakeFromText(std::string_view text);

// The brake this process's environment asks for.
std::chrono::milliseconds CopyBrakeFromEnvironment();
