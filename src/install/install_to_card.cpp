#include "install/install_to_card.h"

#include "app/descriptor.h"
#include "app/strings.h"
#include "install/card_space_check.h"
#include "install/copy_progress.h"
#include "install/file_utils.h"
#include "install/install_paths.h"
#include "install/text_fill.h"
#include "platform/file_system.h"
#include "platform/guid.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

constexpr const char* kTestFolderName = "\\.qvaTestDir";
constexpr const char* kVlkraProductId = "VLKRA002";
constexpr int kResultWordStopped = -1;
constexpr int kPageUpdateNotes = 10;
constexpr int kControlCancel = 2;

}  // namespace

InstallToCard::InstallToCard(WizardState& state, MessageBoxService& boxes, InstallPageView& view)
    : CXCopyUtilityUI(state, boxes, view), pageView_(view) {
    state.InstallTarget.clear();
}

InstallToCard::~InstallToCard() {
    StopCommand();
    if (!abandoned_) {
        RestoreUserData(false);
    }
}

void InstallToCard::Initialise(PagePoster& owner) {
    {
        std::lock_guard guard(State().workerLock);
        State().CopyStopEvent = platform::CreateEvent(platform::Event::ResetMode::Manual);
    }
    pageView_.SetProgressPosition(0);
    pageView_.SetControlState(InstallPageView::kButtonLeave, false, false);
    pageView_.SetControlState(InstallPageView::kButtonUpdate, false, false);
    pageView_.SetControlState(InstallPageView::kStaticNote, false, false);
    backupId_ = platform::NewGuidText();
    Owner = &owner;
    owner.Post(kMsgNotice1, 0, 0);
}

void InstallToCard::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
    switch (message) {
        case kMsgNotice1:
            PostToOwner(kMsgCommand, InstallPageView::kButtonUpdate, 0);
            return;
        case kMsgCommand:
            if (wParam == InstallPageView::kButtonUpdate) {
                StartInstall();
            } else if (wParam == InstallPageView::kButtonUpdateContents) {
                pageView_.EndPage((kPageUpdateNotes << 16) |
                                  InstallPageView::kButtonUpdateContents);
            } else if (wParam == InstallPageView::kButtonLeave) {
                if (!State().WorkFolder.empty()) {
                    DeleteFolderTree(State().WorkFolder);
                }
                pageView_.EndPage(kControlCancel);
            }
            return;
        case XCM_STEP:
            if (wParam == static_cast<uintptr_t>(kStepProgress)) {
                Progress();
            } else if (wParam == static_cast<uintptr_t>(kStepStopped)) {
                // The wizard is being left: the user's files go back onto the
                // card as far as they can; the backup stays.
                RestoreUserData(false);
                abandoned_ = true;
                pageView_.EndPage(kResultWordStopped);
            }
            return;
        case XCM_RUNLINE:
            RunLine(static_cast<int>(wParam));
            return;
        case XCM_COMMANDDONE:
            if (!CommandDone() && Result == kResultErrorReported) {
                CommandFailed();
            }
            return;
        case XCM_SCRIPTDONE:
            FinishInstall();
            return;
        case XCM_STATUS:
            pageView_.ShowStatusLine(TakeStatusText());
            return;
        default:
            return;
    }
}

bool InstallToCard::WriteTest() {
    const std::string name = State().InstallTarget + kTestFolderName;
    if (platform::RemoveFolder(name) != platform::kErrorSuccess) {
        platform::DeleteFile(name);
    }
    if (platform::CreateFolder(name) != platform::kErrorSuccess) {
        return false;
    }
    platform::RemoveFolder(name);
    return true;
}

void InstallToCard::OfferRetry() {
    pageView_.SetControlState(InstallPageView::kButtonUpdate, true, true);
    pageView_.SetControlState(InstallPageView::kButtonUpdateContents, false, false);
}

bool InstallToCard::CheckCardSpace(const std::string& installRoot) {
    // The delete line works on InstallRoot + "\"; measuring from the same
    // text keeps the paths the navigation folder is looked for in equal.
    const CardSpace space = MeasureCardSpace(*this, installRoot + "\\", InstallSource(State()),
                                             State().NaviFolder, totalBytes_);
    if (CardHoldsImage(space)) {
        return true;
    }
    Boxes().Show(CardTooSmallText(space), kProductTitle, BoxIcon::Exclamation, BoxButtons::Ok);
    return false;
}

