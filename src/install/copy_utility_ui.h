#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "app/message_box.h"
#include "app/page_poster.h"
#include "install/copy_messages.h"
#include "install/copy_script.h"
#include "platform/worker_thread.h"

// The controls through which a page shows and follows a copy script. The
// page implements it; every call comes on the user-interface thread.
class CopyScriptView {
  public:
    virtual ~CopyScriptView() = default;
    // The script view's text, lines separated by CR LF.
    virtual std::string ScriptViewText() const = 0;
    // The texts of the folder-filter and file-filter views.
    virtual std::string FolderFilterText() const = 0;
    virtual std::string FileFilterText() const = 0;
    // Selects the current line (UTF-16 positions in the script view's text),
    // scrolls it into view and gives the script view the keyboard focus.
    virtual void SelectScriptRange(int start, int end) = 0;
    // The script has ended: the progress bar is disabled and the script and
    // filter views become editable again.
    virtual void EndScriptDisplay() = 0;
};

// Binds the copy engine to a page: runs the script's lines one after another,
// one worker per command, and turns the engine's notifications into messages
// for the page (Owner). The user-interface thread never waits for a command.
class CXCopyUtilityUI : public CXCopyUtility {
  public:
    CXCopyUtilityUI(WizardState& state, MessageBoxService& boxes, CopyScriptView& view);
    // Stops a command still running and waits for its worker, which uses
    // this object until it ends.
    ~CXCopyUtilityUI() override;

    // Notifications, called by the walk on the worker thread.
    void ReportStep(int code, int value) override;
    void OnDeleteFile(const std::string& path) override;
    void OnCopyFile(const std::string& source, const std::string& target) override;
    void OnFileCopied(const std::string& source, const std::string& target, uint64_t size,
                      bool ok) override;

    // XCM_RUNLINE: reads line `index` of the script view and runs it.
    void RunLine(int index);
    // XCM_COMMANDDONE: after a success the next line is asked for (true);
    // otherwise the script stops here (false).
    bool CommandDone();
    // XCM_SCRIPTDONE: shows "更新完成." (or the status given), ends the
    // display and resets CopyStopEvent.
    void ScriptDone();
    void ScriptDone(const std::string& statusText);

    // The status texts in the order they were shown; each XCM_STATUS stands
    // for one of them. The page takes one per message; with none waiting it
    // gets the last one again.
    std::string TakeStatusText();
    std::string StatusText() const;

    MessageBoxService& Boxes() const { return boxes_; }
    CopyScriptView& View() const { return view_; }

    // Bytes the engine has tried to copy since the owner set it to 0; the
    // worker adds, the page reads it for the progress bar.
    std::atomic<uint64_t> BytesDone{0};
    // Receives every message; set by the page before the first line runs.
    PagePoster* Owner = nullptr;

    int CurrentLine = 0;     // the line being run; after RunLine the next one
    int LineCount = 0;       // lines of the script view when line 0 ran
    int RemainingChars = 0;  // characters not yet read as lines, line ends not counted
    int SelStart = 0;        // the current line's range in the script view
    int SelEnd = 0;

  protected:
    // Takes the run permission away from a command still running and waits
    // until its worker has ended; once stopped, the walk shows no further box.
    void StopCommand();
    // Sets the status text and posts XCM_STATUS.
    void ShowStatus(const std::string& text);
    void PostToOwner(uint32_t message, uintptr_t wParam, intptr_t lParam);

  private:
    void StartCommand();
    void WaitForWorker();

    MessageBoxService& boxes_;
    CopyScriptView& view_;
    mutable std::mutex statusLock_;
    std::string statusText_;
    std::deque<std::string> pendingStatus_;
    platform::WorkerThreadHandle worker_;
};

// The worker of one command: runs it, then posts XCM_COMMANDDONE to Owner.
void CopyWorker(CXCopyUtilityUI& engine);

// The text shown while a file is copied or deleted.
std::string CopyStatusText(const std::string& target);
std::string DeleteStatusText(const std::string& path);
