#pragma once

#include <cstdint>

// The copy engine reports progress in steps of this many bytes of file size.
inline constexpr uint64_t kProgressStepBytes = 1 << 20;

// Steps one copied file is worth: one for files up to 1 MiB (empty files
// included), otherwise one per started MiB of the full 64-bit size.
uint64_t ProgressStepsForSize(uint64_t size);

// The progress bar's position: bytesDone × 100 / totalBytes, truncated; 0
// when nothing is to be copied. Files that grew after they were measured may
// give more than 100; the bar shows full then.
int ProgressPosition(uint64_t bytesDone, uint64_t totalBytes);
