// The carry-less-multiplication CRC-32 gives exactly the table method's value.
#include "extract/fast_crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "extract/crc32.h"
#include "extract_test_support.h"

namespace {

TEST(FastCrc32, MatchesTheTableMethodForEverySizeAndAlignment) {
    const std::string bytes = extracttest::RandomBytes(70000, 7);
    // The sizes straddle 16, 64 and 128 to reach the edges between code paths, the offsets shift
    // the start off alignment, and the three start values check that the running CRC passed in is
    // carried on.
    for (size_t size : {0, 1, 15, 16, 63, 64, 65, 80, 127, 128, 129, 200, 4096, 65537}) {
        for (size_t offset : {0, 1, 5, 8, 15}) {
            for (uint32_t start : {0u, 0xFFFFFFFFu, 0x1234ABCDu}) {
                EXPECT_EQ(FastCrc32Update(start, bytes.data() + offset, size),
                          Crc32Update(start, bytes.data() + offset, size))
                    << "size " << size << " offset " << offset << " start " << start;
            }
        }
    }
}

TEST(FastCrc32, ContinuesAcrossPiecesLikeOneCall) {
    const std::string bytes = extracttest::RandomBytes(10000, 11);
    uint32_t pieces = 0;
    // 777-byte pieces are not a multiple of 16, so most calls start mid-stream. The last piece is
    // 10000 - 12*777 = 676 bytes.
    for (size_t at = 0; at < bytes.size(); at += 777) {
        pieces =
            FastCrc32Update(pieces, bytes.data() + at, std::min<size_t>(777, bytes.size() - at));
    }
    EXPECT_EQ(pieces, Crc32(bytes));
}

TEST(FastCrc32, GivesTheStandardCheckValues) {
    // Start 0 on "123456789" must give the standard CRC-32 check value. So the update applies the
    // usual pre- and post-inversion itself.
    EXPECT_EQ(FastCrc32Update(0, "123456789", 9), 0xCBF43926u);
    // 64 bytes and more take the multiplication path.
    const std::string zeros(4096, '\0');
    EXPECT_EQ(FastCrc32Update(0, zeros.data(), zeros.size()), 0xC71C0011u);
}

}  // namespace
