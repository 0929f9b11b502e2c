/*
 * Builds a random version 4 GUID in registry text: 16 random bytes get their version and variant
 * bits set and are printed in order as upper-case hex groups in braces.
 */
#include "platform/guid.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

namespace platform {

std::string NewGuidText() {
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got <= 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    // If getrandom errors or returns zero before 16 bytes are filled, all 16 are refilled from
    // std::random_device.
    if (filled < bytes.size()) {
        std::random_device device;
        for (uint8_t& byte : bytes) {
            byte = static_cast<uint8_t>(device());
        }
    }
    // Version 4, variant 1, as CoCreateGuid produces.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    // 38 characters plus the terminating NUL.
    char text[39];
    std::snprintf(
        text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
        bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace platform
