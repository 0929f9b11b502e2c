/*
 * Tests PlaceholderDlg, the page built for an entry of the page table, by running it modally under
 * a QApplication and pressing its buttons from a zero-delay timer. Each transition of a page has a
 * button whose object name carries the result word it ends with. ScriptedMessageBoxes gives queued
 * answers to any message box the page asks and records it. The tests cover the result words,
 * handing the position on through SharedRect, and the confirmation asked before closing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "app/page_table.h"
#include "pages/PlaceholderDlg.h"
#include "support/scripted_boxes.h"

namespace {

QApplication& App() {
    // argc and argv are static because QApplication keeps references to them for its whole life;
    // the application is created once and never deleted, so every test shares it.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the page modally and presses the button of `result` once it shows.
uint32_t RunAndPress(PlaceholderDlg& page, uint32_t result) {
    // The object name is result_ followed by the word as eight zero-padded hex digits, so 0x20001
    // gives result_00020001.
    const QString buttonName = QStringLiteral("result_%1").arg(result, 8, 16, QLatin1Char('0'));
    // A zero-delay timer fires only after exec below has started the page's event loop, so the
    // page is up when the button is looked for.
    QTimer::singleShot(0, &page, [&page, buttonName] {
        auto* button = page.findChild<QPushButton*>(buttonName);
        if (button == nullptr) {
            ADD_FAILURE() << "no button " << buttonName.toStdString();
            // Ending the page with 0 keeps exec from waiting forever when the button is missing.
            page.EndPage(0);
            return;
        }
        button->click();
    });
    return static_cast<uint32_t>(page.exec());
}

TEST(PlaceholderPage, EveryTransitionButtonEndsWithItsResultWord) {
    App();
    for (const PageInfo& info : AllPages()) {
        for (const PageTransition& row : TransitionsOf(info.id)) {
            WizardState state;
            ScriptedMessageBoxes boxes;
            SharedRect rect;
            PlaceholderDlg page(info.id, PageServices{state, boxes}, &rect);
            EXPECT_EQ(RunAndPress(page, row.result), row.result)
                << "page " << info.id << " " << row.condition;
            // A transition button ends the page without asking anything.
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

TEST(PlaceholderPage, HandsItsPositionOnOnlyWhenANextPageFollows) {
    App();
    WizardState state;
    ScriptedMessageBoxes boxes;
    SharedRect rect;
    {
        PlaceholderDlg page(1, PageServices{state, boxes}, &rect);
        page.move(120, 80);
        RunAndPress(page, MakeResult(2, kControlOk));
    }
    // Ending page 1 toward page 2 wrote page 1's geometry into rect, with a positive width and
    // height.
    EXPECT_EQ(rect.left, 120);
    EXPECT_EQ(rect.top, 80);
    EXPECT_GT(rect.right, rect.left);
    EXPECT_GT(rect.bottom, rect.top);
    {
        // The next page opens where the last one was.
        PlaceholderDlg page(2, PageServices{state, boxes}, &rect);
        EXPECT_EQ(page.pos(), QPoint(120, 80));
        RunAndPress(page, MakeResult(1, kControlCancel));
    }
}

TEST(PlaceholderPage, CloseAsksBeforeLeaving) {
    App();
    WizardState state;
    ScriptedMessageBoxes boxes;
    // Answers are used in the order given: No for the first close and Yes for the second.
    boxes.Answer(kAnswerNo);
    boxes.Answer(kAnswerYes);
    SharedRect rect;
    PlaceholderDlg page(3, PageServices{state, boxes}, &rect);
    QTimer::singleShot(0, &page, [&page] {
        page.close();  // answered No: the page stays
        QTimer::singleShot(0, &page, [&page] { page.close(); });
    });
    // The confirmed close ends the page with kControlCancel, after exactly two boxes.
    EXPECT_EQ(static_cast<uint32_t>(page.exec()), static_cast<uint32_t>(kControlCancel));
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

}  // namespace
