/*
 * Drives each simple wizard page with one button press or key and compares the result word the
 * page ends with against the transition-table row for that event. A further test walks
 * TransitionsOf for every simple page to prove each of its rows has a case. Another checks that
 * every row in the whole table starts on a known page and that any next page it names exists and
 * differs from its own page.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <algorithm>
#include <iterator>
#include <optional>

#include "app/page_table.h"
#include "page_harness.h"
#include "support/named_case.h"

namespace {

enum class Action { Press, Enter, Escape };

struct TransitionCase : NamedCase {
    int page;
    Action action;
    int control;                 // for Press
    std::optional<PageEnd> row;  // the table's row; none: Esc ends the wizard
};

// A case without a row expects kResultEndsWizard. Otherwise ResultOf turns the row into the word
// the page must end with.
uint32_t Expected(const TransitionCase& c) {
    return c.row ? ResultOf(*c.row) : kResultEndsWizard;
}

class SimplePageTransition : public testing::TestWithParam<TransitionCase> {};

TEST_P(SimplePageTransition, EndsWithTheTableResultWord) {
    const TransitionCase& c = GetParam();
    PageUnderTest t;
    t.state.VersionList = {{"TR27", 0}, {"TRV5", 1}};
    // Every case shares this state, so every page is built from the same version list and failure
    // reason.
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
    EXPECT_EQ(result, Expected(c)) << std::hex << "got 0x" << result;
    // Buttons and Esc never ask: only the close box does.
    EXPECT_TRUE(t.boxes.boxes().empty());
}

using enum PageEnd;
// Marks the cases in which Escape ends the wizard instead of following a table row.
constexpr std::nullopt_t kEscapeEnds = std::nullopt;

// Press cases name the button by control id; on each page 1 goes with the next or accept row and
// 1000 with the back, leave or no row. Key cases carry 0 because no control is pressed. Enter
// triggers the default button, which is Back on the licence page.
const TransitionCase kCases[] = {
    TransitionCase{"Welcome_Next", 1, Action::Press, 1, WelcomeNext},
    TransitionCase{"Welcome_Cancel", 1, Action::Press, 2, WelcomeCancel},
    TransitionCase{"Welcome_Escape", 1, Action::Escape, 0, WelcomeCancel},
    TransitionCase{"Welcome_EnterIsNext", 1, Action::Enter, 0, WelcomeNext},
    TransitionCase{"Licence_Accept", 2, Action::Press, 1, LicenceAccept},
    TransitionCase{"Licence_Back", 2, Action::Press, 1000, LicenceBack},
    TransitionCase{"Licence_EscapeEndsThoughItNamesPage1", 2, Action::Escape, 0, LicenceCancel},
    TransitionCase{"Licence_EnterIsTheDefaultBack", 2, Action::Enter, 0, LicenceBack},
    TransitionCase{"Notice_Next", 3, Action::Press, 1, NoticeNext},
    TransitionCase{"Notice_Back", 3, Action::Press, 1000, NoticeBack},
    TransitionCase{"Notice_Escape", 3, Action::Escape, 0, kEscapeEnds},
    TransitionCase{"CardFailure_Leave", 5, Action::Press, 1000, CardFailureLeave},
    TransitionCase{"CardFailure_Escape", 5, Action::Escape, 0, kEscapeEnds},
    TransitionCase{"UpdateNote_Finish", 10, Action::Press, 1, UpdateNotesFinish},
    TransitionCase{"UpdateNote_Escape", 10, Action::Escape, 0, kEscapeEnds},
    TransitionCase{"Options_Next", 11, Action::Press, 1, OptionsNext},
    TransitionCase{"Options_Escape", 11, Action::Escape, 0, kEscapeEnds},
    TransitionCase{"InsertCard_Next", 12, Action::Press, 1, InsertCardNext},
    TransitionCase{"InsertCard_Escape", 12, Action::Escape, 0, kEscapeEnds},
    TransitionCase{"Trv5_Yes", 14, Action::Press, 1, Trv5Yes},
    TransitionCase{"Trv5_No", 14, Action::Press, 1000, Trv5No},
    TransitionCase{"Trv5_Escape", 14, Action::Escape, 0, kEscapeEnds},
};

INSTANTIATE_TEST_SUITE_P(Pages, SimplePageTransition, testing::ValuesIn(kCases), CaseName());

// A page that ends while it is being built never shows and answers its result.
TEST(PageBase, APageEndedBeforeItRunsAnswersAtOnce) {
    PageUnderTest t;
    t.Build(1);
    // MakeResult(2, kControlOk) is simply a recognisable word. exec must hand it back unchanged,
    // cast to uint32_t.
    t.page->EndPage(MakeResult(2, kControlOk));
    EXPECT_EQ(static_cast<uint32_t>(t.page->exec()), MakeResult(2, kControlOk));
    EXPECT_FALSE(t.page->isVisible());
}

// Every row of the wizard's transition table for these pages is covered above.
TEST(PageTransitionTable, EveryRowOfTheSimplePagesHasACase) {
    for (int page : {1, 2, 3, 5, 10, 11, 12, 14}) {
        for (const ::PageTransition& row : TransitionsOf(page)) {
            // A row counts as covered when any case names its PageEnd, whichever page that case
            // drives.
            const bool covered =
                std::any_of(std::begin(kCases), std::end(kCases),
                            [&](const TransitionCase& c) { return c.row == row.end; });
            EXPECT_TRUE(covered) << "page " << page << " " << row.event << " " << row.condition;
        }
    }
}

// Each row belongs to a page and leads to a page or ends the wizard.
TEST(PageTransitionTable, EveryRowLeadsFromAPageToAPageOrTheEnd) {
    // PageEnd values run from 0 to kPageEndCount-1, so this test checks every row of the table,
    // not only the simple pages' rows.
    for (size_t i = 0; i < kPageEndCount; ++i) {
        const ::PageTransition& row = TransitionOf(static_cast<PageEnd>(i));
        EXPECT_NE(FindPage(row.page), nullptr) << row.event << " " << row.condition;
        const int next = ResultNextPage(row.result);
        // Only a positive next page has to exist and differ from the row's own page. Any other
        // value is taken as the end of the wizard.
        if (next > 0) {
            EXPECT_NE(FindPage(next), nullptr) << row.event << " " << row.condition;
            EXPECT_NE(next, row.page) << row.event << " " << row.condition;
        }
    }
}

}  // namespace
