/*
 * Builds the About dialog from dialog template 100, creating its controls one by one from the
 * template, and paints a background image beneath them.
 */
#include "pages/CAboutDlg.h"

#include <QPainter>
#include <QPushButton>

#include "pages/PageResources.h"
#include "pages/TemplateWidgets.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const DialogTemplate& dialog = DialogTemplateOf(100);
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QString::fromUtf8(dialog.caption.c_str()));
    setWindowIcon(ApplicationIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(ArialFont(120));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    // The template gives the size in dialog units, converted here to pixels; the dialog cannot be
    // resized.
    setFixedSize(DialogUnitsToPixelsX(dialog.width), DialogUnitsToPixelsY(dialog.height));
    // The image is loaded for the screen's pixel ratio, and paintEvent stretches it over the whole
    // dialog.
    ground_ = LoadAboutGround(devicePixelRatioF());
    bool nameDone = false;
    for (const ControlTemplate& control : dialog.controls) {
        QWidget* widget = CreateTemplateControl(this, control);
        if (control.kind == ControlKind::Static && !nameDone) {
            // The first text is the product name: larger and bold.
            QFont name = ArialFont(140);
            name.setBold(true);
            widget->setFont(name);
            nameDone = true;
        }
        // Control 1 closes the dialog with accept.
        if (control.id == 1) {
            connect(qobject_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                    &QDialog::accept);
        }
    }
}

void CAboutDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), ground_);
}
