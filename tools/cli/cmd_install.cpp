// quorva-cli install --card DIR --image DIR: installs a card image onto a card
// folder as the install page does, and prints what the page would show.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/wizard_state.h"
#include "card/map_identification.h"
#include "cli/commands.h"
#include "install/install_to_card.h"
#include "install/page_message_loop.h"
#include "install/text_report.h"
#include "install/update_journal.h"
#include "platform/drive_map.h"
#include "platform/paths.h"

namespace {

// The stop names match the step names passed to OnUpdateStep (spaces turned to dashes) and the
// counters that Count keeps.
constexpr const char* kUsage =
    "usage: quorva-cli install --card DIR --image DIR [--product-id ID] [--keep-poi 0|1] "
    "[--keep-recent 0|1] [--stop-at STEP]\n"
    "  STEP (tests only; the install kills itself there): backup-done, delete-started,\n"
    "  delete:N, copy:N, putback:N (after the N-th file), copy-done, put-back-done\n";

// The install page without a window: the views hold their texts, positions
// and the status line are printed.
class PrintingInstallView : public InstallPageView {
  public:
    // The view returns whatever SetScriptViews last stored, so the page reads back exactly the
    // texts it wrote.
    std::string ScriptViewText() const override { return script_; }
    std::string FolderFilterText() const override { return folderFilter_; }
    std::string FileFilterText() const override { return fileFilter_; }
    void SetScriptViews(const std::string& script, const std::string& folderFilter,
                        const std::string& fileFilter) override {
        script_ = script;
        folderFilter_ = folderFilter;
        fileFilter_ = fileFilter;
    }
    // Only changed positions are printed; position_ starts at -1, so the first position, even 0,
    // prints once.
    void SetProgressPosition(int position) override {
        if (position != position_) {
            position_ = position;
            std::printf("progress: %d\n", position);
        }
    }
    // Each status line is printed as it comes, passed through OneLine after a "status: " prefix.
    void ShowStatusLine(const std::string& text) override {
        std::printf("status: %s\n", OneLine(text).c_str());
    }
    // ended_ is what the pump callback in RunInstall checks, so EndPage is what stops the message
    // loop.
    void EndPage(int resultWord) override {
        ended_ = true;
        resultWord_ = resultWord;
    }
    // Buttons, the bar's range, the selection and the caption have no text.
    void SelectScriptRange(int /*start*/, int /*end*/) override {}
    void EndScriptDisplay() override {}
    void SetControlState(int /*id*/, bool /*visible*/, bool /*enabled*/) override {}
    void SetProgressRange(int /*low*/, int /*high*/) override {}
    void FlashCaption() override {}

    bool ended() const { return ended_; }
    int resultWord() const { return resultWord_; }

  private:
    std::string script_;
    std::string folderFilter_;
    std::string fileFilter_;
    int position_ = -1;
    bool ended_ = false;
    int resultWord_ = 0;
};

// Only exactly "0" or "1" is accepted; "yes", "" or "01" fail and leave flag unchanged.
bool ReadFlag(const std::string& text, int& flag) {
    if (text != "0" && text != "1") {
        return false;
    }
    flag = text == "1" ? 1 : 0;
    return true;
}

struct InstallArgs {
    std::string card;
    std::string image;
    std::string productId;
    // Both keep flags are 1 unless --keep-poi or --keep-recent says otherwise.
    int keepPoi = 1;
    int keepRecent = 1;
    // Empty unless --stop-at is given; an empty value matches no delete:, copy: or putback:
    // counter.
    std::string stopAt;
};

// An install that kills itself at a point it reaches deterministically, as a
// power cut or a killed process would end it: the kill-point tests.
class StoppingInstall : public InstallToCard {
  public:
    StoppingInstall(WizardState& state, MessageBoxService& boxes, InstallPageView& view,
                    std::string stopAt)
        : InstallToCard(state, boxes, view), stopAt_(std::move(stopAt)) {}

    // Count runs before the base OnDeleteFile, so at the matching count the process dies before
    // this call is passed on.
    void OnDeleteFile(const std::string& path) override {
        Count("delete:", deletions_);
        InstallToCard::OnDeleteFile(path);
    }
    void OnCopyFile(const std::string& source, const std::string& target) override {
        Count("copy:", copies_);
        InstallToCard::OnCopyFile(source, target);
    }

  protected:
    // Put-backs are only counted here; nothing else is done for them.
    void OnFilePutBack(const std::string& /*cardFile*/) override { Count("putback:", putBacks_); }
    // A step reported as "copy done" is compared as "copy-done", so the --stop-at names need no
    // spaces.
    void OnUpdateStep(const char* step) override {
        std::string name = step;
        for (char& c : name) {
            c = c == ' ' ? '-' : c;
        }
        if (name == stopAt_) {
            Die();
        }
    }

  private:
    void Count(const std::string& kind, std::atomic<int>& count) {
        // The counter moves only when the stop point has this prefix; with "copy:2" the first copy
        // gives "1", which does not match, and the second gives "2" and dies. "copy:02" never
        // matches, because to_string writes no leading zero.
        if (stopAt_.rfind(kind, 0) == 0 && std::to_string(++count) == stopAt_.substr(kind.size())) {
            Die();
        }
    }
    // stdout is flushed first so lines already printed survive; SIGKILL cannot be caught, so no
    // handler or destructor runs, much as after a power cut.
    static void Die() {
        std::fflush(stdout);
        kill(getpid(), SIGKILL);
    }

