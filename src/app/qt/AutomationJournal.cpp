/*
 * Records each top-level page and message box as it is shown, by watching Show and Hide events of
 * every widget in the application. A shown page or box becomes an Entry. While a picture folder is
 * set, the entry also gets a numbered path in pending_, and the picture is taken one event-loop
 * turn later or, if the window hides first, as it hides. Because paths are reserved when a window
 * appears, picture numbers follow the order of appearance even when pictures are taken later.
 */
#include "app/qt/AutomationJournal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include "app/qt/AutomationView.h"
#include "pages/KioskDialog.h"

AutomationJournal::AutomationJournal(QObject* parent) : QObject(parent) {
    // An application-wide filter sees the events of every object, so no window has to be
    // registered.
    qApp->installEventFilter(this);
}

AutomationJournal::~AutomationJournal() {
    qApp->removeEventFilter(this);
}

bool AutomationJournal::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            Note(*widget);
        } else {
            TakePendingPicture(*widget);
        }
    }
    // Always false, so the watched window still gets its own Show and Hide.
    return false;
}

void AutomationJournal::Note(QWidget& window) {
    Entry entry;
    if (auto* page = qobject_cast<CKioskDialog*>(&window)) {
        entry.kind = QStringLiteral("page");
        entry.pageId = automation::PageIdOf(*page);
        entry.className = QString::fromLatin1(page->metaObject()->className());
    } else if (auto* box = qobject_cast<QMessageBox*>(&window)) {
        entry.kind = QStringLiteral("box");
        entry.icon = automation::IconName(*box);
        entry.text = box->text();
    } else {
        // Other top-level windows are neither noted nor pictured.
        return;
    }
    entries_.push_back(entry);
    // lastWindow_ lets a later SetPictureFolder picture a window that appeared before pictures
    // were turned on.
    lastWindow_ = &window;
    if (!pictureFolder_.isEmpty()) {
        TakePictureLater(window, static_cast<int>(entries_.size()) - 1);
    }
}

void AutomationJournal::SetPictureFolder(const QString& folder) {
    pictureFolder_ = folder;
    if (!folder.isEmpty() && lastWindow_ && lastWindow_->isVisible() && !entries_.isEmpty() &&
        entries_.back().picture.isEmpty()) {
        TakePictureLater(*lastWindow_, static_cast<int>(entries_.size()) - 1);
    }
}

bool AutomationJournal::TakePictureNow(const QString& name, QString& path, QString& error) {
    if (pictureFolder_.isEmpty()) {
        error = QStringLiteral("pictures are off; autoshot FOLDER turns them on");
        return false;
    }
    path = NextPicturePath(name);
    QSize size;
    return automation::SavePicture(automation::CurrentPage(), automation::OpenBox(), path, size,
                                   error);
}

QString AutomationJournal::NextPicturePath(const QString& what) {
    // The counter is raised first, so the first picture is 01. For example "page4" gives
    // FOLDER/01-page4.png, and past 99 the number just grows wider.
    return QStringLiteral("%1/%2-%3.png")
        .arg(pictureFolder_)
        .arg(++pictureCount_, 2, 10, QLatin1Char('0'))
        .arg(what);
}

void AutomationJournal::TakePictureLater(QWidget& window, int index) {
    const Entry& entry = entries_[index];
    const QString what = entry.kind == QLatin1String("page")
                             ? QStringLiteral("page%1").arg(entry.pageId)
                             : QStringLiteral("box");
    const QString path = NextPicturePath(what);
    // Windows that went away without hiding leave nothing to take.
    pending_.removeIf([](const PendingPicture& picture) { return picture.window.isNull(); });
    pending_.push_back(PendingPicture{QPointer<QWidget>(&window), index, path});
    // Taken once the window has handled what it posted itself while opening;
    // a page that moves on before that (a fast extraction) is taken as it
    // hides.
    const QPointer<QWidget> shown(&window);
    // A zero-delay timer runs after the events already queued, including those the window posted
    // while opening. The guarded pointer turns a window destroyed in the meantime into a no-op.
    QTimer::singleShot(0, this, [this, shown] {
        if (shown && shown->isVisible()) {
            TakePendingPicture(*shown);
        }
    });
}

void AutomationJournal::TakePendingPicture(QWidget& window) {
    for (qsizetype i = 0; i < pending_.size(); ++i) {
        if (pending_[i].window != &window) {
            continue;
        }
        // Only the first pending picture of the window is taken on each call.
        const PendingPicture picture = pending_.takeAt(i);
        // A page is pictured with the box open over it; a box over the page
        // it belongs to.
        QWidget* page = qobject_cast<CKioskDialog*>(&window);
        QMessageBox* box = qobject_cast<QMessageBox*>(&window);
        if (page == nullptr) {
            page = automation::CurrentPage();
        } else if (window.isVisible()) {
            box = automation::OpenBox();
        }
        QSize size;
        QString error;
        if (automation::SavePicture(page, box, picture.path, size, error)) {
            // On failure the entry keeps no picture, and the error is dropped.
            entries_[picture.index].picture = picture.path;
        }
        return;
    }
}
