#include "pages/CInstallToCardDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>

#include "app/page_table.h"
#include "install/script_view_text.h"
#include "pages/PageResources.h"
#include "pages/TemplateWidgets.h"

namespace {

std::string Utf8Of(const QString& text) {
    return text.toUtf8().toStdString();
}

// The script view holds one line break per line where the script's text has
// CR LF: a position in that text, less the pairs before it, is the view's.
int ViewPosition(const QString& scriptText, int position) {
    int pairs = 0;
    for (qsizetype i = 0; i + 1 < scriptText.size() && i + 1 < position; ++i) {
        if (scriptText[i] == QLatin1Char('\r') && scriptText[i + 1] == QLatin1Char('\n')) {
            ++pairs;
        }
    }
    return position - pairs;
}

}  // namespace

CInstallToCardDlg::CInstallToCardDlg(PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(332, services, rect, parent) {
    SetBackground(341);
    for (int id : {kScriptView, kFolderFilterView, kFileFilterView, kStatusControl}) {
        ShowControl(id, false);
    }
    install_ = std::make_unique<InstallToCard>(services_.state, services_.boxes, *this);
    install_->Initialise(*Poster());
    InitPage(Placement::Always);
}

// The install goes first: it stops a running command and puts the user's
// files back while the page's controls still exist.
CInstallToCardDlg::~CInstallToCardDlg() {
    install_.reset();
}

void CInstallToCardDlg::Handle(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    install_->HandleMessage(message, wParam, lParam);
    if (install_->Abandoned() && !Ended() && !abandonShown_) {
        // The copy failed and the user's files are back on the card: the
        // line under the bar must not read like a copy that went well, and
        // leaving is the one thing left to do, so it gets a button.
        abandonShown_ = true;
        ShowStatusLine(InstallToCard::kIncompleteStatus);
        EnableControl(kProgressBar, false);
        SetControlState(kControlLeave, true, true);
    }
}

void CInstallToCardDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Handle(message, wParam, lParam);
}

void CInstallToCardDlg::OnCommand(int controlId) {
    if (controlId == kControlCancel) {
        CKioskDialog::OnCommand(controlId);
        return;
    }
    Handle(kMsgCommand, static_cast<uintptr_t>(controlId), 0);
}

void CInstallToCardDlg::OnCancel() {
    // A close that stopped the copy: the user's files go back and the user
    // learns where their backup stays before the wizard ends.
    install_->StopInstall();
    CKioskDialog::OnCancel();
}

std::string CInstallToCardDlg::ScriptViewText() const {
    const auto* view = ControlAs<QPlainTextEdit>(kScriptView);
    return view == nullptr ? std::string() : ToScriptViewText(Utf8Of(view->toPlainText()));
}

std::string CInstallToCardDlg::FolderFilterText() const {
    const auto* view = ControlAs<QLineEdit>(kFolderFilterView);
    return view == nullptr ? std::string() : Utf8Of(view->text());
}

std::string CInstallToCardDlg::FileFilterText() const {
    const auto* view = ControlAs<QLineEdit>(kFileFilterView);
    return view == nullptr ? std::string() : Utf8Of(view->text());
}

void CInstallToCardDlg::SelectScriptRange(int start, int end) {
    auto* view = ControlAs<QPlainTextEdit>(kScriptView);
    if (view == nullptr) {
        return;
    }
    const QString text = QString::fromStdString(ScriptViewText());
    QTextCursor cursor(view->document());
    cursor.setPosition(ViewPosition(text, start));
    cursor.setPosition(ViewPosition(text, end), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    view->setFocus();
}

void CInstallToCardDlg::EndScriptDisplay() {
    EnableControl(kProgressBar, false);
    if (auto* script = ControlAs<QPlainTextEdit>(kScriptView)) {
        script->setReadOnly(false);
    }
    for (int id : {kFolderFilterView, kFileFilterView}) {
        if (auto* filter = ControlAs<QLineEdit>(id)) {
            filter->setReadOnly(false);
        }
    }
}

void CInstallToCardDlg::SetControlState(int id, bool visible, bool enabled) {
    ShowControl(id, visible);
    EnableControl(id, enabled);
}

void CInstallToCardDlg::SetProgressRange(int low, int high) {
    if (auto* bar = ControlAs<QProgressBar>(kProgressBar)) {
        bar->setRange(low, high);
    }
}

void CInstallToCardDlg::SetProgressPosition(int position) {
    if (auto* bar = ControlAs<QProgressBar>(kProgressBar)) {
        // Files that grew after they were measured: the bar shows full.
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    }
}

void CInstallToCardDlg::SetScriptViews(const std::string& script, const std::string& folderFilter,
                                       const std::string& fileFilter) {
    SetControlText(kScriptView, EditBoxText(script));
    SetControlText(kFolderFilterView, QString::fromStdString(folderFilter));
    SetControlText(kFileFilterView, QString::fromStdString(fileFilter));
}

QRect CInstallToCardDlg::StatusRect() const {
    const QWidget* control = Control(kStatusControl);
    return control == nullptr ? QRect() : control->geometry();
}

void CInstallToCardDlg::ShowStatusLine(const std::string& text) {
    QString line = QString::fromStdString(text);
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) {
        line.chop(1);
    }
    SetControlText(kStatusControl, line);
    if (line != statusLine_) {
        statusLine_ = line;
        update(StatusRect());
    }
}

void CInstallToCardDlg::FlashCaption() {
    QApplication::alert(this, 1000);
}

void CInstallToCardDlg::EndPage(int resultWord) {
    CKioskDialog::EndPage(static_cast<uint32_t>(resultWord));
}

void CInstallToCardDlg::PaintPage(QPainter& painter) {
    CKioskDialog::PaintPage(painter);
    const WizardState& state = services_.state;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const QRect version(QPoint(150, 170), QPoint(width() - 56, 200));
    const QRect drive(QPoint(150, 213), QPoint(width() - 56, 244));
    DrawSkinText(painter, version, QString::fromStdString(state.UpdateVersionText), 120, flags);
    DrawSkinText(painter, drive, QString::fromStdString(state.SelectedDriveText), 120, flags);
    if (!statusLine_.isEmpty()) {
        // A long path loses its middle rather than its file name.
        const QRect box = StatusRect();
        painter.setFont(ArialFont(120));
        const QString shown =
            painter.fontMetrics().elidedText(statusLine_, Qt::ElideMiddle, box.width());
        DrawSkinText(painter, box, shown, 120, flags);
    }
}
