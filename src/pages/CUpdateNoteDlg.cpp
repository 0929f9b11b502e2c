/*
 * Shows the installed update's release note in edit box 1011, with the second button hidden and
 * disabled. Finish ends the page with the UpdateNotesFinish result.
 */
#include "pages/CUpdateNoteDlg.h"

#include <QPlainTextEdit>

#include "app/page_table.h"
#include "pages/TemplateWidgets.h"
#include "pages/release_note.h"

CUpdateNoteDlg::CUpdateNoteDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(336, services, rect, parent) {
    SetBackground(337);
    EnableControl(kControlSecond, false);
    ShowControl(kControlSecond, false);
    const ReleaseNote note = ReadReleaseNote(services_.state);
    // The path is kept for NotePath even when the template has no box 1011 to show the text in.
    notePath_ = note.path;
    if (auto* box = ControlAs<QPlainTextEdit>(1011)) {
        // Long lines wrap: a driver should not have to scroll sideways to read.
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setPlainText(EditBoxText(note.text));
        box->setAccessibleName(QStringLiteral("地圖更新內容說明"));
    }
    // Always moves the page to the shared rectangle's left and top even when they are zero.
    InitPage(Placement::Always);
}

void CUpdateNoteDlg::OnCommand(int controlId) {
    if (controlId == kControlOk) {
        EndPage(ResultOf(PageEnd::UpdateNotesFinish));
        return;
    }
    CKioskDialog::OnCommand(controlId);
}
