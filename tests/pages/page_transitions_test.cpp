#include <gtest/gtest.h>

#include <QPushButton>

#include "app/page_table.h"
#include "page_harness.h"
#include "support/named_case.h"

namespace {

enum class Action { Press, Enter, Escape };

struct TransitionCase : NamedCase {
    int page;
    Action action;
    int control;  // for Press
    uint32_t expected;
};

class SimplePageTransition : public testing::TestWithParam<TransitionCase> {};

TEST_P(SimplePageTransition, EndsWithTheTableResultWord) {
    const TransitionCase& c = GetParam();
    PageUnderTest t;
    t.state.VersionList = {{"TR27", 0}, {"TRV5", 1}};
    t.state.FailReason = 1;
    t.Build(c.page);
    const uint32_t result = RunPage(*t.page, [&c](CKioskDialog& page) {
        switch (c.action) {
            case Action::Press:
                Press(page, c.control);
                break;
            case Action::Enter:
                Key(page, Qt::Key_Return);
                break;
            case Action::Escape:
                Key(page, Qt::Key_Escape);
                break;
        }
    });
    EXPECT_EQ(result, c.expected) << std::hex << "got 0x" << result;
    // Buttons and Esc never ask: only the close box does.
    EXPECT_TRUE(t.boxes.boxes().empty());
}

constexpr uint32_t kEnds = kControlCancel;

const TransitionCase kCases[] = {
    TransitionCase{"Welcome_Next", 1, Action::Press, 1, MakeResult(2, 1)},
    TransitionCase{"Welcome_Cancel", 1, Action::Press, 2, kEnds},
    TransitionCase{"Welcome_Escape", 1, Action::Escape, 0, kEnds},
    TransitionCase{"Welcome_EnterIsNext", 1, Action::Enter, 0, MakeResult(2, 1)},
    TransitionCase{"Licence_Accept", 2, Action::Press, 1, MakeResult(3, 1)},
    TransitionCase{"Licence_Back", 2, Action::Press, 1000, MakeResult(1, 1000)},
    TransitionCase{"Licence_EscapeEndsThoughItNamesPage1", 2, Action::Escape, 0, MakeResult(1, 2)},
    TransitionCase{"Licence_EnterIsTheDefaultBack", 2, Action::Enter, 0, MakeResult(1, 1000)},
    TransitionCase{"Notice_Next", 3, Action::Press, 1, MakeResult(4, 1)},
    TransitionCase{"Notice_Back", 3, Action::Press, 1000, MakeResult(2, 1000)},
    TransitionCase{"Notice_Escape", 3, Action::Escape, 0, kEnds},
    TransitionCase{"CardFailure_Leave", 5, Action::Press, 1000, kEnds},
    TransitionCase{"CardFailure_Escape", 5, Action::Escape, 0, kEnds},
    TransitionCase{"UpdateNote_Finish", 10, Action::Press, 1, kEnds},
    TransitionCase{"UpdateNote_Escape", 10, Action::Escape, 0, kEnds},
    TransitionCase{"Options_Next", 11, Action::Press, 1, MakeResult(13, 1)},
    TransitionCase{"Options_Escape", 11, Action::Escape, 0, kEnds},
    TransitionCase{"InsertCard_Next", 12, Action::Press, 1, MakeResult(4, 1)},
    TransitionCase{"InsertCard_Escape", 12, Action::Escape, 0, kEnds},
    TransitionCase{"Trv5_Yes", 14, Action::Press, 1, MakeResult(6, 1)},
    TransitionCase{"Trv5_No", 14, Action::Press, 1000, MakeResult(6, 1000)},
    TransitionCase{"Trv5_Escape", 14, Action::Escape, 0, kEnds},
};

INSTANTIATE_TEST_SUITE_P(Pages, SimplePageTransition, testing::ValuesIn(kCases), CaseName());

// A page that ends while it is being built never shows and answers its result.
TEST(PageBase, APageEndedBeforeItRunsAnswersAtOnce) {
    PageUnderTest t;
    t.Build(1);
    t.page->EndPage(MakeResult(2, kControlOk));
    EXPECT_EQ(static_cast<uint32_t>(t.page->exec()), MakeResult(2, kControlOk));
    EXPECT_FALSE(t.page->isVisible());
}

// Every row of the wizard's transition table for these pages is covered above.
TEST(PageTransitionTable, EveryRowOfTheSimplePagesHasACase) {
    for (int page : {1, 2, 3, 5, 10, 11, 12, 14}) {
        for (const ::PageTransition& row : TransitionsOf(page)) {
            const bool covered = [&] {
                for (const TransitionCase& c : kCases) {
                    if (c.page == page && c.expected == row.result) {
                        return true;
                    }
                }
                return false;
            }();
            EXPECT_TRUE(covered) << "page " << page << " " << row.event << " " << row.condition;
        }
    }
}

}  // namespace
