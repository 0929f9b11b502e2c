// The real quorva-wizard driven from outside through its automation socket:
// pages walked by their buttons, the close box answered, pictures saved, and
// the process seen to end. Whatever pages the wizard has, the roads here use
// only what every page keeps: its page id, its buttons and the close box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "app/strings.h"
#include "demo_road.h"
#include "e2e_support.h"
#include "support/run_command.h"
#include "support/test_folder.h"
#include "wizard_driver.h"

namespace {

// Waits for a page or a box use kPageWaitMs unless a test wants its deadline to pass; waits for
// the process to end use kExitWaitMs.
constexpr int kPageWaitMs = 30000;
constexpr int kExitWaitMs = 20000;

// Pages name each control after its template id.
std::string ButtonFor(int control) {
    // Control id 1 gives "ctl1". The driver finds buttons by this name, so a name no page has,
    // such as "ctl4711", is refused with "no control".
    return "ctl" + std::to_string(control);
}

// The width and height in a PNG file's header; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::string& path) {
    // Fewer than 24 bytes cannot hold the 8-byte PNG signature plus the width and height, so such
    // a file, or one without the signature, gives {0, 0}. An unreadable path gives the same, as
    // long as ReadFile yields nothing for it.
    const std::string data = e2e::ReadFile(path);
    if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return {0, 0};
    }
    // Reads four bytes as a big-endian number: 00 00 03 20 gives 800.
    const auto number = [&](size_t at) {
        return (static_cast<unsigned char>(data[at]) << 24) |
               (static_cast<unsigned char>(data[at + 1]) << 16) |
               (static_cast<unsigned char>(data[at + 2]) << 8) |
               static_cast<unsigned char>(data[at + 3]);
    };
    // In a PNG the IHDR data follows the signature, the chunk length and the chunk type, so the
    // width starts at byte 16 and the height at byte 20.
    return {static_cast<int>(number(16)), static_cast<int>(number(20))};
}

// Each test gets a fresh DemoRoad whose service must be running before any wizard starts.
class WizardDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(road_.service().running()) << road_.service().startError();
    }

    // Starts the wizard and waits for its first page.
    void StartAtFirstPage(wizarddrive::WizardDriver& driver) {
        ASSERT_TRUE(driver.Start()) << driver.error();
        // The driver's log goes into the failure message, so a wizard that never reaches page 1
        // shows what it did instead.
        ASSERT_TRUE(driver.WaitForPage(1, kPageWaitMs)) << driver.error() << "\n" << driver.Log();
    }

    // Answers the close box of the current page; the box must be the
    // question whether to leave.
    void CloseAndAnswer(wizarddrive::WizardDriver& driver, const std::string& answer) {
        // The leave question is checked in full (text, title, icon and the two buttons 是 and 否)
        // before the answer is given. A failed Close or a missing box stops the calling test
        // through ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(driver.Close()) << driver.error();
        const auto box = driver.WaitForBox(kPageWaitMs);
        ASSERT_TRUE(box) << driver.error();
        EXPECT_EQ(box->text, LoadString(IDS_CONFIRM_LEAVE));
        EXPECT_EQ(box->title, kProductTitle);
        EXPECT_EQ(box->icon, "question");
        EXPECT_EQ(box->buttons, (std::vector<std::string>{"是", "否"}));
        ASSERT_TRUE(driver.Answer(answer)) << driver.error();
    }

    TestFolder folder_;
    e2e::DemoRoad road_;
    // options_ is a reference into road_ and is declared after it, so it binds to a DemoRoad that
    // is already built. A test that edits options_ changes what its next WizardDriver launches
    // with.
    wizarddrive::LaunchOptions& options_ = road_.options();
};

TEST_F(WizardDriverTest, WalksToTheCardPageAndLeavesAfterNoThenYes) {
    wizarddrive::WizardDriver driver(options_);
    ASSERT_NO_FATAL_FAILURE(StartAtFirstPage(driver));
    const auto first = driver.Page();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, kProductTitle);

    // OK on pages 1, 2 and 3 leads to pages 2, 3 and 4, where the card page is reached.
    for (const int next : {2, 3, 4}) {
        ASSERT_TRUE(driver.Click(ButtonFor(kControlOk))) << driver.error();
        ASSERT_TRUE(driver.WaitForPage(next, kPageWaitMs)) << driver.error();
    }

    ASSERT_NO_FATAL_FAILURE(CloseAndAnswer(driver, "否"));
    ASSERT_TRUE(driver.WaitForPage(4, kPageWaitMs)) << "No keeps the page: " << driver.error();
    // No exit status yet means answering 否 left the process running as well as keeping page 4.
    EXPECT_FALSE(driver.exitStatus());

    ASSERT_NO_FATAL_FAILURE(CloseAndAnswer(driver, "是"));
    const auto ended = driver.WaitForExit(kExitWaitMs);
    ASSERT_TRUE(ended) << driver.error();
    // When exited is false, Describe tells how the process ended instead of only showing a wrong
    // code.
    EXPECT_TRUE(ended->exited) << ended->Describe();
    EXPECT_EQ(ended->code, 0);

    // Nothing left behind: no work folder beside the program, no backup, and
    // the card as it was.
    EXPECT_EQ(e2e::EntriesOf(driver.folders().program),
              (std::vector<std::string>{"portable", "quorva-wizard"}));
    EXPECT_TRUE(road_.DataEntries().empty());
    EXPECT_EQ(e2e::FilesOf(road_.card()), road_.cardBefore());
}

