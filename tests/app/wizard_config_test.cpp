// wizard.conf: the lines it takes, the ones it refuses, and which source wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/wizard_config.h"
#include "service/service_get.h"
#include "support/scoped_environment.h"
#include "support/test_folder.h"

namespace {

// service and keys default to empty, so a case names only what its text sets and everything else
// must come out empty.
struct GoodTextCase {
    const char* name;
    const char* text;
    std::optional<std::string> service{};
    std::vector<TrustedKeyFile> keys{};
};

class WizardConfigText : public testing::TestWithParam<GoodTextCase> {};

TEST_P(WizardConfigText, ReadsTheSettings) {
    WizardConfig config;
    // The path given here is what problem messages name, as the bad-line tests check.
    ReadWizardConfigText(GetParam().text, "/etc/quorva/wizard.conf", config);
    EXPECT_TRUE(config.problems.empty()) << config.problems.front();
    EXPECT_EQ(config.service, GetParam().service);
    EXPECT_EQ(config.trustedKeys, GetParam().keys);
}

// Blanks and tabs around = and between fields are skipped, and a final slash on the service is
// dropped. Comment lines starting with # after optional blanks are skipped, blank lines are
// skipped, and CR before LF is removed. A later service line replaces an earlier one, trusted_key
// lines add up in order, and the last line needs no line end.
INSTANTIATE_TEST_SUITE_P(
    Files, WizardConfigText,
    testing::Values(
        GoodTextCase{.name = "ServiceWithBlanksAroundTheEqualsSign",
                     .text = "service = https://maps.example.com\n",
                     .service = "https://maps.example.com"},
        GoodTextCase{.name = "TrailingSlashIsDropped",
                     .text = "service=http://127.0.0.1:8086/\n",
                     .service = "http://127.0.0.1:8086"},
        GoodTextCase{.name = "CommentsBlankLinesAndCrLfAreSkipped",
                     .text = "# the service\r\n\r\n   \n  # indented comment\n"
                             "service = https://a.example.com\r\n",
                     .service = "https://a.example.com"},
        GoodTextCase{.name = "LastServiceLineWins",
                     .text = "service = https://a.example.com\nservice = https://b.example.com\n",
                     .service = "https://b.example.com"},
        GoodTextCase{.name = "SeveralTrustedKeysInOrder",
                     .text = "trusted_key = 2026-main /usr/share/quorva/keys/main.pem\n"
                             "trusted_key =\t2027.next   /etc/quorva/keys/next.pem\n",
                     .keys = {{"2026-main", "/usr/share/quorva/keys/main.pem"},
                              {"2027.next", "/etc/quorva/keys/next.pem"}}},
        GoodTextCase{.name = "LastLineWithoutLineEnd",
                     .text = "trusted_key = k1 /k.pem",
                     .keys = {{"k1", "/k.pem"}}},
        GoodTextCase{.name = "EmptyFile", .text = ""}),
    [](const testing::TestParamInfo<GoodTextCase>& c) { return std::string(c.param.name); });

struct BadLineCase {
    const char* name;
    const char* text;
    const char* line;  // "第 N 行" of the problem
    const char* says;  // part of the problem's text
};

class WizardConfigBadLine : public testing::TestWithParam<BadLineCase> {};

TEST_P(WizardConfigBadLine, IsNamedByFileAndLineAndSkipped) {
    WizardConfig config;
    const std::string text = std::string("service = https://kept.example.com\n") + GetParam().text;
    ReadWizardConfigText(text, "/home/driver/.config/quorva/wizard.conf", config);
    // Exactly one problem: the bad line is reported and skipped, and reading goes on.
    ASSERT_EQ(config.problems.size(), 1u);
    const std::string& problem = config.problems[0];
    EXPECT_NE(problem.find("/home/driver/.config/quorva/wizard.conf"), std::string::npos)
        << problem;
    EXPECT_NE(problem.find(GetParam().line), std::string::npos) << problem;
    EXPECT_NE(problem.find(GetParam().says), std::string::npos) << problem;
    EXPECT_EQ(config.service, "https://kept.example.com") << "the good line still counts";
    EXPECT_TRUE(config.trustedKeys.empty());
}

// Refused lines are one without =, an unknown name, an empty value, a service with a scheme other
// than http or https, a key line without exactly two fields, a relative key path and a key id
// containing a character such as /.
INSTANTIATE_TEST_SUITE_P(
    Lines, WizardConfigBadLine,
    testing::Values(
        BadLineCase{"NoEqualsSign", "service https://x.example.com\n", "第 2 行", "「=」"},
        BadLineCase{"UnknownName", "# c\nserver = https://x.example.com\n", "第 3 行", "server"},
        BadLineCase{"EmptyValue", "service =\n", "第 2 行", "沒有值"},
        BadLineCase{"ServiceWithoutHttp", "service = ftp://x.example.com\n", "第 2 行", "http://"},
        BadLineCase{"TrustedKeyWithoutPath", "trusted_key = main\n", "第 2 行", "兩項"},
        BadLineCase{"TrustedKeyWithRelativePath", "trusted_key = main keys/main.pem\n", "第 2 行",
                    "完整路徑"},
        BadLineCase{"TrustedKeyIdWithOddCharacters", "trusted_key = ma/in /k.pem\n", "第 2 行",
                    "金鑰代號"},
        BadLineCase{"TrustedKeyWithThreeFields", "trusted_key = main /k.pem /l.pem\n", "第 2 行",
                    "兩項"}),
    [](const testing::TestParamInfo<BadLineCase>& c) { return std::string(c.param.name); });

// The system's file, the user's file and the variables, in that order.
class ConfigPrecedence : public testing::Test {
  protected:
    // Files are read in list order, system then user, so values from the later file win.
    ConfigSources Sources() const {
        return ConfigSources{
            .files = {folder.path() + "/etc/wizard.conf", folder.path() + "/user/wizard.conf"}};
    }
    TestFolder folder;
};

TEST_F(ConfigPrecedence, UserFileOverridesTheSystemFile) {
    folder.WriteFile("etc/wizard.conf",
                     "service = https://system.example.com\ntrusted_key = sys /sys.pem\n");
    folder.WriteFile("user/wizard.conf", "service = https://user.example.com\n");
    // service comes from the user file, while keys are replaced only when the user file names
    // some.
    const WizardConfig config = LoadWizardConfig(Sources());
    EXPECT_EQ(config.service, "https://user.example.com");
    const std::vector<TrustedKeyFile> systemKeys{{"sys", "/sys.pem"}};
    EXPECT_EQ(config.trustedKeys, systemKeys) << "the user's file names no key: the system's stay";
}

TEST_F(ConfigPrecedence, UserFileThatNamesKeysReplacesTheSystemsKeys) {
    folder.WriteFile("etc/wizard.conf", "trusted_key = sys /sys.pem\n");
    folder.WriteFile("user/wizard.conf", "trusted_key = mine /mine.pem\n");
    const std::vector<TrustedKeyFile> userKeys{{"mine", "/mine.pem"}};
    // Keys are replaced as a whole, not merged, so sys is gone.
    EXPECT_EQ(LoadWizardConfig(Sources()).trustedKeys, userKeys);
}

TEST_F(ConfigPrecedence, VariablesOverrideBothFiles) {
    folder.WriteFile("etc/wizard.conf", "service = https://system.example.com\n");
    folder.WriteFile("user/wizard.conf",
                     "service = https://user.example.com\ntrusted_key = mine /mine.pem\n");
    ConfigSources sources = Sources();
    // Variables win over both files, and the service variable loses its trailing slash just as a
    // file value does.
    sources.serviceVariable = "http://127.0.0.1:9000/";
    sources.signingKeyVariable = "/tmp/dev-key.pem";
    const WizardConfig config = LoadWizardConfig(sources);
    EXPECT_EQ(config.service, "http://127.0.0.1:9000");
    // The signing key variable becomes a single key with an empty id and displaces every key from
    // the files.
    const std::vector<TrustedKeyFile> variableKey{{"", "/tmp/dev-key.pem"}};
    EXPECT_EQ(config.trustedKeys, variableKey);
}

TEST_F(ConfigPrecedence, MissingAndUnreadableFilesAreFine) {
    folder.MakeFolder("etc/wizard.conf");  // a folder where the file belongs cannot be read
    const WizardConfig config = LoadWizardConfig(Sources());
    EXPECT_FALSE(config.service);
    EXPECT_TRUE(config.trustedKeys.empty());
    // An unreadable or missing file adds no problem entry.
    EXPECT_TRUE(config.problems.empty());
}

TEST_F(ConfigPrecedence, ProblemsOfBothFilesAreKept) {
    folder.WriteFile("etc/wizard.conf", "oops\n");
    folder.WriteFile("user/wizard.conf", "\n\nalso wrong\n");
    const WizardConfig config = LoadWizardConfig(Sources());
    ASSERT_EQ(config.problems.size(), 2u);
    EXPECT_NE(config.problems[0].find("etc/wizard.conf 第 1 行"), std::string::npos);
    EXPECT_NE(config.problems[1].find("user/wizard.conf 第 3 行"), std::string::npos);
}

TEST(ServiceBase, ComesFromTheUsersWizardConfUnlessTheVariableIsSet) {
    TestFolder config;
    config.WriteFile("quorva/wizard.conf", "service = https://from-conf.example.com/\n");
    // XDG_CONFIG_HOME points at the temporary folder, so the user's wizard.conf is found under it.
    const ScopedEnvironment home("XDG_CONFIG_HOME", config.path());
    {
        const ScopedEnvironment unset("QUORVA_SERVICE_BASE", std::nullopt);
        // With the variable unset, the file's service is used with its trailing slash dropped.
        EXPECT_EQ(ServiceBase(), "https://from-conf.example.com");
    }
    const ScopedEnvironment variable("QUORVA_SERVICE_BASE", "http://127.0.0.1:1234");
    // Once the variable is set, it wins over the file.
    EXPECT_EQ(ServiceBase(), "http://127.0.0.1:1234");
}

struct PlaceholderCase {
    const char* base;
    bool placeholder;
};

TEST(PlaceholderService, OnlyInvalidHostsAndNonHttpAddressesCount) {
    // A placeholder is a host in the .invalid top-level domain, in any letter case and with or
    // without a port, path, user part or final dot, or an address with no http scheme or no host
    // at all. A host that only has invalid as a lower label, a loopback address and a bracketed
    // IPv6 literal count as real services.
    const PlaceholderCase cases[] = {
        {"https://update-service.example.invalid", true},
        {"https://UPDATE.EXAMPLE.INVALID:8443/quorva", true},
        {"http://user@x.invalid./", true},
        {"", true},
        {"update.example.com", true},
        {"https://", true},
        {"https://maps.example.com", false},
        {"http://127.0.0.1:8086", false},
        {"https://invalid.example.com", false},
        {"http://[::1]:8086", false},
    };
    for (const PlaceholderCase& c : cases) {
        EXPECT_EQ(IsPlaceholderService(c.base), c.placeholder) << c.base;
    }
}

TEST(PlaceholderService, IsNotAskedAndTheReplySaysNoServiceIsConfigured) {
    const ServiceReply reply =
        ServiceGet("https://update-service.example.invalid/quorva/quorup_Version.aspx");
    // The reply for a placeholder address is not received, and its error is exactly
    // ServiceNotConfiguredText, which contains the expected phrase.
    EXPECT_FALSE(reply.received);
    EXPECT_EQ(reply.error, ServiceNotConfiguredText());
    EXPECT_NE(reply.error.find("尚未設定更新服務"), std::string::npos);
}

TEST(ShippedTemplate, NamesThePlaceholderAndReadsWithoutProblems) {
    // The template is read from the source tree's res folder, so the file shipped with the program
    // must parse cleanly and name a placeholder service.
    const ConfigSources sources{.files = {std::string(QUORVA_SOURCE_DIR) + "/res/wizard.conf"}};
    const WizardConfig config = LoadWizardConfig(sources);
    EXPECT_TRUE(config.problems.empty()) << config.problems.front();
    ASSERT_TRUE(config.service);
    EXPECT_TRUE(IsPlaceholderService(*config.service)) << *config.service;
}

}  // namespace
