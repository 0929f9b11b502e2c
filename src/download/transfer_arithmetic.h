#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The numbers the transfer engine shows. Sizes are 64-bit throughout so that
// files of 4 GiB and more are compared and reported correctly.

// The progress bar's share of each file: 100 / fileCount, with at least one file.
int ProgressShare(size_t fileCount);

// The bar position after `received` bytes of file `index`: the file's part of
// its share plus the shares of the files before it. Without a known body size
// (a chunked body) the position only moves from file to file.
int TransferPercent(uint64_t received, std::optional<uint64_t> bodySize, int index, int share);

// Kilobytes per second: whole kilobytes over whole elapsed seconds. Within
// the first second, where that division has no finite result, the
// milliseconds elapsed so far are used instead.
float TransferRate(uint64_t received, uint64_t elapsedMs);

// "更新檔案下載中…" with the rate and the percentage, as the page shows it.
std::string DownloadingStatusText(float rateKbPerSec, int percent);

// A local copy is kept instead of fetched when its size equals the body's.
// An unknown size on either side never matches.
bool KeepsPresentCopy(std::optional<uint64_t> localSize, std::optional<uint64_t> bodySize);

// Paces the page's repaint notice: at most once per whole elapsed second of a
// file, and never within its first second.
class RepaintPacer {
  public:
    // True when a repaint notice is due at `elapsedMs` into the file.
    bool Due(uint64_t elapsedMs);

  private:
    uint64_t lastSeconds_ = 0;
};
