/*
 * Shows the insert-card picture with Back hidden and an empty red note, and checks for a removable
 * drive on each timer tick. Finding a drive acts exactly like pressing Next.
 */
#include "pages/CInsertCardDlg.h"

#include <QLabel>

#include "app/page_table.h"
#include "pages/drive_watch.h"
#include "pages/page_texts.h"

namespace {
constexpr int kNote = 1019;
}  // namespace

CInsertCardDlg::CInsertCardDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(334, services, rect, parent) {
    SetBackground(310);
    setAccessibleDescription(QString::fromUtf8(kInsertCardPictureText));
    ShowControl(kControlSecond, false);
    if (auto* note = ControlAs<QLabel>(kNote)) {
        QPalette red = note->palette();
        red.setColor(QPalette::WindowText, QColor(255, 0, 0));
        note->setPalette(red);
        note->setText(QString());  // NoteText stays empty
    }
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &CInsertCardDlg::CheckForDrive);
    watch_.start();
    InitPage(Placement::Always);
}

void CInsertCardDlg::CheckForDrive() {
    // Ended() keeps a tick that arrives after the page has ended from ending it again.
    if (!Ended() && RemovableDriveAvailable()) {
        watch_.stop();
        OnCommand(kControlOk);
    }
}

void CInsertCardDlg::OnCommand(int controlId) {
    if (controlId == kControlOk) {
        // The timer stops before the page ends, so no further tick can issue a second end.
        watch_.stop();
        EndPage(ResultOf(PageEnd::InsertCardNext));
        return;
    }
    CKioskDialog::OnCommand(controlId);
}
