#include "pages/KioskDialog.h"

#include <QCloseEvent>

#include "app/close_handling.h"
#include "app/page_table.h"
#include "app/strings.h"

CKioskDialog::CKioskDialog(PageServices services, SharedRect* rect, QWidget* parent)
    : QDialog(parent), services_(services), rect_(rect) {
    setWindowTitle(QString::fromUtf8(kProductTitle));
}

CKioskDialog::~CKioskDialog() = default;

void CKioskDialog::InitPage(Placement placement) {
    if (rect_ != nullptr) {
        const bool place = placement == Placement::Always || (rect_->left != 0 && rect_->top != 0);
        if (place) {
            move(rect_->left, rect_->top);
        }
        // Until the page ends the rectangle holds the client area.
        rect_->left = 0;
        rect_->top = 0;
        rect_->right = width();
        rect_->bottom = height();
        if (place) {
            const QPoint at = pos();
            rect_->left = at.x();
            rect_->top = at.y();
            rect_->right = at.x() + width();
            rect_->bottom = at.y() + height();
        }
    }
}

void CKioskDialog::EndPage(uint32_t result) {
    if (rect_ != nullptr && ResultNextPage(result) > 0 && ResultControl(result) != kControlCancel) {
        const QRect frame = frameGeometry();
        rect_->left = frame.left();
        rect_->top = frame.top();
        rect_->right = frame.right() + 1;
        rect_->bottom = frame.bottom() + 1;
    }
    closing_ = true;
    done(static_cast<int>(result));
}

void CKioskDialog::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    reject();
}

void CKioskDialog::reject() {
    // Escape and the close box both come here.
    if (!ConfirmPageClose(services_.state, services_.boxes)) {
        return;
    }
    EndPage(kControlCancel);
}