// An installed wizard runs where it is, with the caller's own folders: no copy
// in program/, and the caller's XDG data and config folders stay in force.
TEST_F(WizardDriverTest, InPlaceRunsTheGivenWizardWithTheCallersFolders) {
    // In place, the driver must start QUORVA_WIZARD_PATH itself and pass these two XDG values on.
    // The test reads both back from /proc.
    options_.inPlace = true;
    options_.environment = {{"XDG_DATA_HOME", folder_.path() + "/own-data"},
                            {"XDG_CONFIG_HOME", folder_.path() + "/own-config"}};
    wizarddrive::WizardDriver driver(options_);
    ASSERT_NO_FATAL_FAILURE(StartAtFirstPage(driver));

    // The exe link is compared with the canonical path, so symlinks in QUORVA_WIZARD_PATH do not
    // make it differ.
    const std::string proc = "/proc/" + std::to_string(driver.pid());
    std::error_code code;
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/exe", code),
              std::filesystem::canonical(QUORVA_WIZARD_PATH));
    std::string environment = e2e::ReadFile(proc + "/environ");
    // environ separates its entries with NUL. Once they are newlines, "\nNAME=value\n" can only
    // match the whole entry, not a longer name or value.
    std::replace(environment.begin(), environment.end(), '\0', '\n');
    EXPECT_NE(environment.find("\nXDG_DATA_HOME=" + folder_.path() + "/own-data\n"),
              std::string::npos)
        << environment;
    EXPECT_NE(environment.find("\nXDG_CONFIG_HOME=" + folder_.path() + "/own-config\n"),
              std::string::npos);
    // An in-place run makes neither the program copy nor the data folder under the driver's
    // folders.
    EXPECT_FALSE(std::filesystem::exists(driver.folders().program));
    EXPECT_FALSE(std::filesystem::exists(driver.folders().data));

    // Quitting and waiting for the exit keeps the wizard from running on after the test.
    ASSERT_TRUE(driver.Quit()) << driver.error();
    ASSERT_TRUE(driver.WaitForExit(kExitWaitMs)) << driver.error();
}

TEST_F(WizardDriverTest, InPlaceRefusesAWizardThatCannotRun) {
    options_.inPlace = true;
    options_.wizard = folder_.path() + "/no-such-wizard";
    wizarddrive::WizardDriver driver(options_);
    // Start reports the failure itself, and its error must name the path it could not run.
    EXPECT_FALSE(driver.Start());
    EXPECT_NE(driver.error().find("no-such-wizard"), std::string::npos) << driver.error();
}

TEST_F(WizardDriverTest, ControlsListTheButtonsWithTheirTexts) {
    wizarddrive::WizardDriver driver(options_);
    ASSERT_NO_FATAL_FAILURE(StartAtFirstPage(driver));
    // Every transition of page 1 must have its button on the page: a visible, enabled QPushButton
    // whose text is the row's event. A checked value of -1 is what such a push button reports.
    for (const PageTransition& row : TransitionsOf(1)) {
        const auto control = driver.FindControl(ButtonFor(ResultControl(row.result)));
        ASSERT_TRUE(control) << driver.error();
        EXPECT_EQ(control->text, row.event);
        EXPECT_EQ(control->className, "QPushButton");
        EXPECT_TRUE(control->visible);
        EXPECT_TRUE(control->enabled);
        EXPECT_EQ(control->checked, -1);
    }
}

