/*
 * Implements the base wizard page. The constructor builds a fixed-size dialog from its template,
 * records each widget by id, and routes push-button clicks to OnCommand. InitPage and EndPage pass
 * the window position from page to page through the shared rectangle. Posted messages and commands
 * go through HandleMessage, which drops them once EndPage has run. The close box, Esc and Cancel
 * all meet in OnCancel, and painting stretches the skin over the page before PaintPage draws on
 * top.
 */
#include "pages/KioskDialog.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include "app/close_handling.h"
#include "app/page_table.h"
#include "app/qt/QtPagePoster.h"
#include "app/strings.h"
#include "pages/CAboutDlg.h"
#include "pages/PageResources.h"
#include "pages/TemplateWidgets.h"

CKioskDialog::CKioskDialog(int templateId, PageServices services, SharedRect* rect, QWidget* parent)
    : QDialog(parent), services_(services), rect_(rect), templateId_(templateId) {
    const DialogTemplate& dialog = DialogTemplateOf(templateId);
    setWindowTitle(QString::fromUtf8(kProductTitle));
    setWindowIcon(ApplicationIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(ArialFont(120));
    // Text on the skin is white; edit boxes keep their own colours.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    // The page size uses the same conversion as the controls: 284 × 192 units give 639 × 480
    // pixels.
    setFixedSize(DialogUnitsToPixelsX(dialog.width), DialogUnitsToPixelsY(dialog.height));

    for (const ControlTemplate& control : dialog.controls) {
        QWidget* widget = CreateTemplateControl(this, control);
        // Controls are kept in template order, including those with id -1, so Control(-1) finds
        // the first of those.
        controls_.emplace_back(control.id, widget);
        ConnectButton(control.id, widget);
    }

    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &CKioskDialog::ShowAbout);
}

CKioskDialog::~CKioskDialog() {
    if (poster_) {
        // Workers may outlive the page through the shared pointer. Detach cuts the poster off from
        // this page before it is destroyed.
        poster_->Detach();
    }
}

void CKioskDialog::ConnectButton(int id, QWidget* widget) {
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }
}

void CKioskDialog::InitPage(Placement placement) {
    if (rect_ == nullptr) {
        return;
    }
    // WhenSet needs both values non-zero: a rectangle at (0, 120) leaves the page wherever the
    // window system put it.
    const bool place = placement == Placement::Always || (rect_->left != 0 && rect_->top != 0);
    if (place) {
        move(rect_->left, rect_->top);
    }
    // Until the page ends with a next page the rectangle holds the client area.
    rect_->left = 0;
    rect_->top = 0;
    rect_->right = width();
    rect_->bottom = height();
}

void CKioskDialog::EndPage(uint32_t result) {
    // The frame, title bar included, is recorded only for a result that names a next page and was
    // not made by Cancel. Otherwise the rectangle keeps the client area InitPage wrote.
    if (rect_ != nullptr && ResultNextPage(result) > 0 && ResultControl(result) != kControlCancel) {
        const QRect frame = frameGeometry();
        rect_->left = frame.left();
        rect_->top = frame.top();
        // QRect::right() is the last pixel inside, so +1 makes the edge exclusive: a frame at left
        // 10 that is 640 wide stores right 650.
        rect_->right = frame.right() + 1;
        rect_->bottom = frame.bottom() + 1;
    }
    // This is set before done(), so exec() on a page that ended inside its constructor answers at
    // once, and later posts are dropped.
    ended_ = true;
    done(static_cast<int>(result));
}

int CKioskDialog::exec() {
    if (ended_) {
        return result();
    }
    return QDialog::exec();
}

QWidget* CKioskDialog::Control(int id) const {
    for (const auto& [controlId, widget] : controls_) {
        // QPointer becomes null once its widget is destroyed, so a deleted control is skipped
        // rather than returned.
        if (controlId == id && widget) {
            return widget;
        }
    }
    return nullptr;
}

QPushButton* CKioskDialog::Button(int id) const {
    return ControlAs<QPushButton>(id);
}

void CKioskDialog::ShowControl(int id, bool show) {
    if (QWidget* widget = Control(id)) {
        widget->setVisible(show);
    }
}

void CKioskDialog::EnableControl(int id, bool enable) {
    if (QWidget* widget = Control(id)) {
        widget->setEnabled(enable);
    }
}

void CKioskDialog::SetControlText(int id, const QString& text) {
    QWidget* widget = Control(id);
    // The types are tried in this order. A widget of any other type, or an unknown id, is left
    // unchanged.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        edit->setPlainText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(text);
    }
}

void CKioskDialog::AddControl(int id, QWidget* widget, const QRect& pixels) {
    widget->setParent(this);
    widget->setGeometry(pixels);
    widget->setObjectName(ControlName(id));
    // The control is appended after the template controls, so if the template already uses this
    // id, Control(id) still finds the template's widget.
    controls_.emplace_back(id, widget);
    ConnectButton(id, widget);
    // A child added to a page on screen stays hidden until shown.
    if (isVisible() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        widget->show();
    }
}

void CKioskDialog::RemoveControl(int id) {
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        if (it->first == id) {
            if (QWidget* widget = it->second) {
                widget->hide();
                // The name is cleared so that a search by "ctl<id>" no longer finds the widget
                // while it waits to be deleted.
                widget->setObjectName(QString());
                // Later: the control may be the one whose signal is running.
                widget->deleteLater();
            }
            // The entry goes at once, so Control(id) answers null right away even though the
            // widget lives on until deleteLater runs.
            controls_.erase(it);
            return;
        }
    }
}

