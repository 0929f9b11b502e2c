#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/wizard_state.h"
#include "install/copy_script.h"
#include "install/install_to_card.h"
#include "install/page_message_loop.h"
#include "support/scoped_drive.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"

// Helpers the install tests share: file trees, an engine that records its
// notifications, a script view, and an install page driven by a message loop.

// Every file below a Linux folder: relative path ('/'-separated) -> contents.
std::map<std::string, std::string> ReadTree(const std::string& root);
// Writes the files (relative path -> contents) below the folder; a path
// ending in '/' is an empty folder.
void WriteTree(const std::string& root, const std::map<std::string, std::string>& files);
// Every folder below a Linux folder, relative, sorted.
std::vector<std::string> ListFolders(const std::string& root);

// An engine that runs commands on the calling thread and records what the
// walk reports.
class RecordingEngine : public CXCopyUtility {
  public:
    explicit RecordingEngine(WizardState& state);
    void ReportStep(int code, int value) override;
    void OnDeleteFile(const std::string& path) override;
    void OnCopyFile(const std::string& source, const std::string& target) override;
    void OnFileCopied(const std::string& source, const std::string& target, uint64_t size,
                      bool ok) override;
    void OnCreateFolder(const std::string& path) override;

    // Reads the line into the fields (as RunLine does) and runs its command.
    // False when the line holds no command.
    bool RunScriptLine(const std::string& line, MessageBoxService& boxes,
                       const std::string& folderFilter = "", const std::string& fileFilter = "");
    int StepCount(int code) const;

    std::vector<int> steps;
    std::vector<std::string> deleted;
    std::vector<std::string> copyTargets;
    std::vector<std::string> createdFolders;
    std::vector<uint64_t> copiedSizes;
    std::vector<bool> copiedOk;
};

// The scene of the engine tests: two fresh folders as drives, S: the source
// of a copy and E: the card, a wizard state and scripted message boxes.
class DriveScene : public testing::Test {
  protected:
    TestFolder source;
    TestFolder card;
    const ScopedDrive sourceDrive{'S', source.path()};
    const ScopedDrive cardDrive{'E', card.path()};
    WizardState state;
    ScriptedMessageBoxes boxes;
};

// The same scene with an engine that runs the commands and records them.
class CopyScene : public DriveScene {
  protected:
    RecordingEngine engine{state};
};

// A state whose CopyStopEvent exists and is signalled, as RunLine leaves it.
void ArmCopyStopEvent(WizardState& state);
bool CopyStopEventIsSet(const WizardState& state);

// A script view holding its texts.
class MemoryScriptView : public CopyScriptView {
  public:
    std::string ScriptViewText() const override { return script; }
    std::string FolderFilterText() const override { return folderFilter; }
    std::string FileFilterText() const override { return fileFilter; }
    void SelectScriptRange(int start, int end) override { selections.push_back({start, end}); }
    void EndScriptDisplay() override { ++endDisplays; }

    std::string script;
    std::string folderFilter;
    std::string fileFilter;
    std::vector<std::pair<int, int>> selections;
    int endDisplays = 0;
};

// The install page's controls as data.
class RecordingInstallView : public InstallPageView {
  public:
    std::string ScriptViewText() const override { return script; }
    std::string FolderFilterText() const override { return folderFilter; }
    std::string FileFilterText() const override { return fileFilter; }
    void SelectScriptRange(int /*start*/, int /*end*/) override {}
    void EndScriptDisplay() override { ++endDisplays; }
    void SetControlState(int id, bool visible, bool enabled) override;
    void SetProgressRange(int low, int high) override;
    void SetProgressPosition(int position) override { positions.push_back(position); }
    void SetScriptViews(const std::string& scriptText, const std::string& folders,
                        const std::string& files) override;
    void ShowStatusLine(const std::string& text) override { statusLines.push_back(text); }
    void FlashCaption() override { ++flashes; }
    void EndPage(int word) override { resultWord = word; }

    struct ButtonState {
        bool visible = false;
        bool enabled = false;
        bool operator==(const ButtonState&) const = default;
    };
    std::map<int, ButtonState> buttons;
    std::pair<int, int> range{0, 0};
    std::vector<int> positions;
    std::vector<std::string> statusLines;
    std::string script;
    std::string folderFilter;
    std::string fileFilter;
    std::optional<int> resultWord;
    int endDisplays = 0;
    int flashes = 0;
};

// An install page on its own message loop, as the page would run it: the
// loop belongs to the thread that makes the harness.
class InstallHarness {
  public:
    using PageMaker = std::function<std::unique_ptr<InstallToCard>(WizardState&, MessageBoxService&,
                                                                   InstallPageView&)>;
    // Without a maker the page is a plain InstallToCard.
    InstallHarness(WizardState& state, MessageBoxService& boxes, const PageMaker& makePage = {});
    ~InstallHarness();

    // Initialise, then handle messages until the page is idle or has ended.
    // `onMessage` sees every message first (and may act as the user would);
    // it answers false when the page is gone and the message is not handled.
    bool Run(const std::function<bool(const PageMessageLoop::Message&)>& onMessage = {});

    WizardState& state;
    PageMessageLoop loop;
    LoopMessageBoxes boxes;
    RecordingInstallView view;
    std::unique_ptr<InstallToCard> page;
    std::vector<PageMessageLoop::Message> handled;
};

// How long a test lets a running worker stay silent before it fails.
inline constexpr uint32_t kQuietLimitMs = 30000;

// `quorva-cli install` of the scene below `folder` (card/, work/SDCard/ as
// the image, appdata/ as the user's data folder); `stopAt` names a step the
// install stops itself at (its test-only --stop-at option).
struct CliInstallRun {
    int exitCode = -1;
    std::string output;
};
CliInstallRun InstallWithCli(const TestFolder& folder, const std::string& stopAt = "");