TEST_F(WizardDriverTest, WaitingPastTheDeadlineSaysWhatIsShown) {
    wizarddrive::WizardDriver driver(options_);
    ASSERT_NO_FATAL_FAILURE(StartAtFirstPage(driver));
    // Nothing was clicked, so page 2 cannot come within 300 ms. The error must give the deadline
    // and name page 1 with its dialog class.
    EXPECT_FALSE(driver.WaitForPage(2, 300));
    EXPECT_NE(driver.error().find("not within 300 ms"), std::string::npos) << driver.error();
    EXPECT_NE(driver.error().find("page 1 (CWelcomeDlg) is shown"), std::string::npos)
        << driver.error();
    EXPECT_FALSE(driver.WaitForBox(300));
    EXPECT_NE(driver.error().find("a message box"), std::string::npos) << driver.error();
}

// What a person could not do is refused, and the wizard stays where it was.
TEST_F(WizardDriverTest, RefusesWhatAPersonCouldNotDo) {
    wizarddrive::WizardDriver driver(options_);
    ASSERT_NO_FATAL_FAILURE(StartAtFirstPage(driver));
    // Each case pairs an action that must fail with a fragment that driver.error() must contain
    // afterwards.
    struct Case {
        std::function<bool()> act;
        std::string refusal;
    };
    const std::vector<Case> withoutBox = {
        {[&] { return driver.Click("ctl4711"); }, "no control \"ctl4711\" on page 1"},
        {[&] { return driver.Answer("是"); }, "no message box is open"},
        {[&] { return driver.Check(ButtonFor(kControlOk), true); }, "cannot be checked"},
        {[&] { return driver.Command("frobnicate").ok; }, "unknown command \"frobnicate\""},
    };
    for (const Case& refused : withoutBox) {
        EXPECT_FALSE(refused.act());
        EXPECT_NE(driver.error().find(refused.refusal), std::string::npos) << driver.error();
    }
    // While the leave box is open, clicks and a second Close are refused. An unknown answer lists
    // the buttons the box has.
    ASSERT_TRUE(driver.Close()) << driver.error();
    ASSERT_TRUE(driver.WaitForBox(kPageWaitMs)) << driver.error();
    const std::vector<Case> withBox = {
        {[&] { return driver.Click(ButtonFor(kControlOk)); }, "a message box is open"},
        {[&] { return driver.Close(); }, "a message box is open"},
        {[&] { return driver.Answer("maybe"); }, "the box has no button \"maybe\"; it has 是 否"},
    };
    for (const Case& refused : withBox) {
        EXPECT_FALSE(refused.act());
        EXPECT_NE(driver.error().find(refused.refusal), std::string::npos) << driver.error();
    }
    // "no" is taken for the box although its buttons read 是 and 否. Page 1 must still be shown
    // afterwards, so no refusal moved the wizard.
    ASSERT_TRUE(driver.Answer("no")) << driver.error();
    EXPECT_TRUE(driver.WaitForPage(1, kPageWaitMs)) << driver.error();
}

TEST_F(WizardDriverTest, PicturesShowThePageAndTheBoxOverIt) {
    wizarddrive::WizardDriver driver(options_);
    ASSERT_NO_FATAL_FAILURE(StartAtFirstPage(driver));
    const auto page = driver.Page();
    ASSERT_TRUE(page);
    const std::string plain = folder_.path() + "/shots/page.png";
    const std::string withBox = folder_.path() + "/shots/box.png";
    ASSERT_TRUE(driver.Shot(plain)) << driver.error();
    ASSERT_TRUE(driver.Close()) << driver.error();
    ASSERT_TRUE(driver.WaitForBox(kPageWaitMs)) << driver.error();
    ASSERT_TRUE(driver.Shot(withBox)) << driver.error();

    // Both pictures have the page's size, so the second shows the box drawn over the page rather
    // than the box alone, and it must differ from the first.
    EXPECT_EQ(PngSize(plain), std::make_pair(page->width, page->height));
    EXPECT_EQ(PngSize(withBox), std::make_pair(page->width, page->height));
    EXPECT_NE(e2e::ReadFile(plain), e2e::ReadFile(withBox));
}

