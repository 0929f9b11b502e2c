/*
 * Reads the wizard's Qt windows without changing them. It finds the visible page dialog and the
 * open message box among the top-level widgets, maps a page to its id, lists a page's controls
 * with their text and state, and looks up controls and box buttons by name. No function keeps
 * state between calls, so callers first fetch the page or box with CurrentPage or OpenBox and then
 * pass it to the others. SavePicture combines a grab of the page with a framed grab of the box,
 * and EscapeField encodes text for the tab-separated reply fields.
 */
#include "app/qt/AutomationView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextEdit>

#include "app/page_table.h"
#include "pages/KioskDialog.h"

namespace automation {
namespace {

// Widget kinds that ControlsOf lists even without an object name. qobject_cast also accepts
// subclasses, so a check box or radio button passes as a QAbstractButton.
bool IsControlClass(const QWidget& widget) {
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
           qobject_cast<const QLabel*>(&widget) != nullptr ||
           qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QTextEdit*>(&widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(&widget) != nullptr ||
           qobject_cast<const QProgressBar*>(&widget) != nullptr ||
           qobject_cast<const QComboBox*>(&widget) != nullptr;
}

// Gives the text a person reads on the control. A progress bar gives its value as a decimal, so 40
// becomes "40". A combo box gives its current entry, and edits give their plain text without
// formatting.
QString TextOf(const QWidget& widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) {
        return line->text();
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(&widget)) {
        return edit->toPlainText();
    }
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&widget)) {
        return edit->toPlainText();
    }
    if (const auto* bar = qobject_cast<const QProgressBar*>(&widget)) {
        return QString::number(bar->value());
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        return combo->currentText();
    }
    // A control drawn by its page may still carry its text as a property.
    const QVariant text = widget.property("text");
    // A widget with no such property yields an invalid variant, which does not convert, so the
    // result is then an empty string.
    return text.canConvert<QString>() ? text.toString() : QString();
}

// The box with a border and a caption bar, so that it stands out in a
// picture where it is drawn over its page.
QPixmap FramedBox(QMessageBox& box) {
    // A grab holds only the widget's contents and no window decoration, which is why the caption
    // bar is painted here by hand.
    const QPixmap inside = box.grab();
    constexpr int kBorder = 2;
    // The caption bar is one line of the box's font plus 10 px of padding; a font height of 16
    // gives a 26 px bar.
    const int caption = box.fontMetrics().height() + 10;
    // For a 300×120 grab and a 26 px caption, the frame is 304 × (120 + 26 + 4) = 304×150.
    QPixmap framed(inside.width() + 2 * kBorder, inside.height() + caption + 2 * kBorder);
    // The whole pixmap is filled with the border colour first; the caption bar and the grab then
    // cover everything except the 2 px margin.
    framed.fill(QColor(0x40, 0x4a, 0x5a));
    QPainter painter(&framed);
    const QRect captionRect(kBorder, kBorder, inside.width(), caption);
    painter.fillRect(captionRect, QColor(0x4a, 0x6a, 0x9a));
    painter.setPen(Qt::white);
    painter.setFont(box.font());
    // The title is inset 8 px on each side and elided to the bar's width minus 16, so it never
    // runs past the bar.
    painter.drawText(
        captionRect.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
        box.fontMetrics().elidedText(box.windowTitle(), Qt::ElideRight, captionRect.width() - 16));
    painter.drawPixmap(kBorder, kBorder + caption, inside);
    return framed;
}

}  // namespace

// Keeps the last visible CKioskDialog in topLevelWidgets order, so when several are visible the
// later one wins. Other dialogs, message boxes among them, are skipped, and null is returned when
// no page is visible.
QDialog* CurrentPage() {
    QDialog* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* page = qobject_cast<CKioskDialog*>(widget);
        if (page != nullptr && page->isVisible()) {
            found = page;
        }
    }
    return found;
}

int PageIdOf(const QDialog& page) {
    // An object name "page12" gives 12. Anything else, such as "page" alone or "page12a", falls
    // through to the class lookup.
    static const QRegularExpression pageName(QStringLiteral("^page(\\d+)$"));
    const QRegularExpressionMatch match = pageName.match(page.objectName());
    if (match.hasMatch()) {
        return match.captured(1).toInt();
    }
    // Walks from the most derived class up to its bases. A subclass missing from the table
    // therefore still finds its base's entry, and the first table match wins.
    for (const QMetaObject* meta = page.metaObject(); meta != nullptr; meta = meta->superClass()) {
        for (const PageInfo& info : AllPages()) {
            if (qstrcmp(meta->className(), info.className) == 0) {
                return info.id;
            }
        }
    }
    return 0;
}

QMessageBox* OpenBox() {
    // A modal message box that is active is preferred. Otherwise the last visible box in top-level
    // order is taken, which also covers a box shown without a modal loop.
    if (auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        return modal;
    }
    QMessageBox* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            found = box;
        }
    }
    return found;
}

