// quorva-cli sha1 FILE...: digests files the way the download check does, in
// the output format of sha1sum.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "download/sha1.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

int RunSha1(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: quorva-cli sha1 FILE...\n");
        return 2;
    }
    // A failing file sets status to 1 and the loop goes on, so every file is tried and stdout
    // lists only the files that were digested.
    int status = 0;
    for (const std::string& file : args) {
        Sha1Digest digest{};
        const uint32_t error = ComputeFileSha1(platform::ToWindowsPath(file), digest);
        if (error != platform::kErrorSuccess) {
            std::fprintf(stderr, "quorva-cli sha1: %s: %s (%u)\n", file.c_str(),
                         platform::FormatMessageText(error).c_str(), error);
            status = 1;
            continue;
        }
        // The hex digest, two spaces, then the name as given, in the line format of sha1sum.
        std::printf("%s  %s\n", Sha1Hex(digest).c_str(), file.c_str());
    }
    return status;
}

const RegisterCliCommand kRegistered{
    {"sha1", "FILE...  print SHA-1 digests like sha1sum", RunSha1}};

}  // namespace