std::shared_ptr<PagePoster> CKioskDialog::Poster() {
    // The poster is made on the first request, and every later caller gets the same one, which
    // delivers through HandleMessage just as PostMessage does.
    if (!poster_) {
        poster_ = std::make_shared<QtPagePoster>(
            this, [this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
                HandleMessage(message, wParam, lParam);
            });
    }
    return poster_;
}

void CKioskDialog::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Queued, so the handler runs on a later pass of the event loop and never inside the caller.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { HandleMessage(message, wParam, lParam); },
        Qt::QueuedConnection);
}

void CKioskDialog::PostCommand(int controlId) {
    // The id travels in wParam, and HandleMessage turns kMsgCommand back into an OnCommand call.
    PostMessage(kMsgCommand, static_cast<uintptr_t>(controlId), 0);
}

void CKioskDialog::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // After EndPage, a worker's late report or a leftover command cannot act on the ended page.
    if (ended_) {
        return;
    }
    if (message == kMsgCommand) {
        OnCommand(static_cast<int>(wParam));
        return;
    }
    OnMessage(message, wParam, lParam);
}

void CKioskDialog::OnCommand(int controlId) {
    if (controlId == kControlCancel) {
        OnCancel();
    }
}

void CKioskDialog::OnMessage(uint32_t, uintptr_t, intptr_t) {}

void CKioskDialog::OnCancel() {
    EndPage(kResultEndsWizard);
}

QSize CKioskDialog::BackgroundSize() const {
    if (background_.isNull()) {
        return QSize(1, 1);
    }
    // This is the logical size: a 1280 × 960 drawing at ratio 2 still answers 640 × 480.
    return background_.deviceIndependentSize().toSize();
}

QPointF CKioskDialog::BitmapScale() const {
    if (background_.isNull()) {
        return QPointF(1.0, 1.0);
    }
    const QSize bitmap = BackgroundSize();
    // Client size over bitmap size: a 639 × 480 page over a 640 × 480 skin gives about (0.998,
    // 1.0).
    return QPointF(static_cast<float>(width()) / static_cast<float>(bitmap.width()),
                   static_cast<float>(height()) / static_cast<float>(bitmap.height()));
}

void CKioskDialog::SetBackground(int bitmapId) {
    bitmapId_ = bitmapId;
    // The bitmap is loaded for the current screen density, and paintEvent loads it again if the
    // page moves to a denser screen.
    background_ = LoadBitmap(bitmapId, devicePixelRatioF());
    update();
}

void CKioskDialog::SetTitleBody(const QString& title, const QString& body) {
    title_ = title;
    body_ = body;
    // The painted text also serves as the accessible description, with title and body joined by a
    // newline.
    setAccessibleDescription(body.isEmpty() ? title : title + QLatin1Char('\n') + body);
    update();
}

void CKioskDialog::DrawSkinText(QPainter& painter, const QRect& box, const QString& text,
                                int tenthsOfPoint, int flags, const QColor& colour) {
    painter.setFont(ArialFont(tenthsOfPoint));
    painter.setPen(colour);
    painter.drawText(box, flags, text);
}

void CKioskDialog::PaintPage(QPainter& painter) {
    if (!title_.isEmpty()) {
        // A QRect built from two corners includes both of them, so width() - 81 leaves an 80-pixel
        // margin: on a 639-wide page the box spans 80 to 558.
        DrawSkinText(painter, QRect(QPoint(80, 160), QPoint(width() - 81, height() - 151)), title_,
                     160, Qt::AlignLeft | Qt::AlignTop);
    }
    if (!body_.isEmpty()) {
        DrawSkinText(painter, QRect(QPoint(80, 210), QPoint(width() - 81, height() - 51)), body_,
                     140, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    }
}

void CKioskDialog::paintEvent(QPaintEvent*) {
    if (background_.isNull()) {
        return;  // the page keeps its plain window colour
    }
    // Only a move to a denser screen reloads the bitmap. Moving back keeps the sharper pixmap,
    // which is scaled down when drawn.
    if (background_.devicePixelRatio() < devicePixelRatioF() && bitmapId_ != 0) {
        // Moved to a high-density screen: take the double-size drawing.
        background_ = LoadBitmap(bitmapId_, devicePixelRatioF());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The skin is stretched over the whole client area, whatever the bitmap's own proportions.
    painter.drawPixmap(rect(), background_);
    PaintPage(painter);
}

bool CKioskDialog::ConfirmClose() {
    return ConfirmPageClose(services_.state, services_.boxes);
}

void CKioskDialog::closeEvent(QCloseEvent* event) {
    if (ended_) {
        // Once the page has ended, closing is allowed without asking.
        event->accept();
        return;
    }
    // The close box: ask, and let the page's cancel operation end it.
    event->ignore();
    if (ConfirmClose()) {
        OnCancel();
    }
}

void CKioskDialog::reject() {
    // Esc is the page's cancel operation. A running worker is never dropped
    // without the question the close box asks.
    if (ended_) {
        return;
    }
    // Esc cancels at once when no worker is running. With a worker running, the page cancels only
    // after the user confirms.
    if (CurrentWorker(services_.state) && !ConfirmClose()) {
        return;
    }
    OnCancel();
}

void CKioskDialog::contextMenuEvent(QContextMenuEvent* event) {
    const QString about = QString::fromUtf8(LoadString(IDS_ABOUT_MENU));
    // With no About string loaded, no menu is shown at all.
    if (about.isEmpty()) {
        return;
    }
    QMenu menu(this);
    menu.addAction(about, this, &CKioskDialog::ShowAbout);
    menu.exec(event->globalPos());
}

void CKioskDialog::ShowAbout() {
    // The About box runs its own modal loop, and the page stays open beneath it.
    CAboutDlg about(this);
    about.exec();
}
