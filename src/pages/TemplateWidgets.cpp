/*
 * Turns each control of a dialog template into a Qt widget. CreateTemplateControl picks the widget
 * class by the control's kind, with edits and labels built by helpers that read the style flags.
 * It then applies the shared steps: geometry from dialog units, the "ctl<id>" object name, the
 * accessible name, and the enabled and hidden states. PlainCaption and EditBoxText prepare the
 * text for accessibility and for edit boxes.
 */
#include "pages/TemplateWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "pages/CImgCheckButton.h"
#include "pages/PageResources.h"

namespace {

// Without MULTILINE the control becomes a single-line QLineEdit, where only the read-only and
// border flags apply.
QWidget* CreateEdit(QWidget* parent, const ControlTemplate& control, const QString& text) {
    if (!control.Has(kFlagMultiLine)) {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(control.Has(kFlagReadOnly));
        edit->setFrame(control.Has(kFlagBorder));
        return edit;
    }
    auto* edit = new QPlainTextEdit(text, parent);
    edit->setReadOnly(control.Has(kFlagReadOnly));
    // A multi-line edit with a horizontal scroll bar keeps its lines unbroken.
    const bool wraps = !control.Has(kFlagNoWrap) && !control.Has(kFlagHScroll);
    edit->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // A scroll bar appears, as needed, only when its flag is set; otherwise it is always off.
    edit->setVerticalScrollBarPolicy(control.Has(kFlagVScroll) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(control.Has(kFlagHScroll) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
    if (!control.Has(kFlagBorder)) {
        edit->setFrameShape(QFrame::NoFrame);
    }
    if (control.Has(kFlagReadOnly)) {
        // Tab leaves a read-only box instead of being swallowed by it.
        edit->setTabChangesFocus(true);
    }
    return edit;
}

// A CTEXT label is centred both ways and every other label sits at the top left. Word wrap is on
// for all of them.
QWidget* CreateLabel(QWidget* parent, const ControlTemplate& control, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(control.kind == ControlKind::CentredStatic
                            ? Qt::AlignHCenter | Qt::AlignVCenter
                            : Qt::AlignLeft | Qt::AlignTop);
    // Only a control with the sunken flag gets a frame.
    if (control.Has(kFlagSunken)) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    return label;
}

}  // namespace

QString ControlName(int id) {
    return QStringLiteral("ctl%1").arg(id);
}

// Each "&" drops and keeps the character after it, so "&&Save &As" becomes "&Save As". A lone "&"
// at the very end is kept, because nothing follows it.
QString PlainCaption(const QString& caption) {
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;  // "&&" stands for one "&"; "&A" marks A
        }
        plain += caption[i];
    }
    return plain;
}

QWidget* CreateTemplateControl(QWidget* parent, const ControlTemplate& control) {
    // The UTF-8 text is decoded once and used as the caption, tooltip and accessible name.
    const QString text = QString::fromUtf8(control.text.c_str());
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::DefPushButton:
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, parent);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            widget = button;
            break;
        }
        case ControlKind::LinkButton: {
            auto* button = new QPushButton(text, parent);
            button->setFlat(true);
            widget = button;
            break;
        }
        case ControlKind::Edit:
            widget = CreateEdit(parent, control, text);
            break;
        case ControlKind::Static:
        case ControlKind::CentredStatic:
            widget = CreateLabel(parent, control, text);
            break;
        case ControlKind::Link: {
            auto* label = new QLabel(text, parent);
            label->setTextFormat(Qt::RichText);
            // With external links off, a click emits linkActivated instead of opening a browser.
            label->setOpenExternalLinks(false);
            widget = label;
            break;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            const PixelRect box = DialogUnitsToPixels(control.units);
            // The icon is square at the box's smaller side, so a 32 × 20 pixel box gets a 20 × 20
            // icon, drawn at the label's device pixel ratio.
            const int side = std::min(box.width, box.height);
            label->setPixmap(
                ApplicationIcon().pixmap(QSize(side, side), label->devicePixelRatioF()));
            widget = label;
            break;
        }
        case ControlKind::Progress: {
            auto* bar = new QProgressBar(parent);
            // The bar starts empty on a 0 to 100 scale.
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
        case ControlKind::OwnerDraw: {
            auto* box = new CImgCheckButton(parent);
            box->setToolTip(text);
            widget = box;
            break;
        }
    }
    // The geometry is computed from the template's dialog units and is relative to the parent
    // widget.
    const PixelRect box = DialogUnitsToPixels(control.units);
    widget->setGeometry(box.left, box.top, box.width, box.height);
    widget->setObjectName(ControlName(control.id));
    // A control without text gets no accessible name, so it keeps Qt's default.
    if (!text.isEmpty()) {
        widget->setAccessibleName(PlainCaption(text));
    }
    // The DISABLED and HIDDEN flags are applied after the widget is placed.
    widget->setEnabled(!control.Has(kFlagDisabled));
    if (control.Has(kFlagHidden)) {
        widget->hide();
    }
    return widget;
}

QString EditBoxText(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // CR LF must be replaced before lone CR. Otherwise "a\r\nb" would become "a\n\nb" with an
    // extra blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
