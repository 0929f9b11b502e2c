/*
 * Reads and writes the extraction log, a fixed 34-byte record: sixteen bytes of little-endian time
 * fields, the eight-byte marker, the major map date, a slash and a zero byte, then the minor map
 * date. ReadLogDate and IsLogStale ask whether the log is from today and compare only year, month
 * and day. WriteLog replaces the file unless the log is already today's.
 */
#include "extract/decompress_log.h"

#include <cstring>

#include "app/wizard_state.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

constexpr char kMarker[] = "MapDate:";

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void PutU16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// Going through uint32_t keeps a negative value's two's-complement bytes, so -1 writes four 0xFF
// bytes.
void PutI32(std::string& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((bits >> shift) & 0xFF);
    }
}

uint16_t GetU16(const unsigned char* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Keeps a file that cannot be opened apart from one that opened with no bytes, because IsLogStale
// answers those two cases differently.
enum class LogRead { Unopenable, Empty, Read };

// Reads the date part of a log; a file shorter than 16 bytes leaves the
// missing bytes at zero. The "MapDate:" part is read and not used.
LogRead ReadLogTime(const std::string& path, platform::SystemTime& time) {
    platform::File file;
    if (file.Open(path, platform::File::Mode::Read) != platform::kErrorSuccess) {
        return LogRead::Unopenable;
    }
    unsigned char record[16] = {};
    size_t got = 0;
    file.Read(record, sizeof record, got);
    if (got == 0) {
        return LogRead::Empty;
    }
    char marker[8] = {};
    size_t markerGot = 0;
    file.Read(marker, sizeof marker, markerGot);
    if (markerGot == 8 && std::memcmp(marker, kMarker, 8) == 0) {
        unsigned char rest[10];
        size_t restGot = 0;
        file.Read(rest, sizeof rest, restGot);
    }
    // A cut record is never taken for today's: a log that was not written
    // whole says nothing reliable about when the extraction happened.
    if (got < sizeof record) {
        time = platform::SystemTime{};
        return LogRead::Read;
    }
    time.wYear = GetU16(record + 0);
    time.wMonth = GetU16(record + 2);
    time.wDayOfWeek = GetU16(record + 4);
    time.wDay = GetU16(record + 6);
    time.wHour = GetU16(record + 8);
    time.wMinute = GetU16(record + 10);
    time.wSecond = GetU16(record + 12);
    time.wMilliseconds = GetU16(record + 14);
    return LogRead::Read;
}

bool SameDay(const platform::SystemTime& a, const platform::SystemTime& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

}  // namespace

std::string EncodeDecompressLog(const platform::SystemTime& time, int mapDateMajor,
                                int mapDateMinor) {
    std::string out;
    // 16 time bytes + 8 marker + 4 + slash and zero + 4 = 34, so the reserve holds the whole
    // record.
    out.reserve(kDecompressLogSize);
    for (uint16_t field : {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay, time.wHour,
                           time.wMinute, time.wSecond, time.wMilliseconds}) {
        PutU16(out, field);
    }
    out.append(kMarker, 8);
    PutI32(out, mapDateMajor);
    out += '/';
    out += '\0';
    PutI32(out, mapDateMinor);
    return out;
}

int ReadLogDate(const WizardState& state, const platform::SystemTime& today) {
    platform::SystemTime logged;
    // A file that cannot be opened or is empty counts as not today; a cut record reads as a zeroed
    // time and so also gives 0.
    if (ReadLogTime(state.ExtractRoot + kDecompressLogName, logged) != LogRead::Read) {
        return 0;
    }
    return SameDay(logged, today) ? 1 : 0;
}

int ReadLogDate(const WizardState& state) {
    return ReadLogDate(state, platform::GetLocalTime());
}

bool IsLogStale(const std::string& folder, const platform::SystemTime& today) {
    platform::SystemTime logged;
    // A log that cannot be opened is never stale and an empty one always is; a cut record's zeroed
    // time never matches today, so it counts as stale.
    switch (ReadLogTime(folder + kDecompressLogName, logged)) {
        case LogRead::Unopenable:
            return false;
        case LogRead::Empty:
            return true;
        case LogRead::Read:
            break;
    }
    return !SameDay(logged, today);
}

bool IsLogStale(const std::string& folder) {
    return IsLogStale(folder, platform::GetLocalTime());
}

void WriteLog(const WizardState& state, int logIsToday, const platform::SystemTime& now) {
    // A log already dated today is left untouched; without a root, the bare name would resolve in
    // the current folder.
    if (logIsToday != 0 || state.ExtractRoot.empty()) {
        return;
    }
    platform::File file;
    // CreateAlways replaces any older log, so the new record is not added after an old one.
    if (file.Open(state.ExtractRoot + kDecompressLogName, platform::File::Mode::CreateAlways) !=
        platform::kErrorSuccess) {
        return;
    }
    const std::string bytes = EncodeDecompressLog(now, state.MapDateMajor, state.MapDateMinor);
    file.Write(bytes.data(), bytes.size());
}

void WriteLog(const WizardState& state, int logIsToday) {
    WriteLog(state, logIsToday, platform::GetLocalTime());
}
