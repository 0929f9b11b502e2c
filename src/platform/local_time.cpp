/*
 * Supplies the Windows time calls from the POSIX clocks: wall-clock local time split into a
 * SystemTime, and a millisecond tick from the monotonic clock.
 */
#include "platform/local_time.h"

#include <chrono>
#include <ctime>

namespace platform {

SystemTime GetLocalTime() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts {};
    localtime_r(&now.tv_sec, &parts);
    SystemTime result;
    // struct tm counts years from 1900 and months from 0, hence the offsets; milliseconds come
    // from the nanoseconds of the same clock reading.
    result.wYear = static_cast<uint16_t>(parts.tm_year + 1900);
    result.wMonth = static_cast<uint16_t>(parts.tm_mon + 1);
    result.wDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    result.wDay = static_cast<uint16_t>(parts.tm_mday);
    result.wHour = static_cast<uint16_t>(parts.tm_hour);
    result.wMinute = static_cast<uint16_t>(parts.tm_min);
    result.wSecond = static_cast<uint16_t>(parts.tm_sec);
    result.wMilliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return result;
}

uint32_t GetTickCount() {
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace platform
