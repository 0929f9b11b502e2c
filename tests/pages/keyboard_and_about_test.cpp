/*
 * Checks keyboard use and accessible names on each page in kPages, and the About box. Each test
 * builds a page through PageUnderTest, inspects it inside the RunPage callback, then ends it with
 * Cancel. The expected Tab order is the page template's control order, kept only for controls that
 * are visible, enabled and take Tab focus. The About tests queue a zero-delay timer before the key
 * or menu action that opens the modal box, so the timer runs inside that box's event loop, reads
 * it and clicks its OK.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/page_table.h"
#include "page_harness.h"
#include "pages/PageResources.h"
#include "pages/TemplateWidgets.h"

namespace {

// The pages both keyboard tests build in turn; pages not listed are not checked here.
const int kPages[] = {1, 2, 3, 5, 10, 11, 12, 14};

// Every page in kPages gets this same state before it is built.
void PrepareState(WizardState& state) {
    state.VersionList = {{"TR27", 0}, {"TRV5", 1}};
    state.FailReason = 1;
}

// The controls Tab visits, in order, starting from the page's first.
std::vector<QString> TabOrder(CKioskDialog& page) {
    std::vector<QString> order;
    // The walk starts just after the page in the focus chain and stops on coming back to the start
    // or on a null link. Only widgets of this window that are visible, enabled and accept Tab are
    // kept.
    QWidget* start = page.nextInFocusChain();
    QWidget* w = start;
    do {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->window() == &page) {
            order.push_back(w->objectName());
        }
        w = w->nextInFocusChain();
    } while (w != start && w != nullptr);
    return order;
}

TEST(Keyboard, TabFollowsTheTemplateOrderOnEveryPage) {
    for (int id : kPages) {
        PageUnderTest t;
        PrepareState(t.state);
        t.Build(id);
        RunPage(*t.page, [&](CKioskDialog& page) {
            std::vector<QString> expected;
            // Template order filtered with the same visible, enabled and Tab-focus test TabOrder
            // uses, so the two lists can match exactly.
            for (const ControlTemplate& control : DialogTemplateOf(page.TemplateId()).controls) {
                QWidget* widget = page.Control(control.id);
                if (widget != nullptr && widget->isVisible() && widget->isEnabled() &&
                    (widget->focusPolicy() & Qt::TabFocus)) {
                    expected.push_back(ControlName(control.id));
                }
            }
            // An empty list would let the equality below pass with no control checked.
            EXPECT_FALSE(expected.empty()) << "page " << id;
            EXPECT_EQ(TabOrder(page), expected) << "page " << id;
            page.EndPage(kControlCancel);
        });
    }
}

TEST(Keyboard, EveryVisibleControlHasAnAccessibleName) {
    for (int id : kPages) {
        PageUnderTest t;
        PrepareState(t.state);
        t.Build(id);
        RunPage(*t.page, [&](CKioskDialog& page) {
            for (QWidget* widget : page.findChildren<QWidget*>()) {
                // Only buttons and plain text edits must have a name; labels and other widgets are
                // not checked.
                const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                                     qobject_cast<QPlainTextEdit*>(widget) != nullptr;
                if (control && widget->isVisible()) {
                    EXPECT_FALSE(widget->accessibleName().isEmpty())
                        << "page " << id << " " << widget->objectName().toStdString();
                }
            }
            // Pages whose words are painted or part of the picture describe themselves.
            if (id == 1 || id == 3 || id == 5 || id == 12 || id == 14) {
                EXPECT_FALSE(page.accessibleDescription().isEmpty()) << "page " << id;
            }
            page.EndPage(kControlCancel);
        });
    }
}

// Closes the About box once it is up and reports what it showed.
void CloseAboutWhenShown(QString& caption, QStringList& texts) {
    // The capture is by reference, so the caller's caption and texts must live until the box is
    // closed; both tests keep them in test scope.
    QTimer::singleShot(0, [&caption, &texts] {
        QWidget* about = QApplication::activeModalWidget();
        if (about == nullptr || about->objectName() != QStringLiteral("about")) {
            ADD_FAILURE() << "no About box";
            return;
        }
        caption = about->windowTitle();
        for (QLabel* label : about->findChildren<QLabel*>()) {
            texts << label->text();
        }
        // The OK button is found by the object name of control 1.
        auto* ok = about->findChild<QPushButton*>(ControlName(1));
        ASSERT_NE(ok, nullptr);
        MouseClick(*ok);
    });
}

TEST(About, F1ShowsTheAboutBoxAndThePageGoesOn) {
    PageUnderTest t;
    t.Build(1);
    QString caption;
    QStringList texts;
    const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
        CloseAboutWhenShown(caption, texts);
        Key(page, Qt::Key_F1);
        // F1 does not end the page: after the About box closes, OK still gives the welcome page's
        // result.
        EXPECT_FALSE(page.Ended());
        Press(page, kControlOk);
    });
    EXPECT_EQ(Utf8(caption), "關於 QUORVA車載式導航更新精靈");
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 2.0.0.34 (Built 20191229)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("QUORVA車載式導航更新精靈")));
    EXPECT_EQ(result, ResultOf(PageEnd::WelcomeNext));
}

TEST(About, ThePagesContextMenuOffersIt) {
    PageUnderTest t;
    t.Build(3);
    QString caption;
    QStringList texts;
    QString item;
    RunPage(*t.page, [&](CKioskDialog& page) {
        // This timer is queued before the event is sent, so it runs while the context menu opened
        // by that event is up.
        QTimer::singleShot(0, [&] {
            auto* menu = page.findChild<QMenu*>();
            if (menu == nullptr || menu->actions().isEmpty()) {
                ADD_FAILURE() << "no context menu";
                return;
            }
            item = menu->actions().first()->text();
            CloseAboutWhenShown(caption, texts);
            // CloseAboutWhenShown is queued first, so it closes the About box this action opens;
            // then the menu is closed.
            menu->actions().first()->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 300),
                                page.mapToGlobal(QPoint(300, 300)));
        QApplication::sendEvent(&page, &event);
        page.EndPage(kControlCancel);
    });
    EXPECT_EQ(Utf8(item), "關於(&A)...");
    EXPECT_EQ(Utf8(caption), "關於 QUORVA車載式導航更新精靈");
}

}  // namespace
