/*
 * Arithmetic and text for the transfer page: each file's share of the progress bar, the bar
 * position inside that share, the rate, the status line built from three format texts, the
 * keep-or-fetch size test and a once-per-second repaint pacer.
 */
#include "download/transfer_arithmetic.h"

#include <algorithm>
#include <cstdio>

#include "download/download_texts.h"

// Clamping to at least 1 keeps zero files from dividing by zero. Three files give 33 each, so the
// bar reaches only 99 after the last one.
int ProgressShare(size_t fileCount) {
    // More than 100 files give a share of 0, as the integer division does.
    return 100 / static_cast<int>(std::clamp<size_t>(fileCount, 1, 101));
}

// Example: index 1, share 33, 500 of 1000 bytes gives 0.5 * 33 + 33 = 49.5, truncated to 49. Bytes
// beyond the body size are capped at the file's full share.
int TransferPercent(uint64_t received, std::optional<uint64_t> bodySize, int index, int share) {
    const double before = static_cast<double>(index) * share;
    if (!bodySize || *bodySize == 0) {
        return static_cast<int>(before);
    }
    const double part =
        std::min(1.0, static_cast<double>(received) / static_cast<double>(*bodySize));
    return static_cast<int>(part * share + before);
}

float TransferRate(uint64_t received, uint64_t elapsedMs) {
    // Both values are truncated before dividing. For example, 1500 bytes over 2500 ms is 1 KB over
    // 2 s, giving 0.5.
    const uint64_t kilobytes = received / 1024;
    const uint64_t seconds = elapsedMs / 1000;
    if (seconds > 0) {
        return static_cast<float>(kilobytes) / static_cast<float>(seconds);
    }
    if (elapsedMs == 0) {
        return 0.0f;
    }
    // Inside the first second, 3072 bytes after 500 ms give 3 * 1000 / 500 = 6.
    return static_cast<float>(kilobytes) * 1000.0f / static_cast<float>(elapsedMs);
}

std::string DownloadingStatusText(float rateKbPerSec, int percent) {
    // snprintf cuts a text that outgrows its buffer instead of writing past it.
    char rate[64];
    std::snprintf(rate, sizeof rate, kDownloadRateFormat, static_cast<double>(rateKbPerSec));
    char progress[32];
    std::snprintf(progress, sizeof progress, kDownloadPercentFormat, percent);
    char text[256];
    std::snprintf(text, sizeof text, kDownloadingStatusFormat, rate, progress);
    return text;
}

bool KeepsPresentCopy(std::optional<uint64_t> localSize, std::optional<uint64_t> bodySize) {
    return localSize && bodySize && *localSize == *bodySize;
}

// lastSeconds_ starts at 0, so the first true comes at 1000 ms. Further calls within the same
// whole second return false.
bool RepaintPacer::Due(uint64_t elapsedMs) {
    const uint64_t seconds = elapsedMs / 1000;
    if (seconds == lastSeconds_) {
        return false;
    }
    lastSeconds_ = seconds;
    return true;
}
