/*
 * Runs the extraction page. It creates a DecompressSession, starts the extraction worker on it,
 * then reacts to the messages posted to the page: it copies the session's status text and growing
 * log into the page and enables the second or the OK button. Next checks the extracted card image
 * and ends the page with one of the extraction results. A Next that arrives while a box of this
 * page is open is held and replayed once the box closes.
 */
#include "pages/CDecompressDlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "app/page_table.h"
#include "app/strings.h"
#include "extract/card_image_check.h"
#include "extract/decompress_worker.h"
#include "pages/TemplateWidgets.h"

CDecompressDlg::CDecompressDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(314, services, rect, parent),
      session_(std::make_shared<DecompressSession>(services_.state, Poster(), services_.boxes)) {
    SetBackground(309);
    StartDecompressWorker(session_);
    worker_ = CurrentWorker(services_.state);
    ShowStatusLine();
    // Both buttons start hidden and disabled.
    for (int id : {kControlSecond, kControlOk}) {
        EnableControl(id, false);
        ShowControl(id, false);
    }
    InitPage(Placement::Always);
}

void CDecompressDlg::ShowStatusLine() {
    SetControlText(kStatusLine, QString::fromStdString(session_->StatusText()));
}

void CDecompressDlg::ShowLog() {
    auto* box = ControlAs<QPlainTextEdit>(kLogBox);
    if (box == nullptr) {
        return;
    }
    const std::string log = session_->LogText();
    // A log shorter than what is shown means it started over, so the box is cleared and refilled.
    // Example: with 100 bytes shown, a 150-byte log appends bytes 100 to 149, while a 40-byte log
    // clears the box and inserts all 40.
    if (log.size() < shownLogBytes_) {
        box->clear();
        shownLogBytes_ = 0;
    }
    if (log.size() > shownLogBytes_) {
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        end.insertText(EditBoxText(log.substr(shownLogBytes_)));
        shownLogBytes_ = log.size();
    }
    box->moveCursor(QTextCursor::End);
    box->ensureCursorVisible();
}

void CDecompressDlg::ShowBox(const std::string& text, BoxIcon icon) {
    // boxOpen_ is true only while Show runs. A Next arriving then sets nextWaiting_, and it is
    // replayed here as an OK command once the box closes.
    boxOpen_ = true;
    services_.boxes.Show(text, "", icon, BoxButtons::Ok);
    boxOpen_ = false;
    if (nextWaiting_) {
        nextWaiting_ = false;
        PostCommand(kControlOk);
    }
}

void CDecompressDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kMsgNoValidArchive: {
            const std::string text = LoadString(IDS_NO_VALID_ARCHIVE);
            session_->SetStatusText(text);
            ShowStatusLine();
            EnableControl(kControlSecond, true);
            EnableControl(kControlOk, false);
            ShowBox(text, BoxIcon::Stop);
            return;
        }
        // While the worker makes progress, neither button can be used.
        case kMsgNewStatus:
            ShowLog();
            ShowStatusLine();
            EnableControl(kControlSecond, false);
            EnableControl(kControlOk, false);
            return;
        case kMsgAllExtracted:
            // The completion handling runs before the log and status are read, so they show its
            // outcome; then OK is enabled and the page comes to the front.
            HandleDecompressCompletion(*session_);
            ShowLog();
            ShowStatusLine();
            EnableControl(kControlSecond, false);
            EnableControl(kControlOk, true);
            raise();
            activateWindow();
            return;
        case kMsgLogRefresh:
            ShowLog();
            return;
        case kMsgDecompressFailed: {
            raise();
            activateWindow();
            ShowStatusLine();
            ShowLog();
            EnableControl(kControlSecond, true);
            EnableControl(kControlOk, false);
            const WizardState& state = services_.state;
            // Only these two statuses, and only with a message, get a box; other failures show
            // just the status line and the log.
            if ((state.DecompressStatus == kStatusUnsupportedPackage ||
                 state.DecompressStatus == kStatusExtractionFailed) &&
                !state.DecompressMessage.empty()) {
                ShowBox(state.DecompressMessage, BoxIcon::Stop);
            }
            return;
        }
        default:
            CKioskDialog::OnMessage(message, wParam, lParam);
    }
}

void CDecompressDlg::Next() {
    if (boxOpen_) {
        // The user reads the failure first; the check's own box follows.
        nextWaiting_ = true;
        return;
    }
    // A good card image leads on; otherwise the user is told, and the page ends as unable to
    // update.
    if (CheckExtractedImage(*session_)) {
        EndPage(ResultOf(PageEnd::ExtractionNext));
        return;
    }
    services_.boxes.Show(LoadString(IDS_CANNOT_UPDATE_VERSION), "", BoxIcon::Exclamation,
                         BoxButtons::Ok);
    EndPage(ResultOf(PageEnd::ExtractionCannotUpdate));
}

void CDecompressDlg::OnCommand(int controlId) {
    switch (controlId) {
        case kControlOk:
            Next();
            return;
        case kControlSecond:
            EndPage(ResultOf(PageEnd::ExtractionCancel));
            return;
        default:
            CKioskDialog::OnCommand(controlId);
    }
}

// Closing the window ends the page with its own result, distinct from the second button's cancel.
void CDecompressDlg::OnCancel() {
    EndPage(ResultOf(PageEnd::ExtractionClose));
}
