// SHA-1 block function on the x86 SHA extensions. Only the functions here are
// compiled for those instructions (target attributes), so the rest of the
// program runs on any x86-64 processor; the dispatcher calls this code only
// after cpuid has confirmed the instructions exist.
#include "download/sha1.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

#define QUORVA_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace {

// Registers of one block: the working state a..d, the state before the
// previous four rounds (whose `a` becomes the next `e`), the e-plus-message
// vector of the current four rounds, and the last four message vectors.
struct BlockRegisters {
    __m128i abcd;
    __m128i previousAbcd;
    __m128i e;
    __m128i message[4];
};

// Four rounds 4k..4k+3. Message vector k is loaded (k < 4) or derived from
// the four before it; the ring of four holds exactly the ones still needed.
template <int K>
QUORVA_SHA_TARGET __attribute__((always_inline)) inline void FourRounds(BlockRegisters& r,
                                                                        const uint8_t* block) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i& current = r.message[K % 4];
    if constexpr (K < 4) {
        current = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * K)), byteSwap);
    } else {
        // W[t] = rol1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]) four words at a time.
        const __m128i mixed = _mm_xor_si128(_mm_sha1msg1_epu32(current, r.message[(K + 1) % 4]),
                                            r.message[(K + 2) % 4]);
        current = _mm_sha1msg2_epu32(mixed, r.message[(K + 3) % 4]);
    }
    if constexpr (K == 0) {
        r.e = _mm_add_epi32(r.e, current);
    } else {
        r.e = _mm_sha1nexte_epu32(r.previousAbcd, current);
    }
    r.previousAbcd = r.abcd;
    r.abcd = _mm_sha1rnds4_epu32(r.abcd, r.e, K / 5);
}

template <int... K>
QUORVA_SHA_TARGET __attribute__((always_inline)) inline void AllRounds(
    BlockRegisters& r, const uint8_t* block, std::integer_sequence<int, K...>) {
    (FourRounds<K>(r, block), ...);
}

}  // namespace

QUORVA_SHA_TARGET void Sha1BlocksShaExtensions(uint32_t state[5], const uint8_t* blocks,
                                               size_t count) {
    // The instructions keep a in the highest lane, so the state is reversed.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        BlockRegisters r{abcd, abcd, e, {}};
        AllRounds(r, blocks, std::make_integer_sequence<int, 20>{});
        e = _mm_sha1nexte_epu32(r.previousAbcd, e);
        abcd = _mm_add_epi32(r.abcd, abcd);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

namespace {
bool DetectShaExtensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    __cpuid(1, eax, ebx, ecx, edx);
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool sha = (ebx & bit_SHA) != 0;
    return ssse3 && sse41 && sha;
}
}  // namespace

bool CpuHasShaExtensions() {
    static const bool kPresent = DetectShaExtensions();
    return kPresent;
}

#else

void Sha1BlocksShaExtensions(uint32_t state[5], const uint8_t* blocks, size_t count) {
    Sha1BlocksPortable(state, blocks, count);
}

bool CpuHasShaExtensions() {
    return false;
}

#endif
