/*
 * Runs one extraction of a navigation package on the worker thread and reports to the decompress
 * page through posted notices. RunDecompressWorker picks the downloaded or the user package path
 * from UpdateType. Each path extracts its archives into ExtractRoot + SDCardFolder + a DestDir
 * entry and ends in Complete or in a failure or stop notice. Unless the run was cancelled, it then
 * deletes the log when the run did not complete and posts a press of Next. The page later calls
 * HandleDecompressCompletion, which adds the summary and writes a fresh log.
 */
#include "extract/decompress_worker.h"

#include <charconv>

#include "app/strings.h"
#include "app/wizard_state.h"
#include "extract/archive_discovery.h"
#include "extract/ascii_text.h"
#include "extract/decompress_log.h"
#include "extract/decompress_session.h"
#include "extract/extract_archive.h"
#include "extract/extract_placement.h"
#include "install/file_utils.h"
#include "platform/file_system.h"

namespace {

enum class RunEnd {
    Completed,  // everything extracted; the log is already deleted
    Stopped,    // ended early after a notice
    Cancelled,  // the page asked the worker to stop: nothing more happens
};

// The text is stored before the notice is posted, so the page finds it when it reads StatusText on
// kMsgNewStatus.
void ShowStatus(DecompressSession& session, const std::string& text) {
    session.SetStatusText(text);
    session.Post(kMsgNewStatus);
}

void ShowExtracting(DecompressSession& session, const std::string& name) {
    ShowStatus(session, FillTemplate(LoadString(IDS_EXTRACTING_FILE), {name}));
}

void FailureSteps(DecompressSession& session) {
    WizardState& state = session.state();
    session.SetStatusText(LoadString(IDS_EXTRACT_FAILED_STATUS));
    // Status and message go into the shared state before the failure notice is posted, so the page
    // can read them when it handles the notice.
    state.DecompressStatus = kStatusExtractionFailed;
    // A full disk is no fault of the download: say so, or the driver
    // downloads the package again for nothing.
    std::string box = session.TakeFailureBox();
    state.DecompressMessage = box.empty() ? LoadString(IDS_EXTRACT_FAILED_BOX) : std::move(box);
    session.Post(kMsgDecompressFailed);
}

void DeleteDecompressLog(const WizardState& state) {
    // Without a root the bare name would be the current folder's file.
    if (!state.ExtractRoot.empty()) {
        platform::DeleteFile(state.ExtractRoot + kDecompressLogName);
    }
}

// The log goes before the completion notice, so that the page's new log,
// written when it handles the notice, is never deleted afterwards.
RunEnd Complete(DecompressSession& session) {
    session.SetStatusText(LoadString(IDS_ALL_FILES_EXTRACTED));
    DeleteDecompressLog(session.state());
    session.Post(kMsgAllExtracted);
    return RunEnd::Completed;
}

RunEnd DownloadedPackageRun(DecompressSession& session) {
    WizardState& state = session.state();
    // An empty set base name leaves no downloaded package to look for, so the page gets the
    // no-archive notice.
    if (DownloadedSetBaseName(state).empty()) {
        session.Post(kMsgNoValidArchive);
        return RunEnd::Stopped;
    }
    // Both archives need their destination folder.
    if (state.DestDir.size() < 2) {
        FailureSteps(session);
        return RunEnd::Stopped;
    }
    const std::string downloads = DownloadFolder(state);
    // Only this model code first extracts the separate update executable into DestDir[1], under
    // the work folder, or under the download folder when WorkFolderName is empty.
    if (state.ModelCode == "TR27") {
        ShowExtracting(session, state.UpdateExeName);
        const std::string folder = state.WorkFolderName.empty() ? downloads : state.WorkFolder;
        const ExtractOutcome outcome =
            ExtractArchiveTo(session, folder + state.DestDir[1], downloads + state.UpdateExeName);
        if (outcome == ExtractOutcome::Cancelled) {
            return RunEnd::Cancelled;
        }
        // The shortened name, for example UPD for UPD.exe, replaces the stored one whether the
        // extraction succeeded or failed.
        state.UpdateExeName = ShortenUpdateExeName(state.UpdateExeName);
        if (outcome == ExtractOutcome::Failed) {
            FailureSteps(session);
        }
    }
    DownloadedPackage package;
    if (FindDownloadedPackage(state, session.boxes(), package) != DiscoveryResult::Found ||
        !PrepareExtractRoot(state, PackageKind::Downloaded)) {
        session.Post(kMsgNoValidArchive);
        return RunEnd::Stopped;
    }
    const std::string image = state.ExtractRoot + state.SDCardFolder;
    ShowExtracting(session, package.setDisplayName);
    // Stored in state as well as used here: the card image path plus DestDir[0].
    state.FirstExtractFolder = image + state.DestDir[0];
    ExtractOutcome outcome =
        ExtractArchiveTo(session, state.FirstExtractFolder, downloads + package.firstVolume);
    if (outcome != ExtractOutcome::Succeeded) {
        if (outcome == ExtractOutcome::Failed) {
            FailureSteps(session);
        }
        // After the failure notice, Failed becomes Stopped; Cancelled passes through, so the
        // worker posts nothing more.
        return outcome == ExtractOutcome::Cancelled ? RunEnd::Cancelled : RunEnd::Stopped;
    }
    // The tab folder is moved up between the two archives, once the first archive is fully
    // extracted.
    if (state.MoveTSTtabToUpLevel != 0 && MoveTSTtabUp(session) == EntryReport::Cancelled) {
        return RunEnd::Cancelled;
    }
    ShowExtracting(session, package.singleArchive);
    outcome =
        ExtractArchiveTo(session, image + state.DestDir[1], downloads + package.singleArchive);
    if (outcome != ExtractOutcome::Succeeded) {
        if (outcome == ExtractOutcome::Failed) {
            FailureSteps(session);
        }
        return outcome == ExtractOutcome::Cancelled ? RunEnd::Cancelled : RunEnd::Stopped;
    }
    return Complete(session);
}

RunEnd UserPackageRun(DecompressSession& session) {
    WizardState& state = session.state();
    WorkList list;
    std::string packageFolder;
    if (BuildWorkList(state, session.boxes(), list, packageFolder) != DiscoveryResult::Found) {
        session.Post(kMsgNoValidArchive);
        return RunEnd::Stopped;
    }
    // Item i lands in DestDir entry i.
    if (state.DestDir.size() < list.size()) {
        FailureSteps(session);
        return RunEnd::Stopped;
    }
    PrepareExtractRoot(state, PackageKind::User);
    for (size_t i = 0; i < list.size(); ++i) {
        ShowExtracting(session, list[i].displayName);
        const ExtractOutcome outcome =
            ExtractArchiveTo(session, state.ExtractRoot + state.SDCardFolder + state.DestDir[i],
                             packageFolder + list[i].archiveName);
        if (outcome == ExtractOutcome::Cancelled) {
            return RunEnd::Cancelled;
        }
        if (outcome == ExtractOutcome::Failed) {
            FailureSteps(session);
            return RunEnd::Stopped;
        }
    }
    return Complete(session);
}

void MarkAndroidPackage(WizardState& state) {
    state.AndroidPackage = 1;
    state.KeepRecent = 0;
    state.ExtraPoiPresent = 0;
}

std::string TwoDecimals(double value) {
    char buffer[64];
    // Fixed notation with two decimals: 1.5 gives 1.50, and the string ends where to_chars stopped
    // writing.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ShortenUpdateExeName(const std::string& name) {
    // Finds the first "exe" anywhere in the name: Map_v2.exe has it at 7 and gives Map_v2. At
    // position 0 there is no character before it to drop, so the name stays as it is.
    const size_t exe = name.find("exe");
    if (exe == std::string::npos || exe == 0) {
        return name;
    }
    return name.substr(0, exe - 1);
}

void RunDecompressWorker(DecompressSession& session) {
    WizardState& state = session.state();
    // A status left by an earlier run must not count against this one.
    state.DecompressStatus = 0;
    state.DecompressMessage.clear();
    // Stays Stopped for an unknown UpdateType, so that path also deletes the log and presses Next.
    RunEnd end = RunEnd::Stopped;
    if (state.UpdateType == "OBU" || state.UpdateType == "OBU-And") {
        if (state.UpdateType == "OBU-And") {
            MarkAndroidPackage(state);
        }
        end = DownloadedPackageRun(session);
    } else if (state.UpdateType == "USER" || state.UpdateType == "USER-And") {
        if (state.UpdateType == "USER-And") {
            MarkAndroidPackage(state);
        }
        end = UserPackageRun(session);
    } else {
        state.DecompressStatus = kStatusUnsupportedPackage;
        state.DecompressMessage = LoadString(IDS_UNSUPPORTED_PACKAGE);
        session.Post(kMsgDecompressFailed);
    }
    // A cancelled run keeps the log and posts no Next, because the page has asked the worker to
    // stop.
    if (end == RunEnd::Cancelled) {
        return;
    }
    if (end != RunEnd::Completed) {
        // A completed run has already deleted the log in Complete, before its notice.
        DeleteDecompressLog(state);
    }
    session.Post(kMsgCommand, kNextButtonId, 0);
}

void StartDecompressWorker(const std::shared_ptr<DecompressSession>& session) {
    WizardState& state = session->state();
    session->SetStatusText(LoadString(IDS_PREPARING_DATA));
    session->ClearLog();
    state.ExtractedFileCount = 0;
    // The session is captured by value, which keeps a reference to it for as long as the run
    // lasts.
    StartWorker(state, [session] { RunDecompressWorker(*session); });
}

std::string ExtractSummaryLine(int fileCount, uint64_t totalBytes) {
    // Bytes divided by 2^30: 3221225472 bytes give 3.00.
    const double gigabytes = static_cast<double>(totalBytes) / static_cast<double>(1ull << 30);
    return FillTemplate(LoadString(IDS_EXTRACT_SUMMARY),
                        {std::to_string(fileCount), TwoDecimals(gigabytes)});
}

void HandleDecompressCompletion(DecompressSession& session) {
    const WizardState& state = session.state();
    const uint64_t size = GetFolderSize(state.ExtractRoot + state.SDCardFolder + "\\*.*");
    session.AppendLog(ExtractSummaryLine(state.ExtractedFileCount, size) + "\r\n");
    // LogIsToday was set during the extraction; a nonzero value makes WriteLog keep the existing
    // log.
    WriteLog(state, session.LogIsToday());
}