    std::string stopAt_;
    std::atomic<int> deletions_{0};
    std::atomic<int> copies_{0};
    std::atomic<int> putBacks_{0};
};

bool ParseArgs(const std::vector<std::string>& args, InstallArgs& parsed) {
    // Arguments are read as name/value pairs; a lone trailing name is skipped here and rejected by
    // the even-count check below. If a name is repeated, the last value wins.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        if (name == "--card") {
            parsed.card = value;
        } else if (name == "--image") {
            parsed.image = value;
        } else if (name == "--product-id") {
            parsed.productId = value;
        } else if (name == "--stop-at") {
            parsed.stopAt = value;
        } else if (name == "--keep-poi") {
            if (!ReadFlag(value, parsed.keepPoi)) {
                return false;
            }
        } else if (name == "--keep-recent") {
            if (!ReadFlag(value, parsed.keepRecent)) {
                return false;
            }
        } else {
            return false;
        }
    }
    // Fails on an odd argument count or when --card or --image is missing.
    return args.size() % 2 == 0 && !parsed.card.empty() && !parsed.image.empty();
}

int RunInstall(const std::vector<std::string>& args) {
    InstallArgs parsed;
    if (!ParseArgs(args, parsed)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::error_code error;
    const std::filesystem::path card = std::filesystem::absolute(parsed.card, error);
    if (error || !std::filesystem::is_directory(card, error)) {
        std::fprintf(stderr, "quorva-cli install: \"%s\" is not a folder\n", parsed.card.c_str());
        return 2;
    }
    // The normalised image path must end in a file name, because that name becomes SDCardFolder
    // and its parent becomes ExtractRoot.
    const std::filesystem::path image =
        std::filesystem::absolute(parsed.image, error).lexically_normal();
    if (error || !image.has_filename()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    WizardState state;
    // Defaults go in before anything else, so the fields set from the arguments below replace
    // them.
    ApplyStartupDefaults(state);
    // The card plays drive E:, as the card page would choose it.
    platform::SetDrive('E', card.lexically_normal().string());
    state.DriveRoot = "E:";
    MapDataResult identified = IdentifyMapData(state, state.DriveRoot);
    // An interrupted update is identified by what it recorded: the card may
    // be half deleted.
    if (const std::optional<UpdateJournalRecord> interrupted =
            IdentifyInterruptedUpdate(state, identified)) {
        std::printf("card: interrupted update %s\n", interrupted->id.c_str());
        if (parsed.productId.empty()) {
            parsed.productId = interrupted->productId;
        }
    }
    // Without navigation data the delete line would take every file of the
    // folder: only an empty folder may stand for a blank card.
    if (!identified.Found && !std::filesystem::is_empty(card, error)) {
        std::fprintf(stderr,
                     "quorva-cli install: no navigation data in \"%s\"; only an empty folder "
                     "may stand for a blank card\n",
                     parsed.card.c_str());
        return 2;
    }
    state.NaviFolder = identified.RelativeFolder;
    std::printf("card: found=%d folder=%s\n", identified.Found ? 1 : 0,
                identified.RelativeFolder.c_str());
    state.ProductId = parsed.productId;
    state.KeepMyPoi = parsed.keepPoi;
    state.KeepRecent = parsed.keepRecent;
    // The image folder is the extracted card image: ExtractRoot + SDCardFolder.
    std::string extractRoot = platform::ToWindowsPath(image.parent_path().string());
    if (extractRoot.empty() || extractRoot.back() != '\\') {
        extractRoot += '\\';
    }
    state.ExtractRoot = extractRoot;
    state.SDCardFolder = image.filename().string();

    PageMessageLoop loop;
    TextReportBoxes printer(stdout);
    LoopMessageBoxes boxes(loop, printer);
    PrintingInstallView view;
    bool scriptDone = false;
    uintptr_t lines = 0;
    int result = 0;
    bool completed = false;
    {
        StoppingInstall page(state, boxes, view, parsed.stopAt);
        page.Initialise(loop);
        PumpUntilIdle(
            loop, state,
            [&](const PageMessageLoop::Message& message) {
                // The wParam of XCM_SCRIPTDONE is kept as the line count before the page handles
                // the message.
                if (message.message == XCM_SCRIPTDONE) {
                    scriptDone = true;
                    lines = message.wParam;
                }
                page.HandleMessage(message.message, message.wParam, message.lParam);
                // Returning false stops the pump once EndPage has been called.
                return !view.ended();
            },
            platform::kInfinite);
        result = page.Result;
        completed = page.Completed();
    }
    std::printf("result=%d\n", result);
    // "lines=stopped" means no XCM_SCRIPTDONE was seen before the pump ended.
    if (scriptDone) {
        std::printf("lines=%zu\n", static_cast<size_t>(lines));
    } else {
        std::printf("lines=stopped\n");
    }
    // The exit code follows Completed alone, not the printed result word.
    return completed ? 0 : 1;
}

}  // namespace

static const RegisterCliCommand kRegistered{{"install",
                                             "--card DIR --image DIR [--product-id ID] [--keep-poi "
                                             "0|1] [--keep-recent 0|1] [--stop-at STEP]  "
                                             "install a card image onto a card folder (drive E:)",
                                             RunInstall}};
