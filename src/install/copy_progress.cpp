/*
 * Converts file sizes and byte counts into the progress steps the copy engine reports and into the
 * bar's percentage position.
 */
#include "install/copy_progress.h"

#include <limits>

uint64_t ProgressStepsForSize(uint64_t size) {
    if (size <= kProgressStepBytes) {
        return 1;
    }
    // The shift counts whole MiB and the mask adds one for a started MiB. Example: 3 MiB plus 1
    // byte gives 3 + 1 = 4 steps, while exactly 2 MiB gives 2.
    return (size >> 20) + ((size & (kProgressStepBytes - 1)) != 0 ? 1 : 0);
}

int ProgressPosition(uint64_t bytesDone, uint64_t totalBytes) {
    if (totalBytes == 0) {
        return 0;
    }
    // Example: 50 of 200 bytes gives 5000 / 200 = 25.
    const double position =
        static_cast<double>(bytesDone) * 100.0 / static_cast<double>(totalBytes);
    // Far beyond the bar's range the conversion to int would be undefined.
    if (position >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(position);
}
