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
    qApp->installEventFilter(this);
}

AutomationJournal::~AutomationJournal() {
    qApp->removeEventFilter(this);
}

bool AutomationJournal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            Note(*widget);
        }
    }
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
        return;
    }
    entries_.push_back(entry);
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

void AutomationJournal::TakePictureLater(QWidget& window, int index) {
    const Entry& entry = entries_[index];
    const QString what = entry.kind == QLatin1String("page")
                             ? QStringLiteral("page%1").arg(entry.pageId)
                             : QStringLiteral("box");
    const QString path = QStringLiteral("%1/%2-%3.png")
                             .arg(pictureFolder_)
                             .arg(++pictureCount_, 2, 10, QLatin1Char('0'))
                             .arg(what);
    // Taken once the window has handled what it posted itself while opening.
    const QPointer<QWidget> shown(&window);
    QTimer::singleShot(0, this, [this, shown, index, path] {
        if (!shown || !shown->isVisible()) {
            return;
        }
        QSize size;
        QString error;
        if (automation::SavePicture(automation::CurrentPage(), automation::OpenBox(), path, size,
                                    error)) {
            entries_[index].picture = path;
        }
    });
}
