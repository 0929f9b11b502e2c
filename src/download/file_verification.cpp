#include "download/file_verification.h"

#include <vector>

#include "download/sha1.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace {

constexpr size_t kReadBlockBytes = 64 * 1024;

// The digest of the whole file; empty when it cannot be opened or read.
std::optional<Sha1Digest> DigestOf(const std::string& path,
                                   const std::function<bool()>& stopRequested, bool& stopped) {
    platform::File file;
    if (file.Open(path, platform::File::Mode::Read) != platform::kErrorSuccess) {
        return std::nullopt;
    }
    Sha1 digest;
    std::vector<char> block(kReadBlockBytes);
    for (;;) {
        if (stopRequested && stopRequested()) {
            stopped = true;
            return std::nullopt;
        }
        size_t done = 0;
        if (file.Read(block.data(), block.size(), done) != platform::kErrorSuccess) {
            return std::nullopt;
        }
        if (done == 0) {
            return digest.Final();
        }
        digest.Update(block.data(), done);
    }
}

}  // namespace

VerifyResult VerifyDownloadedFile(const std::string& path,
                                  const std::optional<std::string>& expected,
                                  const std::function<bool()>& stopRequested) {
    bool stopped = false;
    const std::optional<Sha1Digest> digest = DigestOf(path, stopRequested, stopped);
    if (stopped) {
        return VerifyResult::Stopped;
    }
    if (digest && expected && DigestMatchesText(*digest, *expected)) {
        return VerifyResult::Passed;
    }
    // A copy that cannot be deleted is found again next time, checked again
    // and fails again, so it can never slip through.
    platform::DeleteFile(path);
    return VerifyResult::Failed;
}
