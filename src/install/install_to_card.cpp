#include "install/install_to_card.h"

#include <algorithm>
#include <set>

#include "app/app_folders.h"
#include "app/descriptor.h"
#include "app/strings.h"
#include "install/card_file_system.h"
#include "install/card_space_check.h"
#include "install/copy_progress.h"
#include "install/file_utils.h"
#include "install/install_messages.h"
#include "install/install_paths.h"
#include "install/kept_card_files.h"
#include "install/text_fill.h"
#include "install/verified_copy.h"
#include "platform/file_system.h"
#include "platform/flush.h"
#include "platform/guid.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace {

constexpr const char* kTestFolderName = "\\.qvaTestDir";
constexpr const char* kVlkraProductId = "VLKRA002";
// The folder of the backup that holds the driver's other files of the
// navigation folder, by their paths below the delete line's folder.
constexpr const char* kOtherFilesFolder = "導航資料夾內的其他檔案";

// The folder a path names without its trailing backslashes.
std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

// Paths compared as the card does: ASCII letters without case.
std::string FoldedAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

InstallToCard::InstallToCard(WizardState& state, MessageBoxService& boxes, InstallPageView& view)
    : CXCopyUtilityUI(state, boxes, view), pageView_(view) {
    state.InstallTarget.clear();
}

