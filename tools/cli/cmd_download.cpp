// quorva-cli download --dest DIR [--model CODE] URI=SHA1...: runs the download
// worker of the download page without a page. DIR stands for the program's
// folder, so the files land in DIR/更新精靈/. Every status text the page would
// repaint, every progress change and every message box becomes a line.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "app/startup.h"
#include "app/wizard_state.h"
#include "cli/commands.h"
#include "download/download_view.h"
#include "download/download_worker.h"
#include "platform/paths.h"

namespace {

// Line ends inside a text are shown as "\n" so that each text stays one line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += c;
        }
    }
    return line;
}

// The page of the command line: prints what a page would show.
class PrintingPage : public DownloadView, public PagePoster, public MessageBoxService {
  public:
    void SetStatusText(const std::string& text) override {
        std::lock_guard guard(lock_);
        statusText_ = text;
    }

    void SetProgress(int percent) override {
        std::lock_guard guard(lock_);
        if (percent != shownProgress_) {
            std::printf("progress: %d\n", percent);
            std::fflush(stdout);
            shownProgress_ = percent;
        }
    }

    void EnableNext() override {}

    void Post(uint32_t message, uintptr_t wParam, intptr_t) override {
        std::lock_guard guard(lock_);
        if (message == kMsgRepaint && statusText_ != shownText_) {
            std::printf("status: %s\n", OneLine(statusText_).c_str());
            std::fflush(stdout);
            shownText_ = statusText_;
        } else if (message == kMsgCommand) {
            command_ = wParam;
        }
    }

    int Show(const std::string& text, const std::string&, BoxIcon, BoxButtons buttons) override {
        std::lock_guard guard(lock_);
        std::printf("box: %s\n", OneLine(text).c_str());
        std::fflush(stdout);
        return buttons == BoxButtons::YesNo ? kAnswerYes : kAnswerOk;
    }

    uintptr_t command() const {
        std::lock_guard guard(lock_);
        return command_;
    }

  private:
    mutable std::mutex lock_;
    std::string statusText_;
    std::string shownText_;
    int shownProgress_ = -1;
    uintptr_t command_ = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: quorva-cli download --dest DIR [--model CODE] URI=SHA1[:SIZE]...\n");
    return 2;
}

int RunDownload(const std::vector<std::string>& args) {
    std::string dest;
    std::string model = "TRV5";
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--dest" || args[i] == "--model") && i + 1 < args.size()) {
            (args[i] == "--dest" ? dest : model) = args[i + 1];
            ++i;
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage();
        } else {
            files.push_back(args[i]);
        }
    }
    if (dest.empty() || files.empty()) {
        return Usage();
    }
    WizardState state;
    std::error_code error;
    state.ExeFolder = platform::ToWindowsPath(std::filesystem::absolute(dest, error).string());
    if (state.ExeFolder.empty() || state.ExeFolder.back() != '\\') {
        state.ExeFolder += '\\';
    }
    state.ModelCode = model;
    for (const std::string& file : files) {
        // The digest has no '=', the address may: split at the last one.
        const size_t equals = file.rfind('=');
        if (equals == std::string::npos) {
            return Usage();
        }
        state.UpdateFileUris.push_back(file.substr(0, equals));
        // SHA1 or SHA1:SIZE, the size as the signed list gives it.
        const std::string check = file.substr(equals + 1);
        const size_t colon = check.find(':');
        state.UpdateFileHashes.push_back(check.substr(0, colon));
        uint64_t size = 0;
        if (colon != std::string::npos) {
            const std::string digits = check.substr(colon + 1);
            const auto [end, code] =
                std::from_chars(digits.data(), digits.data() + digits.size(), size);
            if (digits.empty() || code != std::errc() || end != digits.data() + digits.size()) {
                return Usage();
            }
        }
        state.UpdateFileSizes.push_back(size);
    }

    auto page = std::make_shared<PrintingPage>();
    if (!InitialiseNetwork(*page)) {
        return 1;
    }
    const DownloadStart start = StartDownload(state, {page, page, page});
    const bool ended = start.started && start.worker->Wait(platform::kInfinite);
    ShutDownNetwork();
    return ended && page->command() == kNextCommandId ? 0 : 1;
}

const RegisterCliCommand kRegistered{
    {"download", "--dest DIR [--model CODE] URI=SHA1...  fetch and verify update files",
     RunDownload}};

}  // namespace
