/*
 * Writes a plan of files to disk: text entries get their text, data entries get a fixed number of
 * pseudo-random bytes from a generator seeded by a hash of the entry's seed text.
 * WritePlannedFiles walks the plan in order, lends one 1 MiB buffer to every WriteOne call, and
 * stops at the first file that fails.
 */
#include "demo_files.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBufferBytes = 1 << 20;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

uint64_t SeedOf(const std::string& text) {
    // FNV-1a, then one multiply so that short seeds spread.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    // OR-ing in 1 makes the hash odd, and an odd number times an odd constant stays odd, so the
    // seed handed to ByteStream is nonzero.
    return (hash | 1) * 0x9E3779B97F4A7C15ull;
}

// xorshift64*: fast, and the same everywhere for the same seed.
class ByteStream {
  public:
    // Xorshift stays at zero forever once its state is zero, so a zero seed is replaced by 1.
    explicit ByteStream(uint64_t seed) : state_(seed == 0 ? 1 : seed) {}
    void Fill(unsigned char* data, size_t size) {
        for (size_t i = 0; i < size; i += 8) {
            state_ ^= state_ >> 12;
            state_ ^= state_ << 25;
            state_ ^= state_ >> 27;
            const uint64_t value = state_ * 0x2545F4914F6CDD1Dull;
            // Each step yields 8 bytes, lowest byte first; the bound trims the last step, so a
            // size of 10 takes two steps and writes 10 bytes.
            for (size_t b = 0; b < 8 && i + b < size; ++b) {
                data[i + b] = static_cast<unsigned char>(value >> (8 * b));
            }
        }
    }

  private:
    uint64_t state_;
};

bool WriteOne(const fs::path& path, const PlannedFile& file, std::vector<unsigned char>& buffer,
              std::string& error) {
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    std::unique_ptr<FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (code || !out) {
        error = "cannot create " + path.string();
        return false;
    }
    bool written = true;
    // Size 0 marks a text entry, so a data file always has at least one byte.
    if (file.size == 0) {
        written = std::fwrite(file.text.data(), 1, file.text.size(), out.get()) == file.text.size();
    } else {
        ByteStream stream(SeedOf(file.seed));
        for (uint64_t left = file.size; written && left > 0;) {
            const size_t chunk = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
            stream.Fill(buffer.data(), chunk);
            written = std::fwrite(buffer.data(), 1, chunk, out.get()) == chunk;
            left -= chunk;
        }
    }
    // release() hands the file to fclose so that a failed close, such as buffered data that cannot
    // be flushed, counts as a write error.
    if (std::fclose(out.release()) != 0 || !written) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool WritePlannedFiles(const std::string& root, const std::vector<PlannedFile>& files,
                       std::string& error) {
    std::vector<unsigned char> buffer(kBufferBytes);
    for (const PlannedFile& file : files) {
        if (!WriteOne(fs::path(root) / fs::path(file.path), file, buffer, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace demo
