// --help and --version print and end, without a display and without starting
// the wizard's pages or the service.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"

namespace {

// The program to run and the option to pass. printed only has to appear somewhere in the output,
// not make it up whole.
struct InfoOptionCase {
    const char* name;
    const char* program;
    const char* option;
    const char* printed;  // part of what it prints
};

class InfoOptions : public testing::TestWithParam<InfoOptionCase> {};

// 2>&1 folds stderr into the captured output, so the text counts wherever it is written.
// ShellQuote keeps the program path one word, while the option goes in unquoted.
TEST_P(InfoOptions, PrintAndExitWithoutADisplay) {
    const InfoOptionCase& c = GetParam();
    // No display and no platform plugin named: the GUI could not start.
    const CommandResult result =
        RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + ShellQuote(c.program) +
                   " " + c.option + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(c.printed), std::string::npos) << result.output;
}

// The version rows end with a newline, so the version text must close its line. Test names come
// from each row's name.
INSTANTIATE_TEST_SUITE_P(
    Programs, InfoOptions,
    testing::Values(InfoOptionCase{.name = "WizardVersion",
                                   .program = QUORVA_WIZARD_PATH,
                                   .option = "--version",
                                   .printed = "quorva-wizard " QUORVA_VERSION_TEXT "\n"},
                    InfoOptionCase{.name = "WizardHelp",
                                   .program = QUORVA_WIZARD_PATH,
                                   .option = "--help",
                                   .printed = "wizard.conf"},
                    InfoOptionCase{.name = "ServiceVersion",
                                   .program = QUORVA_UPDATE_SERVICE_PATH,
                                   .option = "--version",
                                   .printed = "quorva-update-service " QUORVA_VERSION_TEXT "\n"},
                    InfoOptionCase{.name = "ServiceHelp",
                                   .program = QUORVA_UPDATE_SERVICE_PATH,
                                   .option = "--help",
                                   .printed = "--catalog DIR"}),
    [](const testing::TestParamInfo<InfoOptionCase>& c) { return std::string(c.param.name); });

}  // namespace
