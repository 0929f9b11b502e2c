/*
 * Turns the brake variable's text into a copy delay. Anything malformed or out of range falls back
 * to zero milliseconds.
 */
#include "install/copy_brake.h"

#include <charconv>
#include <cstdlib>

namespace {
constexpr long kLongestBrakeMs = 60000;
}  // namespace

std::chrono::milliseconds CopyBrakeFromText(std::string_view text) {
    long milliseconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, milliseconds);
    // from_chars accepts a leading minus, so the sign check catches negatives. stop != end rejects
    // trailing text such as "5ms".
    if (text.empty() || error != std::errc() || stop != end || milliseconds < 0 ||
        milliseconds > kLongestBrakeMs) {
        return std::chrono::milliseconds(0);
    }
    return std::chrono::milliseconds(milliseconds);
}

std::chrono::milliseconds CopyBrakeFromEnvironment() {
    const char* value = std::getenv(kCopyBrakeVariable);
    return value != nullptr ? CopyBrakeFromText(value) : std::chrono::milliseconds(0);
}
