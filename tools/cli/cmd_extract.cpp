// quorva-cli extract [--notices] ARCHIVE DESTDIR: extracts an archive (or the
// volume set it starts) the way the decompress page does, prints the page's
// log text, then "ok" or "failed".
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/page_poster.h"
#include "app/wizard_state.h"
#include "cli/commands.h"
#include "cli/printing_boxes.h"
#include "extract/decompress_session.h"
#include "extract/extract_archive.h"
#include "platform/paths.h"

namespace {

// Counts the page's refresh notices, which the extraction paces itself.
class CountingPoster : public PagePoster {
  public:
    // Only kMsgLogRefresh notices are counted; every other message the session posts is dropped,
    // so no page ever receives anything.
    void Post(uint32_t message, uintptr_t, intptr_t) override {
        if (message == kMsgLogRefresh) {
            ++refreshNotices_;
        }
    }
    int refreshNotices() const { return refreshNotices_.load(); }

  private:
    // Atomic, so each increment in Post and the later load in refreshNotices are indivisible.
    std::atomic<int> refreshNotices_{0};
};

int RunExtract(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    bool countNotices = false;
    // --notices may appear anywhere; every other argument counts as a path, so "A D --notices" and
    // "--notices A D" parse alike.
    for (const std::string& arg : args) {
        if (arg == "--notices") {
            countNotices = true;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: quorva-cli extract [--notices] ARCHIVE DESTDIR\n");
        return 2;
    }
    WizardState state;
    // By the install command's rule that ExtractRoot plus SDCardFolder names the image folder,
    // clearing SDCardFolder leaves DESTDIR alone as that folder.
    state.SDCardFolder.clear();
    state.ExtractRoot = platform::ToWindowsPath(paths[1]);
    // ExtractRoot always ends in a backslash, which is added here when the converted DESTDIR lacks
    // one.
    if (state.ExtractRoot.back() != '\\') {
        state.ExtractRoot += '\\';
    }
    PrintingMessageBoxes boxes;
    auto poster = std::make_shared<CountingPoster>();
    DecompressSession session(state, poster, boxes);

    // Only ExtractArchiveTo is timed; reading and printing the log are not.
    const auto start = std::chrono::steady_clock::now();
    const ExtractOutcome outcome =
        ExtractArchiveTo(session, state.ExtractRoot, platform::ToWindowsPath(paths[0]));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);

    // The log text goes out before the verdict, so "ok" or "failed" is always the last line on
    // stdout.
    const std::string log = session.LogText();
    std::fwrite(log.data(), 1, log.size(), stdout);
    const bool ok = outcome == ExtractOutcome::Succeeded;
    std::printf("%s\n", ok ? "ok" : "failed");
    // The counts go to stderr, so stdout keeps only the log and the verdict.
    if (countNotices) {
        std::fprintf(stderr, "refresh notices: %d, files: %d, milliseconds: %lld\n",
                     poster->refreshNotices(), state.ExtractedFileCount,
                     static_cast<long long>(elapsed.count()));
    }
    // Exit 0 only for ExtractOutcome::Succeeded, 1 for any other outcome, and 2 for bad usage
    // earlier.
    return ok ? 0 : 1;
}

const RegisterCliCommand kRegistered{
    {"extract", "[--notices] ARCHIVE DESTDIR  extract a RAR archive or volume set like page 8",
     RunExtract}};

}  // namespace
