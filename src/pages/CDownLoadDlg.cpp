/*
 * Runs the download page. The constructor sets up the bar, the version and the status controls,
 * then posts the page a start message. Start launches the download worker with a link to this
 * page. Each repaint message copies the shared status's progress, text and next-enabled flag into
 * the controls. The buttons end the page with a next, back or leave result.
 */
#include "pages/CDownLoadDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "app/page_table.h"
#include "download/download_texts.h"
#include "download/download_worker.h"

namespace {
// The start message reuses a notice id. Because it is posted rather than called, Start runs only
// once the message is delivered, after the constructor has returned.
constexpr int kStartMessage = kMsgNotice1;
}  // namespace

CDownLoadDlg::CDownLoadDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(361, services, rect, parent) {
    SetBackground(309);
    if (auto* bar = ControlAs<QProgressBar>(kProgressBar)) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    if (auto* version = ControlAs<QLabel>(kVersionText)) {
        // The version is appended to whatever text the template gave the label.
        version->setText(version->text() +
                         QString::fromStdString(services_.state.UpdateVersionText));
    }
    if (auto* status = ControlAs<QLabel>(kStatusText)) {
        status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        status->setWordWrap(true);
    }
    for (int id : {kControlLeave, kControlSecond, kControlOk}) {
        EnableControl(id, false);
        ShowControl(id, false);
    }
    PostMessage(kStartMessage);
    InitPage(Placement::Always);
}

void CDownLoadDlg::Start() {
    update();
    // The message-box service belongs to the application and outlives every
    // page and worker; the worker holds it without owning it.
    const std::shared_ptr<MessageBoxService> boxes(std::shared_ptr<MessageBoxService>(),
                                                   &services_.boxes);
    const DownloadStart start =
        StartDownload(services_.state, DownloadPageLink{Poster(), boxes, status_});
    // Without a worker, only Leave and the second button are shown; OK stays hidden.
    if (!start.started) {
        // The box has gone; the page keeps saying why there is no bar.
        SetControlText(kStatusText, QString::fromUtf8(kNothingToDownloadText));
        ShowControl(kProgressBar, false);
        for (int id : {kControlLeave, kControlSecond}) {
            EnableControl(id, true);
            ShowControl(id, true);
        }
        return;
    }
    worker_ = start.worker;
    EnableControl(kControlOk, false);
    EnableControl(kControlSecond, false);
}

void CDownLoadDlg::ShowStatus() {
    if (auto* bar = ControlAs<QProgressBar>(kProgressBar)) {
        // The progress is clamped to the bar's range of 0 to 100: a status of 130 shows 100, and
        // one of -5 shows 0.
        bar->setValue(std::clamp(status_->Progress(), bar->minimum(), bar->maximum()));
    }
    SetControlText(kStatusText, QString::fromStdString(status_->StatusText()));
    EnableControl(kControlOk, status_->NextEnabled());
    update();
}

void CDownLoadDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kStartMessage:
            Start();
            return;
        case kMsgRepaint:
            ShowStatus();
            return;
        default:
            CKioskDialog::OnMessage(message, wParam, lParam);
    }
}

void CDownLoadDlg::OnCommand(int controlId) {
    switch (controlId) {
        case kControlOk:
            // The status is copied into the controls once more before the page ends.
            ShowStatus();
            EndPage(ResultOf(PageEnd::DownloadNext));
            return;
        case kControlSecond:
            EndPage(ResultOf(PageEnd::DownloadBack));
            return;
        case kControlLeave:
            EndPage(ResultOf(PageEnd::DownloadLeave));
            return;
        default:
            CKioskDialog::OnCommand(controlId);
    }
}
