/*
 * Drives wizard pages for tests under one QApplication made on first use. Build makes a page
 * through CreatePage with the test's own state, boxes and rectangle. RunPage runs the page
 * modally, runs the test's action from the page's own event loop once the window is active, and
 * ends the page with kStillOpen if it outlives the limit. Press, Key and MouseClick send synthetic
 * events straight to widgets, so each acts before it returns.
 */
#include "page_harness.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "pages/PageFactory.h"
#include "pages/TemplateWidgets.h"

// argc and argv are static because QApplication keeps referring to them; the application is never
// deleted.
QApplication& App() {
    static int argc = 1;
    static char name[] = "pages_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void PageUnderTest::Build(int id) {
    App();
    page = CreatePage(id, PageServices{state, boxes}, &rect);
    // A failed ASSERT only returns from Build, leaving page null for the caller.
    ASSERT_NE(page, nullptr) << "no page " << id;
}

namespace {

// Shortcuts such as F1 act on the active window only, and the windowing
// system makes a window active a little after it shows.
void ActOnceActive(CKioskDialog& page, const std::function<void(CKioskDialog&)>& act,
                   int triesLeft) {
    // Retries every 10 ms; after 200 tries, about two seconds, it acts even on an inactive window.
    if (page.isActiveWindow() || triesLeft == 0) {
        act(page);
        return;
    }
    // act is captured by value because the caller's reference may be gone when the timer fires.
    QTimer::singleShot(10, &page,
                       [&page, act, triesLeft] { ActOnceActive(page, act, triesLeft - 1); });
}

}  // namespace

uint32_t RunPage(CKioskDialog& page, const std::function<void(CKioskDialog&)>& act, int limitMs) {
    // A zero timer fires only once exec below has started the page's event loop.
    QTimer::singleShot(0, &page, [&page, act] {
        page.activateWindow();
        ActOnceActive(page, act, 200);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &page, [&page] {
        ADD_FAILURE() << page.objectName().toStdString() << " did not end";
        page.EndPage(kStillOpen);
    });
    watchdog.start(limitMs);
    return static_cast<uint32_t>(page.exec());
}

void Later(CKioskDialog& page, int ms, const std::function<void()>& step) {
    QTimer::singleShot(ms, &page, step);
}

void Press(CKioskDialog& page, int controlId) {
    // The button is found by object name through ControlName. A hidden or disabled button is still
    // clicked after the failure is recorded.
    auto* button = page.findChild<QAbstractButton*>(ControlName(controlId));
    if (button == nullptr) {
        ADD_FAILURE() << page.objectName().toStdString() << " has no control " << controlId;
        return;
    }
    EXPECT_TRUE(button->isVisible()) << "control " << controlId << " is hidden";
    EXPECT_TRUE(button->isEnabled()) << "control " << controlId << " is disabled";
    MouseClick(*button);
}

// The shortcut step of a real key press (QtGui exports it for QtTest).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods,
                                               const QString& text = QString(),
                                               bool autorep = false, ushort count = 1);

void Key(QWidget& target, int key) {
    // Shortcuts (F1) come first, as for a key typed on the keyboard.
    if (qt_sendShortcutOverrideEvent(&target, 0, key, Qt::NoModifier)) {
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
}

void Key(CKioskDialog& page, int key) {
    QWidget* focus = page.focusWidget();
    Key(focus != nullptr ? *focus : static_cast<QWidget&>(page), key);
}

void MouseClick(QWidget& target) {
    const QPointF local(target.width() / 2.0, target.height() / 2.0);
    const QPointF global = target.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}
