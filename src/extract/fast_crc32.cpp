/*
 * Computes CRC-32 updates with carry-less multiplication on x86 processors that have PCLMULQDQ and
 * SSE4.1, and uses the table routine Crc32Update elsewhere and for short input. FastCrc32Update
 * inverts the incoming CRC into the raw state and lets ClmulState fold the 16-byte-aligned body.
 * It then re-inverts the result and hands the 0 to 15 remaining bytes to Crc32Update, so both
 * paths chain into the same running value.
 */
#include "extract/fast_crc32.h"

#include "extract/crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Folding constants for the reflected polynomial 0xEDB88320 (x^n mod P for
// the distances folded), and the Barrett pair P' and u, as in Intel's paper
// "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ".
constexpr long long kFold512Low = 0x154442bd4;
constexpr long long kFold512High = 0x1c6e41596;
constexpr long long kFold128Low = 0x1751997d0;
constexpr long long kFold128High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kPolynomial = 0x1db710641;
constexpr long long kBarrett = 0x1f7011641;

// Multiplies the low 64 bits of value by the low constant and the high 64 bits by the high
// constant, then XORs both products with the next 16 bytes, carrying the value forward by the
// distance those constants stand for.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i value, __m128i constants,
                                                             __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(value, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(value, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The raw CRC state (not inverted) after `size` bytes; size >= 64, a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t ClmulState(uint32_t state, const unsigned char* p,
                                                             size_t size) {
    const __m128i fold512 = _mm_set_epi64x(kFold512High, kFold512Low);
    const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
    const __m128i fold64 = _mm_set_epi64x(0, kFold64);
    const __m128i barrett = _mm_set_epi64x(kBarrett, kPolynomial);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    // The state enters through the first four bytes only; four independent 16-byte lanes let each
    // loop pass fold 64 bytes.
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    __m128i x4 = Load(p + 48);
    p += 64;
    size -= 64;
    while (size >= 64) {
        x1 = Fold(x1, fold512, Load(p));
        x2 = Fold(x2, fold512, Load(p + 16));
        x3 = Fold(x3, fold512, Load(p + 32));
        x4 = Fold(x4, fold512, Load(p + 48));
        p += 64;
        size -= 64;
    }
    // The four lanes are merged into one, each 128 bits along, in order, then the remaining
    // 16-byte chunks follow; size is a multiple of 16, so nothing is left over.
    x1 = Fold(x1, fold128, x2);
    x1 = Fold(x1, fold128, x3);
    x1 = Fold(x1, fold128, x4);
    while (size >= 16) {
        x1 = Fold(x1, fold128, Load(p));
        p += 16;
        size -= 16;
    }
    // 128 bits to 64.
    __m128i t = _mm_clmulepi64_si128(x1, fold128, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    // 64 bits to 32.
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), fold64, 0x00), t);
    // Barrett reduction to the 32-bit remainder.
    t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
    x1 = _mm_xor_si128(x1, t);
    // After the Barrett step the remainder sits in the second 32-bit lane.
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasClmul() {
    // Asked once, on the first call; the static's initialisation is thread-safe.
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

}  // namespace

uint32_t FastCrc32Update(uint32_t crc, const void* data, size_t size) {
    // ClmulState loads four lanes before folding, so it needs at least 64 bytes.
    if (size < 64 || !HasClmul()) {
        return Crc32Update(crc, data, size);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Rounds down to a multiple of 16; for example size 100 gives body 96 (still at least 64), and
    // the last 4 bytes go through the table.
    const size_t body = size & ~static_cast<size_t>(15);
    const uint32_t state = ClmulState(~crc, bytes, body);
    return Crc32Update(~state, bytes + body, size - body);
}

#else

uint32_t FastCrc32Update(uint32_t crc, const void* data, size_t size) {
    return Crc32Update(crc, data, size);
}

#endif