// The road taken is on record, pictures included, also for the page that was
// shown before pictures were asked for.
TEST_F(WizardDriverTest, HistoryNotesEveryPageAndBoxInOrderWithPictures) {
    wizarddrive::WizardDriver driver(options_);
    ASSERT_NO_FATAL_FAILURE(StartAtFirstPage(driver));
    const std::string pictures = folder_.path() + "/road";
    // Pictures are asked for only once page 1 is already shown, yet page 1 must still get 01. Page
    // 2 and the box then take 02 and 03.
    ASSERT_TRUE(driver.AutoShot(pictures)) << driver.error();
    ASSERT_TRUE(driver.Click(ButtonFor(kControlOk))) << driver.error();
    ASSERT_TRUE(driver.WaitForPage(2, kPageWaitMs)) << driver.error();
    ASSERT_NO_FATAL_FAILURE(CloseAndAnswer(driver, "否"));
    ASSERT_TRUE(driver.WaitForPage(2, kPageWaitMs)) << driver.error();

    const auto history = driver.History();
    ASSERT_TRUE(history) << driver.error();
    // The entries are page 1, page 2 and the leave box. Answering 否 keeps page 2 and adds no
    // entry.
    ASSERT_EQ(history->size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"page", pictures + "/01-page1.png"},
        {"page", pictures + "/02-page2.png"},
        {"box", pictures + "/03-box.png"}};
    const auto page = driver.Page();
    ASSERT_TRUE(page);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*history)[i].kind, expected[i].first) << i;
        EXPECT_EQ((*history)[i].picture, expected[i].second) << i;
        EXPECT_EQ(PngSize(expected[i].second), std::make_pair(page->width, page->height)) << i;
    }
    EXPECT_EQ((*history)[2].text, LoadString(IDS_CONFIRM_LEAVE));
    // PagesShown lists pages only, without the box, and does not list page 2 again after the box.
    EXPECT_EQ(driver.PagesShown(), (std::vector<int>{1, 2}));
}

TEST_F(WizardDriverTest, QuitEndsTheWizardEvenWhileABoxWaits) {
    wizarddrive::WizardDriver driver(options_);
    ASSERT_NO_FATAL_FAILURE(StartAtFirstPage(driver));
    ASSERT_TRUE(driver.Close()) << driver.error();
    ASSERT_TRUE(driver.WaitForBox(kPageWaitMs)) << driver.error();
    // Quit works while the leave box is unanswered. The program folder is then left with just its
    // two entries.
    ASSERT_TRUE(driver.Quit()) << driver.error();
    const auto ended = driver.WaitForExit(kExitWaitMs);
    ASSERT_TRUE(ended) << driver.error();
    EXPECT_TRUE(ended->exited) << ended->Describe();
    EXPECT_EQ(e2e::EntriesOf(driver.folders().program),
              (std::vector<std::string>{"portable", "quorva-wizard"}));
}

// The command-line driver the demo uses: steps in order, stopping at the first
// that fails and saying why.
TEST_F(WizardDriverTest, CommandLineDriverRunsStepsAndStopsAtAFailure) {
    // The tool gets the card as drive E and the demo service's address.
    const std::string tool = std::string(QUORVA_WIZARD_DRIVE_PATH) +
                             " --drive E=" + ShellQuote(road_.card()) + " --service " +
                             road_.service().baseUrl();
    const std::string shot = folder_.path() + "/shots/two.png";
    // Steps run left to right, and each stamp prints a monotonic time. wait-exit=0 asks for exit
    // code 0, and only then does the tool itself exit 0.
    const CommandResult walked =
        RunCommand(tool + " --work " + ShellQuote(folder_.path() + "/road") +
                   " wait-page=1 stamp=first click=" + ButtonFor(kControlOk) +
                   " wait-page=2 stamp=second shot=" + ShellQuote(shot) +
                   " close wait-box answer=是 wait-exit=0 2>&1");
    EXPECT_EQ(walked.exitCode, 0) << walked.output;
    // The stamps read the monotonic clock, so the later is never earlier.
    const auto stampOf = [&](const std::string& label) {
        const size_t at = walked.output.find("stamp " + label + " ");
        return at == std::string::npos ? -1.0
                                       : std::atof(walked.output.c_str() + at + label.size() + 7);
    };
    EXPECT_GT(stampOf("first"), 0.0) << walked.output;
    EXPECT_GE(stampOf("second"), stampOf("first")) << walked.output;
    EXPECT_NE(walked.output.find("box [question] " + std::string(LoadString(IDS_CONFIRM_LEAVE))),
              std::string::npos)
        << walked.output;
    EXPECT_NE(walked.output.find("the wizard ended: exit code 0"), std::string::npos)
        << walked.output;
    EXPECT_GT(PngSize(shot).first, 0);

    // timeout=300 is step 2 and shortens the later waits. Page 3 cannot come without a click, so
    // step 3 fails, the tool exits 1, and step 4, the click, never runs.
    const CommandResult stopped =
        RunCommand(tool + " --work " + ShellQuote(folder_.path() + "/stopped") +
                   " wait-page=1 timeout=300 wait-page=3 click=" + ButtonFor(kControlOk) + " 2>&1");
    EXPECT_EQ(stopped.exitCode, 1) << stopped.output;
    EXPECT_NE(stopped.output.find("step 3 (wait-page=3) failed"), std::string::npos)
        << stopped.output;
    EXPECT_EQ(stopped.output.find("step 4:"), std::string::npos) << stopped.output;
}

}  // namespace
