// The automation socket never takes the place of a file of the user's.
#include <gtest/gtest.h>

#include <QString>

#include "app/qt/WizardAutomation.h"
#include "page_harness.h"
#include "support/test_folder.h"

namespace {

TEST(AutomationSocket, AnExistingRegularFileIsRefusedAndKept) {
    App();
    TestFolder folder;
    const std::string path = folder.WriteFile("notes.txt", "the user's notes");
    WizardAutomation automation;
    EXPECT_FALSE(automation.Listen(QString::fromStdString(path)));
    EXPECT_EQ(folder.ReadFile("notes.txt"), "the user's notes");
}

TEST(AutomationSocket, ASocketLeftByAnEarlierWizardIsReplaced) {
    App();
    TestFolder folder;
    const QString path = QString::fromStdString(folder.path() + "/automation.sock");
    WizardAutomation first;
    ASSERT_TRUE(first.Listen(path));
    // A second wizard on the same name, as after a crash of the first.
    WizardAutomation second;
    EXPECT_TRUE(second.Listen(path));
}

}  // namespace