void InstallToCard::StartInstall() {
    WizardState& state = State();
    state.InstallTarget = state.DriveRoot;
    if (state.InstallTarget.empty()) {
        return;
    }
    const std::string source = InstallSource(state);
    uint32_t error = platform::kErrorSuccess;
    if (platform::GetFileAttributes(source, &error) == platform::kInvalidFileAttributes &&
        (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound)) {
        Boxes().Show(FillTexts("\n%s\"%s\"", {LoadString(IDS_SOURCE_FOLDER_MISSING), source}),
                     kProductTitle, BoxIcon::Exclamation, BoxButtons::Ok);
        return;
    }
    if (!WriteTest()) {
        Boxes().Show(LoadString(IDS_CARD_NOT_WRITABLE), kProductTitle, BoxIcon::Exclamation,
                     BoxButtons::Ok);
        OfferRetry();
        return;
    }
    pageView_.SetProgressRange(0, 100);
    BytesDone = 0;
    totalBytes_ = GetFolderSize(source + "\\*.*");
    const std::string installRoot = InstallRoot(state);
    const std::string dataRoot = DataRoot(state, installRoot);
    if (!CheckCardSpace(installRoot)) {
        OfferRetry();
        return;
    }
    BackupUserData(dataRoot);

    state.ScriptText = ComposeInstallScript(installRoot, source);
    ParseDescriptor(state);
    pageView_.SetScriptViews(state.ScriptText, state.ScriptAuxText1, state.ScriptAuxText2);
    pageView_.ShowStatusLine("Ready");
    pageView_.SetControlState(InstallPageView::kButtonUpdateContents, false, false);
    pageView_.SetControlState(InstallPageView::kButtonUpdate, false, false);
    PostToOwner(XCM_RUNLINE, 0, 0);
}

void InstallToCard::BackupUserData(const std::string& dataRoot) {
    rows_.clear();
    backupFolder_ = CreateBackupFolder(backupId_);
    if (backupFolder_.empty()) {
        return;
    }
    if (State().ProductId == kVlkraProductId) {
        LowerCaseUserPathFormats(State());
    }
    // The rows are kept, so the restore puts back exactly what was saved.
    rows_ = UserFileRows(State(), dataRoot, backupFolder_);
    BackupUserFiles(rows_);
}

void InstallToCard::RestoreUserData(bool deleteBackup) {
    if (backupFolder_.empty()) {
        return;
    }
    RestoreUserFiles(rows_);
    if (deleteBackup) {
        DeleteFolderTree(backupFolder_);
        backupFolder_.clear();
        rows_.clear();
    }
}

void InstallToCard::CommandFailed() {
    // The engine has shown its error; the card holds part of the update. The
    // user's files go back onto it, and the backup stays where the user is
    // told to find it.
    RestoreUserData(false);
    abandoned_ = true;
    std::string text;
    if (backupFolder_.empty()) {
        text = LoadString(IDS_UPDATE_INCOMPLETE_NO_BACKUP);
    } else {
        text = FillTexts(LoadString(IDS_UPDATE_INCOMPLETE),
                         {platform::ToNativePath(backupFolder_).path});
    }
    Boxes().Show(text, kProductTitle, BoxIcon::Exclamation, BoxButtons::Ok);
}

void InstallToCard::Progress() {
    pageView_.SetProgressPosition(ProgressPosition(BytesDone.load(), totalBytes_));
}

void InstallToCard::FinishInstall() {
    RestoreUserData(true);
    ScriptDone();
    pageView_.SetControlState(InstallPageView::kButtonUpdateContents, false, false);
    pageView_.SetControlState(InstallPageView::kButtonUpdate, false, false);
    pageView_.SetControlState(InstallPageView::kButtonLeave, true, true);
    pageView_.SetControlState(InstallPageView::kButtonUpdateContents, true, true);
    State().ConfirmExit = 0;
    pageView_.FlashCaption();
    completed_ = true;
    Boxes().Show(kCompletedText, "", BoxIcon::Information, BoxButtons::Ok);
}
