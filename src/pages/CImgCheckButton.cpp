/*
 * Paints a checkable button as whichever of its two loaded bitmaps matches its checked state. A
 * dotted white frame is added only while the button has focus and that focus came from the
 * keyboard.
 */
#include "pages/CImgCheckButton.h"

#include <QPainter>

#include "pages/PageResources.h"

CImgCheckButton::CImgCheckButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CImgCheckButton::LoadImages(int normalId, int selectedId) {
    normalId_ = normalId;
    selectedId_ = selectedId;
    // Both bitmaps are loaded at the device pixel ratio of the moment, and update() then repaints
    // with them.
    normal_ = LoadBitmap(normalId, devicePixelRatioF());
    selected_ = LoadBitmap(selectedId, devicePixelRatioF());
    update();
}

QSize CImgCheckButton::ShownImageSize() const {
    return Shown().deviceIndependentSize().toSize();
}

QSize CImgCheckButton::sizeHint() const {
    const QSize size = ShownImageSize();
    // Before any image is loaded, or when the shown one is null, the hint falls back to 33 by 33.
    return size.isEmpty() ? QSize(33, 33) : size;
}

void CImgCheckButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& image = Shown();
    if (!image.isNull()) {
        painter.drawPixmap(QPointF(0, 0), image);
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // Keyboard users must see which box the space bar toggles.
        QPen pen(Qt::white, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    }
}
