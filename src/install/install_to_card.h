#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "install/card_space_check.h"
#include "install/copy_utility_ui.h"
#include "install/kept_card_files.h"
#include "install/update_journal.h"
#include "install/user_data_backup.h"

// The controls of the install page that its logic drives. The page
// implements it; every call comes on the user-interface thread.
class InstallPageView : public CopyScriptView {
  public:
    // Control ids of the page.
    static constexpr int kButtonUpdate = 1;             // "更新": start (again)
    static constexpr int kButtonUpdateContents = 1000;  // "更新內容": the update notes
    static constexpr int kButtonLeave = 1015;           // "離開"
    static constexpr int kStaticNote = 1010;            // hidden while the page lives

    // Shows or hides, enables or disables a control.
    virtual void SetControlState(int id, bool visible, bool enabled) = 0;
    virtual void SetProgressRange(int low, int high) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // The script view and the two filter views.
    virtual void SetScriptViews(const std::string& script, const std::string& folderFilter,
                                const std::string& fileFilter) = 0;
    // The status line the page paints itself.
    virtual void ShowStatusLine(const std::string& text) = 0;
    virtual void FlashCaption() = 0;
    // Ends the page with a result word (next page id << 16 | control id, or -1).
    virtual void EndPage(int resultWord) = 0;
};

// The logic of the install page: checks the source and the card, saves the
// user's files, runs the two-line script that replaces the navigation data,
// puts the user's files back and reports the end. Everything runs on the
// user-interface thread except the script's commands.
class InstallToCard : public CXCopyUtilityUI {
  public:
    InstallToCard(WizardState& state, MessageBoxService& boxes, InstallPageView& view);
    // A page closed while its script runs stops the command and puts the
    // user's files back onto the card; the backup stays.
    ~InstallToCard() override;

    // Dialog initialisation: CopyStopEvent, a new BackupId, the controls'
    // first state; posts 1025 to `owner`, whose handling starts the install.
    void Initialise(PagePoster& owner);

    // Every message and command the page receives.
    void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    void StartInstall();
    // The user closes the page while the script runs: the command stops,
    // the user's files go back onto the card and the user is told where the
    // backup stays. False when no script was running (nothing to say).
    bool StopInstall();
    // Whether a folder can be made on the card (".qvaTestDir").
    bool WriteTest();
    void FinishInstall();
    // On the worker: a copy line's data is flushed to the card before the
    // line reports its end, so the page thread never waits for the card's
    // cache to drain.
    void ReportStep(int code, int value) override;

    const std::string& BackupId() const { return backupId_; }
    // The backup folder of the running install; empty before one was made
    // and when the card held none of the user's files.
    const std::string& BackupFolder() const { return backupFolder_; }
    // The folder on the PC that keeps the card's files the update removes
    // and has no place for; empty when there were none.
    const std::string& KeptFolder() const { return keptFolder_; }
    uint64_t TotalBytes() const { return totalBytes_; }
    // "更新完成" has been shown: the card holds the new image and the user's files.
    bool Completed() const { return completed_; }
    // The install ended without completing once the card had been touched;
    // the backup stays where the last message said.
    bool Abandoned() const { return abandoned_; }

    static constexpr const char* kCompletedText = "更新完成";
    // The status line once an install has been given up.
    static constexpr const char* kIncompleteStatus = "更新未完成.";

  protected:
    // Each of the driver's files once it is back in its place on the card,
    // before it is read back and compared with its saved copy.
    virtual void OnFilePutBack(const std::string& /*cardFile*/) {}
    // Each step the update's journal records, once it is recorded.
    virtual void OnUpdateStep(const char* /*step*/) {}

  private:
    // Writes the card's cached data to it; false when the card is gone or
    // refuses (nothing it was told is then known to be stored).
    bool FlushCard();
    // Marks the card for this install; false after telling the user why not.
    bool TakeCard();
    // An interrupted update's saved files become this install's: the card's
    // present files (factory copies, perhaps) are never saved over them.
    void AdoptSavedData(const UpdateJournalRecord& record);
    bool RecordUpdate();
    void RecordStep(const char* step);
    // The backup folder while it exists: a message never names a folder
    // that is gone (someone removed it during the copy).
    std::string ShownBackup() const;
    void OfferRetry();
    // Each answers false after it has told the user why the install stops;
    // the card is untouched then.
    bool CheckCardSpace(const CardSurvey& survey);
    bool SaveUserData(const std::string& dataRoot, const std::vector<UserFileRow>& rowsOnCard,
                      const std::vector<UserFileRow>& otherFiles);
    bool KeepCardFiles(const std::vector<RemovedFile>& files);
    // Saves files into a new folder on the PC: makes it, checks the room for
    // `needed` bytes, runs `save`. On a failure what was saved goes and the
    // user is told why with `failedText` (folder, reason).
    bool SaveOnPc(const std::string& folder, uint64_t needed,
                  const std::function<std::optional<FileFailure>()>& save,
                  std::string (*failedText)(const std::string&, const std::string&));
    void EndPageWith(PageEnd end);
    void DropSavedData();
    // Puts the user's files back when the card is still the one the install
    // began with; the first file that could not go back.
    std::optional<FileFailure> RestoreUserData();
    // Puts the driver's other files of the navigation folder back where
    // there is room; the ones that stay on the PC are in `othersLeft_`. A
    // failure only when the card has gone.
    std::optional<FileFailure> RestoreOtherFiles();
    // Where the table of the driver's files lies, below the delete line's
    // folder.
    DriverTablePlaces DriverTable(const std::string& installRoot,
                                  const std::string& dataRoot) const;
    bool CardGone() const;
    void CommandFailed();
    // Ends an install that did not complete, with the message and the
    // status line; the backup stays.
    void EndIncomplete(const std::string& message);
    void Progress();

    InstallPageView& pageView_;
    std::string backupId_;
    std::string backupFolder_;
    std::string keptFolder_;
    std::vector<UserFileRow> rows_;  // the rows saved, and to put back
    // The driver's other files of the navigation folder, saved in the backup
    // folder and put back when the card has room.
    std::vector<UserFileRow> others_;
    std::vector<UserFileRow> othersLeft_;  // the ones that did not go back
    // The folder on the PC that holds `othersLeft_` once the update is done.
    std::string othersFolder_;
    uint64_t clusterBytes_ = 1;
    uint64_t totalBytes_ = 0;
    bool completed_ = false;
    bool abandoned_ = false;
    bool scriptStarted_ = false;
    bool resuming_ = false;
    UpdateLock lock_;
};
