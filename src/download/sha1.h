#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-1 (FIPS 180-1), used to verify downloaded update files.

using Sha1Digest = std::array<uint8_t, 20>;

// The block functions the digest can run on. Automatic picks the SHA
// extensions when the processor has them and the portable code otherwise.
enum class Sha1Engine { Automatic, Portable, ShaExtensions };

// True when this processor can run the engine (Automatic and Portable always).
bool Sha1EngineAvailable(Sha1Engine engine);

// Streaming digest: Update any number of times, then Final once. Final
// leaves the object ready for a new message.
class Sha1 {
  public:
    // An engine this processor cannot run falls back to the portable one.
    explicit Sha1(Sha1Engine engine = Sha1Engine::Automatic);

    void Update(const void* data, size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    Sha1Digest Final();
    void Reset();

    // The engine actually in use (never Automatic).
    Sha1Engine engine() const { return engine_; }

  private:
    using BlockFunction = void (*)(uint32_t state[5], const uint8_t* blocks, size_t count);

    Sha1Engine engine_;
    BlockFunction blocks_;
    uint32_t state_[5];
    uint64_t totalBytes_ = 0;
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
};

Sha1Digest ComputeSha1(const void* data, size_t size, Sha1Engine engine = Sha1Engine::Automatic);
inline Sha1Digest ComputeSha1(std::string_view text) {
    return ComputeSha1(text.data(), text.size());
}

// Forty lower-case hexadecimal digits.
std::string Sha1Hex(const Sha1Digest& digest);

// Digests a whole file (Windows-form path) through the platform layer.
// Returns a Windows error code; `digest` is set only on success.
uint32_t ComputeFileSha1(std::string_view path, Sha1Digest& digest);

// True when the first 40 characters of `expected` are hexadecimal digits
// (either case) that spell `digest`. Characters after the 40th are not read.
// A shorter text, or one with any other character among the first 40, never
// matches, so a garbled digest cannot pass as a run of zero bytes.
bool DigestMatchesText(const Sha1Digest& digest, std::string_view expected);

// The block functions behind the engines, for the dispatcher and the tests.
void Sha1BlocksPortable(uint32_t state[5], const uint8_t* blocks, size_t count);
void Sha1BlocksShaExtensions(uint32_t state[5], const uint8_t* blocks, size_t count);
bool CpuHasShaExtensions();