InstallToCard::~InstallToCard() {
    StopCommand();
    if (!abandoned_ && !completed_) {
        RestoreUserData();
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
                EndPageWith(PageEnd::InstallUpdateContents);
            } else if (wParam == InstallPageView::kButtonLeave) {
                if (!State().WorkFolder.empty()) {
                    DeleteFolderTree(State().WorkFolder);
                }
                EndPageWith(PageEnd::InstallLeave);
            }
            return;
        case XCM_STEP:
            if (wParam == static_cast<uintptr_t>(kStepProgress)) {
                Progress();
            } else if (wParam == static_cast<uintptr_t>(kStepStopped)) {
                // The wizard is being left. A stop the page's close has
                // already reported does not end the page a second time.
                if (StopInstall()) {
                    EndPageWith(PageEnd::InstallStopped);
                }
            }
            return;
        case XCM_RUNLINE:
            // An install that was given up runs no further line.
            if (!abandoned_) {
                RunLine(static_cast<int>(wParam));
            }
            return;
        case XCM_COMMANDDONE:
            if (abandoned_) {
                return;
            }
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

bool InstallToCard::CheckCardSpace(const CardSurvey& survey) {
    if (CardHoldsImage(survey.space)) {
        return true;
    }
    Boxes().Show(CardTooSmallText(survey.space), kProductTitle, BoxIcon::Exclamation,
                 BoxButtons::Ok);
    return false;
}

void InstallToCard::StartInstall() {
    WizardState& state = State();
    scriptStarted_ = false;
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
    // From here on the install watches that the card stays the one it began
    // with: nothing is written where a card was taken away.
    TargetVolume.Remember(state.InstallTarget + "\\");
    if (!TakeCard()) {
        OfferRetry();
        return;
    }
    pageView_.SetProgressRange(0, 100);
    BytesDone = 0;
    totalBytes_ = GetFolderSize(source + "\\*.*");
    const std::string installRoot = InstallRoot(state);
    const std::string dataRoot = DataRoot(state, installRoot);
    if (state.ProductId == kVlkraProductId) {
        LowerCaseUserPathFormats(state);
    }
    // The user's files the card holds now; they go back after the copy. An
    // interrupted update's files are the ones it saved.
    std::vector<UserFileRow> onCard;
    if (resuming_) {
        AdoptSavedData(lock_.Found());
    } else {
        onCard = RowsWithCardFiles(UserFileRows(state, dataRoot, std::string()));
    }
    std::set<std::string> putBack;
    for (const UserFileRow& row : resuming_ ? rows_ : onCard) {
        putBack.insert(platform::ToNativePath(row.cardFile).path);
    }
    // The delete line works on InstallRoot + "\"; measuring from the same
    // text keeps the paths the navigation folder is looked for in equal.
    // A FAT or exFAT card gives every file whole clusters and cannot hold
    // every name: both are found before anything on the card changes.
    const CardFileSystem cardFs = ExamineCardFileSystem(state.InstallTarget + "\\");
    if (const std::optional<ImageNameProblem> problem = CheckImageNames(source, cardFs)) {
        Boxes().Show(ImageNameProblemText(*problem), kProductTitle, BoxIcon::Exclamation,
                     BoxButtons::Ok);
        lock_.Withdraw();
        OfferRetry();
        return;
    }
    const uint64_t imageRoom =
        cardFs.clusterBytes > 1 ? ImageRoomOnCard(source, cardFs.clusterBytes) : totalBytes_;
    const CardSurvey survey = SurveyCard(*this, installRoot + "\\", source, state.NaviFolder,
                                         imageRoom, putBack, cardFs.clusterBytes);
    if (!CheckCardSpace(survey)) {
        lock_.Withdraw();
        OfferRetry();
        return;
    }
    // The driver's other files inside the navigation folder go with the
    // backup; an interrupted update's were saved the first time.
    std::vector<UserFileRow> otherFiles;
    if (!resuming_) {
        const std::string base = WithoutTrailingSlashes(installRoot) + "\\";
        for (const RemovedFile& file : DriversOtherFiles(survey.removed, source, putBack,
                                                         DriverTable(installRoot, dataRoot))) {
            otherFiles.push_back({base + file.relative, file.relative, true});
        }
    }
    clusterBytes_ = cardFs.clusterBytes > 1 ? cardFs.clusterBytes : 1;
    if (!resuming_ && !SaveUserData(dataRoot, onCard, otherFiles)) {
        lock_.Withdraw();
        OfferRetry();
        return;
    }
    if (!KeepCardFiles(FilesToKeep(survey.removed, source, putBack))) {
        if (!resuming_) {
            DropSavedData();
        }
        lock_.Withdraw();
        OfferRetry();
        return;
    }
    if (!resuming_ && !RecordUpdate()) {
        DropSavedData();
        lock_.Withdraw();
        OfferRetry();
        return;
    }
    RecordStep(kStepBackupDone);

    state.ScriptText = ComposeInstallScript(installRoot, source);
    ParseDescriptor(state);
    pageView_.SetScriptViews(state.ScriptText, state.ScriptAuxText1, state.ScriptAuxText2);
    pageView_.ShowStatusLine("Ready");
    pageView_.SetControlState(InstallPageView::kButtonUpdateContents, false, false);
    pageView_.SetControlState(InstallPageView::kButtonUpdate, false, false);
    scriptStarted_ = true;
    RecordStep(kStepDeleteStarted);
    PostToOwner(XCM_RUNLINE, 0, 0);
}

bool InstallToCard::StopInstall() {
    if (!scriptStarted_ || completed_ || abandoned_) {
        return false;
    }
    StopCommand();
    if (CardGone()) {
        EndIncomplete(CardGoneText(ShownBackup()));
        return true;
    }
    // As far as they can: the backup stays and the message names it.
    RestoreUserData();
    EndIncomplete(StoppedText(ShownBackup()));
    return true;
}

bool InstallToCard::SaveUserData(const std::string& dataRoot,
                                 const std::vector<UserFileRow>& rowsOnCard,
                                 const std::vector<UserFileRow>& otherFiles) {
    rows_.clear();
    others_.clear();
    othersLeft_.clear();
    backupFolder_.clear();
    if (rowsOnCard.empty() && otherFiles.empty()) {
        return true;  // nothing of the user's on the card: nothing to keep safe
    }
    if (backupId_.empty()) {
        // Never the application-data folder itself: it is deleted with the backup.
        backupId_ = platform::NewGuidText();
    }
    const std::string base = BackupBaseFolder(State());
    const std::string folder = base.empty() ? std::string() : base + "\\" + backupId_ + "\\";
    // Only the rows whose file the card holds are saved and put back.
    std::vector<UserFileRow> rows;
    for (const UserFileRow& row : UserFileRows(State(), dataRoot, folder)) {
        for (const UserFileRow& present : rowsOnCard) {
            if (present.cardFile == row.cardFile) {
                rows.push_back(row);
                break;
            }
        }
    }
    // Each other file keeps its path below the delete line's folder.
    std::vector<UserFileRow> others = otherFiles;
    for (UserFileRow& other : others) {
        other.backupFile = folder + kOtherFilesFolder + "\\" + other.backupFile;
    }
    if (!SaveOnPc(
            folder, CardFileBytes(rows) + CardFileBytes(others),
            [&] {
                std::optional<FileFailure> failure = BackupUserFiles(rows);
                return failure ? failure : BackupUserFiles(others);
            },
            BackupFailedText)) {
        return false;
    }
    backupFolder_ = folder;
    rows_ = rows;
    others_ = others;
    return true;
}

bool InstallToCard::KeepCardFiles(const std::vector<RemovedFile>& files) {
    keptFolder_.clear();
    if (files.empty()) {
        return true;
    }
    const std::string base = BackupBaseFolder(State());
    const std::string folder = base.empty() ? std::string() : NewKeptFolder(base);
    uint64_t needed = 0;
    for (const RemovedFile& file : files) {
        needed += file.size;
    }
    if (!SaveOnPc(
            folder, needed, [&] { return SaveKeptFiles(files, folder); }, KeptFailedText)) {
        return false;
    }
    keptFolder_ = folder;
    return true;
}

bool InstallToCard::SaveOnPc(const std::string& folder, uint64_t needed,
                             const std::function<std::optional<FileFailure>()>& save,
                             std::string (*failedText)(const std::string&, const std::string&)) {
    auto fail = [&](const std::string& reason) {
        Boxes().Show(failedText(folder, reason), kProductTitle, BoxIcon::Exclamation,
                     BoxButtons::Ok);
        return false;
    };
    if (folder.empty()) {
        return fail(NoApplicationDataReason());
    }
    if (const uint32_t error = MakeParentFolders(folder); error != platform::kErrorSuccess) {
        return fail(FolderFailureReason(error));
    }
    platform::DiskSpace disk;
    if (platform::GetDiskFreeSpace(folder, disk) == platform::kErrorSuccess &&
        disk.freeBytesAvailable < needed) {
        DeleteFolderTree(folder);
        return fail(NoRoomReason(needed, disk.freeBytesAvailable));
    }
    if (const std::optional<FileFailure> failure = save()) {
        // What was saved goes: the card still holds every file.
        DeleteFolderTree(folder);
        return fail(SaveFailureReason(*failure));
    }
    // What was saved must be on the PC's disk before the card loses it.
    if (const uint32_t error = platform::FlushFolderTree(folder);
        error != platform::kErrorSuccess) {
        DeleteFolderTree(folder);
        return fail(FolderFailureReason(error));
    }
    return true;
}

void InstallToCard::EndPageWith(PageEnd end) {
    pageView_.EndPage(static_cast<int>(ResultOf(end)));
}

void InstallToCard::DropSavedData() {
    if (!backupFolder_.empty()) {
        DeleteFolderTree(backupFolder_);
    }
    backupFolder_.clear();
    rows_.clear();
    others_.clear();
}

bool InstallToCard::CardGone() const {
    return TargetVolume.Check() != platform::kErrorSuccess;
}

std::optional<FileFailure> InstallToCard::RestoreUserData() {
    if (rows_.empty() && others_.empty()) {
        return std::nullopt;
    }
    if (CardGone()) {
        FileFailure gone;
        gone.error = platform::kErrorMediaChanged;
        return gone;
    }
    std::optional<FileFailure> failure = RestoreUserFiles(
        rows_, TargetVolume, [this](const std::string& cardFile) { OnFilePutBack(cardFile); });
    if (failure && failure->error == platform::kErrorMediaChanged) {
        return failure;
    }
    std::optional<FileFailure> gone = RestoreOtherFiles();
    return failure ? failure : gone;
}

std::optional<FileFailure> InstallToCard::RestoreOtherFiles() {
    othersLeft_.clear();
    VerifiedCopy copy;
    copy.card = &TargetVolume;
    copy.makeFolders = true;
    copy.placed = [this](const std::string& cardFile) { OnFilePutBack(cardFile); };
    for (const UserFileRow& row : others_) {
        if (CardGone()) {
            FileFailure gone;
            gone.error = platform::kErrorMediaChanged;
            return gone;
        }
        // The new image comes first: a file without room stays on the PC.
        uint64_t size = 0;
        platform::GetFileSize(row.backupFile, size);
        const uint64_t room = (size + clusterBytes_ - 1) / clusterBytes_ * clusterBytes_;
        platform::DiskSpace disk;
        if (platform::GetDiskFreeSpace(State().InstallTarget + "\\", disk) !=
                platform::kErrorSuccess ||
            disk.freeBytesAvailable < room) {
            othersLeft_.push_back(row);
            continue;
        }
        if (std::optional<FileFailure> failure = copy(row.backupFile, row.cardFile)) {
            if (failure->error == platform::kErrorMediaChanged) {
                return failure;
            }
            othersLeft_.push_back(row);
        }
    }
    return std::nullopt;
}

DriverTablePlaces InstallToCard::DriverTable(const std::string& installRoot,
                                             const std::string& dataRoot) const {
    const std::string base = FoldedAscii(WithoutTrailingSlashes(installRoot) + "\\");
    const std::string root = FoldedAscii(WithoutTrailingSlashes(dataRoot));
    std::vector<std::string> cardFiles;
    for (const UserFileRow& row : UserFileRows(State(), dataRoot, std::string())) {
        cardFiles.push_back(row.cardFile);
    }
    // The rows the settings leave out are still the driver's table files.
    for (const std::string* format :
         {&State().MyPoiPathFormat, &State().RecentPathFormat, &State().ExtraPoiPathFormat}) {
        if (std::optional<std::string> file = FillPathFormat(*format, dataRoot)) {
            cardFiles.push_back(*file);
        }
    }
    DriverTablePlaces table;
    for (const std::string& cardFile : cardFiles) {
        const std::string file = FoldedAscii(cardFile);
        if (!StartsWith(file, base)) {
            continue;
        }
        table.files.insert(file.substr(base.size()));
        const std::string folder = file.substr(0, file.rfind('\\'));
        if (folder != root && folder.size() > base.size()) {
            table.folders.insert(folder.substr(base.size()));
        }
    }
    return table;
}

bool InstallToCard::FlushCard() {
    return !CardGone() &&
           platform::FlushVolume(State().InstallTarget + "\\") == platform::kErrorSuccess &&
           !CardGone();
}

void InstallToCard::EndIncomplete(const std::string& message) {
    abandoned_ = true;
    // The marks stay: the next install finishes this update.
    lock_.Release();
    ShowStatus(kIncompleteStatus);
    Boxes().Show(message + KeptNote(keptFolder_), kProductTitle, BoxIcon::Exclamation,
                 BoxButtons::Ok);
}

void InstallToCard::CommandFailed() {
    // The engine has shown its error (or the card went); the card holds part
    // of the update. The user's files go back onto it, and the backup stays
    // where the user is told to find it.
    if (CardGone()) {
        EndIncomplete(CardGoneText(ShownBackup()));
        return;
    }
    RestoreUserData();
    std::string text;
    if (ShownBackup().empty()) {
        text = LoadString(IDS_UPDATE_INCOMPLETE_NO_BACKUP);
    } else {
        text = FillTexts(LoadString(IDS_UPDATE_INCOMPLETE), {ShownFolder(backupFolder_)});
    }
    EndIncomplete(text);
}

void InstallToCard::Progress() {
    pageView_.SetProgressPosition(ProgressPosition(BytesDone.load(), totalBytes_));
}

void InstallToCard::FinishInstall() {
    // The user's files go back only onto the card the install began with,
    // and the end is reported only while that card is still there.
    // The new data reaches the card before the driver's files go onto it.
    if (!FlushCard()) {
        EndIncomplete(CardGoneText(ShownBackup()));
        return;
    }
    RecordStep(kStepCopyDone);
    if (const std::optional<FileFailure> failure = RestoreUserData()) {
        EndIncomplete(CardGone()
                          ? CardGoneText(ShownBackup())
                          : PutBackFailedText(PutBackFailureReason(*failure), ShownBackup()));
        return;
    }
    // Only what the card has really stored lets the saved copies go.
    if (!FlushCard()) {
        EndIncomplete(CardGoneText(ShownBackup()));
        return;
    }
    RecordStep(kStepPutBackDone);
    othersFolder_.clear();
    if (!othersLeft_.empty()) {
        // The ones that went back need no copy; the rest move out of the
        // backup into a folder of their own, which the last message names.
        for (const UserFileRow& row : others_) {
            if (std::find_if(othersLeft_.begin(), othersLeft_.end(), [&](const UserFileRow& left) {
                    return left.backupFile == row.backupFile;
                }) == othersLeft_.end()) {
                platform::DeleteFile(row.backupFile);
            }
        }
        const std::string saved = backupFolder_ + kOtherFilesFolder;
        const std::string base = BackupBaseFolder(State());
        const std::string target = WithoutTrailingSlashes(NewKeptFolder(base));
        if (MakeParentFolders(target) == platform::kErrorSuccess &&
            platform::MoveFile(saved, target) == platform::kErrorSuccess) {
            othersFolder_ = target + "\\";
        } else {
            // They stay in the backup folder, which then stays too.
            othersFolder_ = saved + "\\";
            backupFolder_.clear();
        }
    }
    DropSavedData();
    // The update is whole: its marks go, and the card stores that too.
    lock_.Finish();
    FlushCard();
    ScriptDone();
    pageView_.SetControlState(InstallPageView::kButtonUpdateContents, false, false);
    pageView_.SetControlState(InstallPageView::kButtonUpdate, false, false);
    pageView_.SetControlState(InstallPageView::kButtonLeave, true, true);
    pageView_.SetControlState(InstallPageView::kButtonUpdateContents, true, true);
    State().ConfirmExit = 0;
    pageView_.FlashCaption();
    completed_ = true;
    Boxes().Show(CompletedText() + KeptNote(keptFolder_) + OthersLeftNote(othersFolder_), "",
                 BoxIcon::Information, BoxButtons::Ok);
}

bool InstallToCard::TakeCard() {
    resuming_ = false;
    switch (lock_.Take(State().InstallTarget + "\\")) {
        case UpdateLock::Outcome::New:
            return true;
        case UpdateLock::Outcome::Interrupted:
            resuming_ = true;
            backupId_ = lock_.Found().id;
            Boxes().Show(InterruptedUpdateText(lock_.Found().backupFolder), kProductTitle,
                         BoxIcon::Exclamation, BoxButtons::Ok);
            if (const uint32_t error = lock_.Resume(); error != platform::kErrorSuccess) {
                lock_.Release();
                Boxes().Show(MarkFailedText(error), kProductTitle, BoxIcon::Exclamation,
                             BoxButtons::Ok);
                return false;
            }
            return true;
        case UpdateLock::Outcome::Busy:
            Boxes().Show(CardBusyText(), kProductTitle, BoxIcon::Exclamation, BoxButtons::Ok);
            return false;
        case UpdateLock::Outcome::Failed:
            break;
    }
    Boxes().Show(MarkFailedText(lock_.Error()), kProductTitle, BoxIcon::Exclamation,
                 BoxButtons::Ok);
    return false;
}

void InstallToCard::AdoptSavedData(const UpdateJournalRecord& record) {
    rows_.clear();
    others_.clear();
    othersLeft_.clear();
    backupFolder_.clear();
    if (record.backupFolder.empty() ||
        platform::GetFileAttributes(record.backupFolder) == platform::kInvalidFileAttributes) {
        return;
    }
    for (const UpdateJournalRecord::SavedFile& file : record.saved) {
        const uint32_t attributes = platform::GetFileAttributes(file.backupFile);
        if (attributes != platform::kInvalidFileAttributes &&
            (attributes & platform::kAttributeDirectory) == 0) {
            // The card may stand in another drive this time.
            const UserFileRow row{State().InstallTarget + file.cardFile, file.backupFile, true};
            const bool other = StartsWith(file.backupFile, record.backupFolder + kOtherFilesFolder);
            (other ? others_ : rows_).push_back(row);
        }
    }
    backupFolder_ = record.backupFolder;
}

bool InstallToCard::RecordUpdate() {
    UpdateJournalRecord record;
    record.id = backupId_;
    record.backupFolder = backupFolder_;
    record.naviFolder = State().NaviFolder;
    record.productId = State().ProductId;
    record.modelCode = State().ModelCode;
    record.cardMapDate = State().CardMapDate;
    const size_t drive = State().InstallTarget.size();
    for (const std::vector<UserFileRow>* rows : {&rows_, &others_}) {
        for (const UserFileRow& row : *rows) {
            record.saved.push_back({row.cardFile.substr(drive), row.backupFile});
        }
    }
    const uint32_t error = lock_.Record(record);
    if (error == platform::kErrorSuccess) {
        return true;
    }
    Boxes().Show(MarkFailedText(error), kProductTitle, BoxIcon::Exclamation, BoxButtons::Ok);
    return false;
}

void InstallToCard::RecordStep(const char* step) {
    // A journal line that cannot be written loses only the detail of the
    // step: the marker on the card still says the update is under way.
    lock_.Step(step);
    OnUpdateStep(step);
}

std::string InstallToCard::ShownBackup() const {
    if (backupFolder_.empty() ||
        platform::GetFileAttributes(backupFolder_) == platform::kInvalidFileAttributes) {
        return std::string();
    }
    return backupFolder_;
}

void InstallToCard::ReportStep(int code, int value) {
    if (code == kStepCommandEnded && IsCopyKind(CommandKind)) {
        // A failure shows again in the flush after the script.
        platform::FlushVolume(State().InstallTarget + "\\");
    }
    CXCopyUtilityUI::ReportStep(code, value);
}
