/*
 * Computes SHA-1 digests through the streaming Sha1 class. Update gathers bytes into 64-byte
 * blocks and hands whole blocks to a block function chosen once in the constructor: either the
 * portable one defined here or the SHA-extensions one. Final pads the tail, runs the last one or
 * two blocks, writes the state big-endian and resets the object. ComputeFileSha1 feeds a file
 * through it in 1 MiB reads, and Sha1Hex and DigestMatchesText turn a digest into text or check it
 * against text.
 */
#include "download/sha1.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

constexpr uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                       0xC3D2E1F0u};

// Large reads keep the file digest near the speed of the block function.
constexpr size_t kFileReadSize = 1 << 20;

// bits must stay between 1 and 31, because a shift by 32 is undefined. The callers here pass only
// 1, 5 and 30.
inline uint32_t RotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// SHA-1 reads message words big-endian, so bytes 01 02 03 04 give 0x01020304 on any host.
inline uint32_t LoadBigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The message word of round t, computed in place in a ring of 16 words.
inline uint32_t MessageWord(uint32_t w[16], int t) {
    if (t < 16) {
        return w[t];
    }
    // For t >= 16, slot t & 15 still holds W[t-16], and slots (t+13), (t+8) and (t+2) & 15 hold
    // W[t-3], W[t-8] and W[t-14]. For example, t = 16 reads slots 13, 8, 2 and 0, then overwrites
    // slot 0. Calls must therefore come in increasing t.
    w[t & 15] = RotateLeft(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    return w[t & 15];
}

template <int Stage>
inline uint32_t RoundFunction(uint32_t b, uint32_t c, uint32_t d) {
    if constexpr (Stage == 0) {
        return d ^ (b & (c ^ d));
    } else if constexpr (Stage == 2) {
        return (b & c) | (d & (b | c));
    } else {
        return b ^ c ^ d;
    }
}

constexpr uint32_t kRoundConstants[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};

// One round with the variables renamed instead of shifted: the caller rotates
// the argument order, so five calls bring them back to their places.
template <int Stage>
inline void Round(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t word) {
    // Only e and b change, so the new value lands in e and the caller's renaming makes it the next
    // a.
    e += RotateLeft(a, 5) + RoundFunction<Stage>(b, c, d) + kRoundConstants[Stage] + word;
    b = RotateLeft(b, 30);
}

// Rounds 20 * Stage to 20 * Stage + 19.
template <int Stage>
inline void RoundStage(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e,
                       uint32_t w[16]) {
    // Twenty rounds per stage is a multiple of five, so each stage ends with a..e back in their
    // own roles.
    for (int t = 20 * Stage; t < 20 * Stage + 20; t += 5) {
        Round<Stage>(a, b, c, d, e, MessageWord(w, t));
        Round<Stage>(e, a, b, c, d, MessageWord(w, t + 1));
        Round<Stage>(d, e, a, b, c, MessageWord(w, t + 2));
        Round<Stage>(c, d, e, a, b, MessageWord(w, t + 3));
        Round<Stage>(b, c, d, e, a, MessageWord(w, t + 4));
    }
}

// -1 marks any character that is not a hexadecimal digit, which lets the caller reject it.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

void Sha1BlocksPortable(uint32_t state[5], const uint8_t* blocks, size_t count) {
    // Reads count blocks of exactly 64 bytes each. A count of 0 leaves state unchanged.
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) {
            w[t] = LoadBigEndian(blocks + 4 * t);
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        RoundStage<0>(a, b, c, d, e, w);
        RoundStage<1>(a, b, c, d, e, w);
        RoundStage<2>(a, b, c, d, e, w);
        RoundStage<3>(a, b, c, d, e, w);
        // The block's result is added to the incoming state, not stored over it.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

bool Sha1EngineAvailable(Sha1Engine engine) {
    return engine != Sha1Engine::ShaExtensions || CpuHasShaExtensions();
}

Sha1::Sha1(Sha1Engine engine) {
    // Portable always gets the portable code. Automatic and ShaExtensions get the extensions only
    // when the processor reports them.
    const bool useExtensions =
        engine != Sha1Engine::Portable && Sha1EngineAvailable(Sha1Engine::ShaExtensions);
    engine_ = useExtensions ? Sha1Engine::ShaExtensions : Sha1Engine::Portable;
    blocks_ = useExtensions ? &Sha1BlocksShaExtensions : &Sha1BlocksPortable;
    Reset();
}

void Sha1::Reset() {
    std::memcpy(state_, kInitialState, sizeof(state_));
    totalBytes_ = 0;
    pendingSize_ = 0;
}

void Sha1::Update(const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    totalBytes_ += size;
    // A partial block from an earlier call is filled first. For example, 60 pending bytes and 10
    // new ones: 4 complete and hash the block, and 6 are left for the steps below.
    if (pendingSize_ > 0) {
        const size_t take = std::min(size, sizeof(pending_) - pendingSize_);
        std::memcpy(pending_ + pendingSize_, bytes, take);
        pendingSize_ += take;
        bytes += take;
        size -= take;
        if (pendingSize_ < sizeof(pending_)) {
            return;
        }
        blocks_(state_, pending_, 1);
        pendingSize_ = 0;
    }
    // Whole blocks are hashed straight from the caller's buffer without copying. Fewer than 64
    // leftover bytes wait in pending_.
    const size_t wholeBlocks = size / 64;
    if (wholeBlocks > 0) {
        blocks_(state_, bytes, wholeBlocks);
        bytes += wholeBlocks * 64;
        size -= wholeBlocks * 64;
    }
    if (size > 0) {
        std::memcpy(pending_, bytes, size);
        pendingSize_ = size;
    }
}

Sha1Digest Sha1::Final() {
    const uint64_t bitLength = totalBytes_ * 8;
    uint8_t tail[128] = {};
    std::memcpy(tail, pending_, pendingSize_);
    tail[pendingSize_] = 0x80;
    // The length needs 8 bytes after the 0x80 marker; otherwise a second block.
    const size_t tailSize = pendingSize_ + 1 + 8 <= 64 ? 64 : 128;
    for (int i = 0; i < 8; ++i) {
        // The bit length goes big-endian into the last 8 bytes. The zero padding between the
        // marker and the length comes from tail's initializer.
        tail[tailSize - 1 - i] = static_cast<uint8_t>(bitLength >> (8 * i));
    }
    blocks_(state_, tail, tailSize / 64);

    Sha1Digest digest;
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<uint8_t>(state_[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(state_[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(state_[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(state_[i]);
    }
    // Resetting here lets the same object start a new message without a separate Reset call.
    Reset();
    return digest;
}

Sha1Digest ComputeSha1(const void* data, size_t size, Sha1Engine engine) {
    Sha1 sha(engine);
    sha.Update(data, size);
    return sha.Final();
}

std::string Sha1Hex(const Sha1Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    // Each byte becomes two digits, high nibble first, so 0xA5 gives "a5".
    for (uint8_t byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

// The first open or read error is returned unchanged, and digest is left untouched then. A read of
// 0 bytes marks the end, so an empty file yields the digest of an empty message.
uint32_t ComputeFileSha1(std::string_view path, Sha1Digest& digest) {
    platform::File file;
    uint32_t error = file.Open(path, platform::File::Mode::Read);
    if (error != platform::kErrorSuccess) {
        return error;
    }
    std::vector<uint8_t> buffer(kFileReadSize);
    Sha1 sha;
    for (;;) {
        size_t done = 0;
        error = file.Read(buffer.data(), buffer.size(), done);
        if (error != platform::kErrorSuccess) {
            return error;
        }
        if (done == 0) {
            break;
        }
        sha.Update(buffer.data(), done);
    }
    digest = sha.Final();
    return platform::kErrorSuccess;
}

bool DigestMatchesText(const Sha1Digest& digest, std::string_view expected) {
    if (expected.size() < 2 * digest.size()) {
        return false;
    }
    for (size_t i = 0; i < digest.size(); ++i) {
        // Each character pair decodes to one byte, high digit first, so "Ab" must equal 0xAB.
        const int high = HexDigitValue(expected[2 * i]);
        const int low = HexDigitValue(expected[2 * i + 1]);
        if (high < 0 || low < 0 || ((high << 4) | low) != digest[i]) {
            return false;
        }
    }
    return true;
}