QString IconName(const QMessageBox& box) {
    switch (box.icon()) {
        case QMessageBox::Information:
            return QStringLiteral("information");
        case QMessageBox::Warning:
            return QStringLiteral("warning");
        case QMessageBox::Critical:
            return QStringLiteral("critical");
        case QMessageBox::Question:
            return QStringLiteral("question");
        case QMessageBox::NoIcon:
            break;
    }
    // NoIcon breaks out to this shared return, as does any value outside the listed cases.
    return QStringLiteral("none");
}

// The texts come in the order box.buttons() returns them.
QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) {
        texts << button->text();
    }
    return texts;
}

QAbstractButton* FindBoxButton(const QMessageBox& box, const QString& name) {
    struct Standard {
        QMessageBox::StandardButton button;
        const char* name;
    };
    static const Standard kStandard[] = {
        {QMessageBox::Ok, "ok"},         {QMessageBox::Cancel, "cancel"},
        {QMessageBox::Yes, "yes"},       {QMessageBox::No, "no"},
        {QMessageBox::Retry, "retry"},   {QMessageBox::Abort, "abort"},
        {QMessageBox::Ignore, "ignore"}, {QMessageBox::Close, "close"},
    };
    // Labels are tried first, compared exactly and case-sensitively. Only when no label matches is
    // `name` read as a standard name, compared case-insensitively, so "YES" finds
    // QMessageBox::Yes.
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == name) {
            return button;
        }
    }
    for (const Standard& standard : kStandard) {
        if (name.compare(QLatin1String(standard.name), Qt::CaseInsensitive) == 0) {
            // box.button gives null when the box lacks that standard button, so a known name can
            // still return null here.
            return box.button(standard.button);
        }
    }
    return nullptr;
}

QVector<ControlInfo> ControlsOf(const QWidget& page, bool includeHidden) {
    QVector<ControlInfo> controls;
    // findChildren is recursive, so widgets nested in group boxes or layouts are listed too.
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Names starting with "qt_" belong to Qt's own internal children and count as unnamed.
        const bool named = !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
        // An unnamed widget is kept only if it is a control class; a named widget of any class is
        // kept.
        if (!named && !IsControlClass(*widget)) {
            continue;
        }
        // isVisibleTo tells whether the widget would show when the page shows, independent of
        // whether the page itself is visible now.
        const bool visible = widget->isVisibleTo(&page);
        if (!visible && !includeHidden) {
            continue;
        }
        ControlInfo info;
        info.name = name;
        info.className = QString::fromLatin1(widget->metaObject()->className());
        info.visible = visible;
        info.enabled = widget->isEnabled();
        // For widgets that are not buttons, and for buttons that cannot be checked, checked keeps
        // ControlInfo's default of -1.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
            button != nullptr && button->isCheckable()) {
            info.checked = button->isChecked() ? 1 : 0;
        }
        info.text = TextOf(*widget);
        controls.push_back(info);
    }
    return controls;
}

QWidget* FindControl(const QWidget& page, const QString& name) {
    // Qt's findChild matches every object name when given an empty one, so without this check an
    // empty name would return some arbitrary child.
    if (name.isEmpty()) {
        return nullptr;
    }
    // The search covers all descendants, not only direct children.
    return page.findChild<QWidget*>(name);
}

bool SavePicture(QWidget* page, QMessageBox* box, const QString& path, QSize& size,
                 QString& error) {
    QPixmap picture;
    if (page != nullptr) {
        // There are three cases: the page with any box drawn over it, the box alone, or an error
        // when neither is shown.
        picture = page->grab();
        if (box != nullptr) {
            const QPixmap boxPicture = FramedBox(*box);
            QPainter painter(&picture);
            // The box is centred on the page: for an 800×600 page and a 304×150 box it lands at
            // (248, 225). A box larger than the page gets negative offsets and is clipped.
            painter.drawPixmap((picture.width() - boxPicture.width()) / 2,
                               (picture.height() - boxPicture.height()) / 2, boxPicture);
        }
    } else if (box != nullptr) {
        picture = box->grab();
    } else {
        error = QStringLiteral("no page and no box is shown");
        return false;
    }
    // Creates any missing parent folders. Its result is not checked, so a folder that cannot be
    // made shows up as a failed save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The picture is always written as PNG, whatever extension the path has.
    if (!picture.save(path, "PNG")) {
        error = QStringLiteral("cannot save ") + path;
        return false;
    }
    // `size` is set only on success.
    size = picture.size();
    return true;
}

// The backslash is escaped as well, so decoding stays unambiguous: a literal backslash followed by
// "t" becomes \\t, while a real tab becomes \t.
QString EscapeField(const QString& text) {
    QString escaped;
    // The result is at least as long as the input, so reserving the input's length avoids early
    // reallocations.
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            escaped += QLatin1String("\\\\");
        } else if (c == QLatin1Char('\t')) {
            escaped += QLatin1String("\\t");
        } else if (c == QLatin1Char('\n')) {
            escaped += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            escaped += QLatin1String("\\r");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace automation
