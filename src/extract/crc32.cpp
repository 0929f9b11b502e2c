/*
 * Computes the CRC-32 that zip uses, with sixteen lookup tables built at compile time, so the main
 * loop folds sixteen input bytes per step. Only the last 0 to 15 bytes go one at a time.
 * Crc32Update inverts the running value on entry and on exit, which is why callers start from 0
 * and can chain calls over consecutive pieces.
 */
#include "extract/crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;

using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

// tables[0] is the classic byte table; tables[k][b] is the CRC of byte b
// followed by k zero bytes, which lets the loop fold sixteen bytes at a time.
constexpr CrcTables MakeTables() {
    CrcTables tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            // One bit per step, lowest first, as the reflected form needs: a set low bit is
            // shifted out and the polynomial is folded in.
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ kPolynomial : crc >> 1;
        }
        tables[0][byte] = crc;
    }
    for (uint32_t byte = 0; byte < 256; ++byte) {
        for (int slice = 1; slice < kSlices; ++slice) {
            const uint32_t previous = tables[slice - 1][byte];
            // Appending one zero byte: shift the previous entry down a byte and fold its low byte
            // through the base table.
            tables[slice][byte] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr CrcTables kTables = MakeTables();

// Little-endian load without alignment requirements; compilers turn it into
// one move on x86.
inline uint32_t LoadLittle32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    while (size >= 16) {
        // The running value lines up with the first four input bytes, so it is mixed into word0
        // only; the other words enter raw.
        const uint32_t word0 = LoadLittle32(p) ^ crc;
        const uint32_t word1 = LoadLittle32(p + 4);
        const uint32_t word2 = LoadLittle32(p + 8);
        const uint32_t word3 = LoadLittle32(p + 12);
        // The block's first byte has fifteen bytes after it and so uses tables[15]; its last byte
        // uses tables[0].
        crc = kTables[15][word0 & 0xFFu] ^ kTables[14][(word0 >> 8) & 0xFFu] ^
              kTables[13][(word0 >> 16) & 0xFFu] ^ kTables[12][word0 >> 24] ^
              kTables[11][word1 & 0xFFu] ^ kTables[10][(word1 >> 8) & 0xFFu] ^
              kTables[9][(word1 >> 16) & 0xFFu] ^ kTables[8][word1 >> 24] ^
              kTables[7][word2 & 0xFFu] ^ kTables[6][(word2 >> 8) & 0xFFu] ^
              kTables[5][(word2 >> 16) & 0xFFu] ^ kTables[4][word2 >> 24] ^
              kTables[3][word3 & 0xFFu] ^ kTables[2][(word3 >> 8) & 0xFFu] ^
              kTables[1][(word3 >> 16) & 0xFFu] ^ kTables[0][word3 >> 24];
        p += 16;
        size -= 16;
    }
    // For 37 bytes, two blocks take 32 and this loop takes the last 5.
    while (size-- > 0) {
        crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFFu];
    }
    return ~crc;
}
