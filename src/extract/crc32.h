#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// CRC-32 as zip and RAR use it (reflected polynomial 0xEDB88320, initial and
// final value inverted). Streaming: feed the running value back in, starting
// from 0, and the result after the last piece is the CRC of all the pieces.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

inline uint32_t Crc32(const void* data, size_t size) {
    return Crc32Update(0, data, size);
}

inline uint32_t Crc32(std::string_view bytes) {
    return Crc32Update(0, bytes.data(), bytes.size());
}
