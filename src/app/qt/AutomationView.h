#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QWidget;

// What the automation interface sees of the wizard's windows: the page that
// is shown, the message box that is open, the controls of the page, and
// pictures of them. It only looks; pages know nothing of it.
namespace automation {

// The shown page: a visible top-level page window, or null between pages.
QDialog* CurrentPage();
// The page id: from an object name "page<id>", else from the page's class
// name in the page table; 0 when neither tells.
int PageIdOf(const QDialog& page);

// The open message box (the most recent one), or null.
QMessageBox* OpenBox();
// "none", "information", "warning", "critical" or "question".
QString IconName(const QMessageBox& box);
// The box's buttons in the order they are laid out, by their texts.
QStringList ButtonTexts(const QMessageBox& box);
// The button whose text or standard name ("yes", "no", "ok", "cancel",
// "retry", ...) is `name`, or null.
QAbstractButton* FindBoxButton(const QMessageBox& box, const QString& name);

struct ControlInfo {
    QString name;
    QString className;
    bool visible = false;
    bool enabled = false;
    int checked = -1;  // -1 when the control cannot be checked
    QString text;
};
// The page's controls in creation order: buttons, labels, edits, progress
// bars, combo boxes and any other widget given an object name.
QVector<ControlInfo> ControlsOf(const QWidget& page, bool includeHidden);
// A control of the page by object name, or null.
QWidget* FindControl(const QWidget& page, const QString& name);

// Saves the page with the open box (if any) drawn centred over it, or the
// box alone when no page is shown. False with `error` set on failure.
bool SavePicture(QWidget* page, QMessageBox* box, const QString& path, QSize& size, QString& error);

// Protects tabs and line ends so that a text fits in one field of a reply line.
QString EscapeField(const QString& text);

}  // namespace automation
