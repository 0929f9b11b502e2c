#pragma once

#include <cstdint>
#include <string>

#include "platform/local_time.h"

struct WizardState;

// The extraction log "decompress_log.dat" in ExtractRoot: 34 bytes holding the
// local time of the last completed extraction and the descriptor's map date.
inline constexpr const char* kDecompressLogName = "decompress_log.dat";
inline constexpr size_t kDecompressLogSize = 34;

// The 34 bytes the log holds for a time and a map date.
std::string EncodeDecompressLog(const platform::SystemTime& time, int mapDateMajor,
                                int mapDateMinor);

// LogIsToday of the decompress page: 1 when ExtractRoot's log carries today's
// date (year, month, day), else 0.
int ReadLogDate(const WizardState& state, const platform::SystemTime& today);
int ReadLogDate(const WizardState& state);

// Whether folder (ending with a backslash) + the log exists and is not from today.
bool IsLogStale(const std::string& folder, const platform::SystemTime& today);
bool IsLogStale(const std::string& folder);

// Writes a new log into ExtractRoot when logIsToday is 0. Failures are silent.
void WriteLog(const WizardState& state, int logIsToday, const platform::SystemTime& now);
void WriteLog(const WizardState& state, int logIsToday);
