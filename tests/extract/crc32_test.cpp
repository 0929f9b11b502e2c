/*
 * Checks the CRC-32 routines four ways: against published check values, by splitting one input at
 * every point, against a plain bit-by-bit reference over many lengths and start offsets, and
 * against zlib's crc32 when the build has zlib. Crc32Update takes a running value that starts at 0
 * and returns a finished CRC. That same value can be passed back in to continue, which is what
 * lets a split or byte-by-byte pass match one pass. All test data comes from seeded generators, so
 * every run checks the same bytes.
 */
#include "extract/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#if defined(QUORVA_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace {

// A fixed seed gives the same bytes on every run; each byte is the low eight bits of one draw.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// Byte i holds i, wrapping past 255 through the char conversion.
std::string Ascending(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i);
    }
    return bytes;
}

struct KnownVector {
    std::string input;
    uint32_t crc;
};

// Published check values of CRC-32 (the zip/RAR variant).
TEST(Crc32Test, MatchesPublishedCheckValues) {
    // The empty input gives 0, so a running value of 0 must also be what Crc32Update starts from.
    const std::vector<KnownVector> vectors = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
        {Ascending(32), 0x91267E8Au},
    };
    for (const KnownVector& vector : vectors) {
        EXPECT_EQ(Crc32(vector.input), vector.crc)
            << "input of " << vector.input.size() << " bytes";
    }
}

// The running value carries over between pieces: any cut gives the CRC of the whole.
TEST(Crc32Test, StreamingOverAnyCutEqualsOnePass) {
    const std::string data = RandomBytes(100, 7);
    const uint32_t whole = Crc32(data);
    for (size_t cut = 0; cut <= data.size(); ++cut) {
        // Cut 0 and cut data.size() also check a piece of length zero on each side.
        uint32_t crc = Crc32Update(0, data.data(), cut);
        crc = Crc32Update(crc, data.data() + cut, data.size() - cut);
        EXPECT_EQ(crc, whole) << "cut at " << cut;
    }
    uint32_t byByte = 0;
    for (const char byte : data) {
        byByte = Crc32Update(byByte, &byte, 1);
    }
    EXPECT_EQ(byByte, whole);
}

// Every length around the sixteen-byte steps and every start alignment: the
// bulk loop and the byte tail must agree with the plain bitwise definition.
TEST(Crc32Test, AgreesWithBitwiseDefinitionForAllLengthsAndAlignments) {
    // Start at all ones, shift right one bit at a time with the reflected polynomial 0xEDB88320,
    // and complement at the end.
    const auto bitwise = [](const std::string& bytes, size_t start, size_t length) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = start; i < start + length; ++i) {
            crc ^= static_cast<unsigned char>(bytes[i]);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            }
        }
        return ~crc;
    };
    const std::string data = RandomBytes(128, 11);
    // Starts 0 to 15 cover every offset within a sixteen-byte step. Lengths up to 80 cover five
    // full steps plus every tail, and the 128-byte buffer still holds start 15 plus length 80.
    for (size_t start = 0; start < 16; ++start) {
        for (size_t length = 0; length <= 80; ++length) {
            EXPECT_EQ(Crc32Update(0, data.data() + start, length), bitwise(data, start, length))
                << "start " << start << ", length " << length;
        }
    }
}

#if defined(QUORVA_HAVE_ZLIB)
TEST(Crc32Test, AgreesWithZlib) {
    // Sizes just under, at and over one sixteen-byte step, plus larger buffers up to 1 MiB; each
    // one gets its own seed.
    const std::vector<size_t> sizes = {1, 15, 16, 17, 255, 4096, 65537, 1 << 20};
    unsigned seed = 1;
    for (const size_t size : sizes) {
        const std::string data = RandomBytes(size, seed++);
        const uLong expected =
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        EXPECT_EQ(Crc32(data), static_cast<uint32_t>(expected)) << size << " bytes";
        // zlib continued from our running value, and the other way round.
        const size_t half = size / 2;
        const uint32_t ours = Crc32Update(0, data.data(), half);
        // zlib accepts our finished half-way value as its starting crc, so both use the same pre-
        // and post-complement.
        const uLong mixed = crc32(ours, reinterpret_cast<const Bytef*>(data.data() + half),
                                  static_cast<uInt>(size - half));
        EXPECT_EQ(static_cast<uint32_t>(mixed), static_cast<uint32_t>(expected));
    }
}
#endif

}  // namespace
