// nginx over the published site with HTTPS from a CA made by the test, and
// signed update lists: the wizard's requests through quorva-cli trust it,
// refuse a changed list and a certificate for another name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/strings.h"
#include "deploy_support.h"
#include "nginx_site.h"
#include "support/test_keys.h"

namespace fs = std::filesystem;

namespace {

// Runs nginx in front of a published site whose HTTPS certificate comes from a CA the suite makes,
// and drives the command-line tool against it through Cli, which passes the CA file and the public
// signing key in the environment. SetUpTestSuite builds the keys, certificates and one shared
// NginxSite once. When no nginx binary is found it returns early and leaves shared null, so SetUp
// skips every test. Each test gets its own card folder. The tests compare nginx's answers with the
// service's, alter one byte of a signed list, and serve a certificate for another name.
// kListTarget is the list request whose published reply file the tests read and change.
constexpr const char* kListTarget =
    "/quorva/quorup_NewOBU.aspx?BID=1&MID=11&Version=TRV5&PID=VLMRE002";

class NginxTlsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (FindNginx().empty()) {
            return;
        }
        // keys holds the certificate and signing-key files, so TearDownTestSuite resets shared
        // before keys.
        keys = std::make_unique<TestFolder>();
        certificates = MakeTestCertificates(keys->path());
        signingKey = MakeTestSigningKey(keys->path(), "site");
        const NginxSite::Tls tls{certificates.serverCert, certificates.serverKey};
        shared = std::make_unique<NginxSite>(signingKey.privateKey, &tls);
    }
    static void TearDownTestSuite() {
        shared.reset();
        keys.reset();
    }

    void SetUp() override {
        if (shared == nullptr) {
            GTEST_SKIP() << kNoNginx;
        }
        // An empty Problem() means the site came up; any other text fails the test and shows that
        // text.
        ASSERT_EQ(shared->Problem(), "");
        card.WriteFile("Maps/KEYS_24x01.key", "k");  // older than the update's 2403
        // The product ID matches the PID in kListTarget, so the card's query asks for that
        // published list.
        card.WriteFile("ProductID.txt", "VLMRE002\r\n");
    }

    // quorva-cli trusting the test's CA and checking list signatures.
    static CommandResult Cli(const std::string& arguments) {
        // With 2>&1, printed lines and error boxes arrive in one output text. The arguments are
        // appended unquoted, so callers quote their own parts.
        return RunCommand("QUORVA_CA_FILE=" + ShellQuote(certificates.caFile) +
                          " QUORVA_SIGNING_KEY=" + ShellQuote(signingKey.publicKey) + " " +
                          ShellQuote(QUORVA_CLI_PATH) + " " + arguments + " 2>&1");
    }

    CommandResult Query(const std::string& base) const {
        // base is appended unquoted; the tests pass either the service's base URL or nginx's.
        return Cli("query --card " + ShellQuote(card.path()) + " --service " + base);
    }

    static std::unique_ptr<TestFolder> keys;
    static TestCertificates certificates;
    static TestSigningKey signingKey;
    // Null when nginx is missing; SetUp reads it to decide whether to skip.
    static std::unique_ptr<NginxSite> shared;
    // A fresh folder for each test, so a change to one test's card cannot reach another test.
    TestFolder card;
};

std::unique_ptr<TestFolder> NginxTlsTest::keys;
TestCertificates NginxTlsTest::certificates;
TestSigningKey NginxTlsTest::signingKey;
std::unique_ptr<NginxSite> NginxTlsTest::shared;

TEST_F(NginxTlsTest, QueryAndDownloadPrintTheSameAsAgainstTheService) {
    // The same card is queried directly and through nginx. AsFromNginx rewrites the service's
    // output into what nginx should print, so the two outputs must then be equal.
    const CommandResult fromService = Query(shared->service->baseUrl());
    const CommandResult fromNginx = Query(shared->base);
    EXPECT_EQ(fromService.exitCode, 0) << fromService.output;
    EXPECT_EQ(fromNginx.exitCode, 0) << fromNginx.output;
    EXPECT_EQ(fromNginx.output, shared->AsFromNginx(fromService.output));
    // The published list must address package files under nginx's /files/, not under the service.
    EXPECT_NE(fromNginx.output.find("UpdateFileUris=" + shared->base + "/files/"),
              std::string::npos)
        << fromNginx.output;

    // The files the published list names, fetched over HTTPS from nginx.
    std::string arguments;
    // Each record of the published list becomes one quoted uri=hash argument, the form the
    // download command takes.
    for (const UpdateRecord& record :
         UpdateRecordsOf(ReadWholeFile(shared->SiteFile(kListTarget)))) {
        arguments += " " + ShellQuote(record.uri + "=" + record.hash);
    }
    TestFolder downloadFromNginx;
    TestFolder downloadFromService;
    const CommandResult nginxRun =
        Cli("download --dest " + ShellQuote(downloadFromNginx.path()) + arguments);
    // The service run gets the same arguments with nginx's base replaced by the service's address,
    // so both runs fetch the same files.
    const CommandResult serviceRun =
        Cli("download --dest " + ShellQuote(downloadFromService.path()) +
            ReplacedAll(arguments, shared->base, shared->service->baseUrl()));
    EXPECT_EQ(nginxRun.exitCode, 0) << nginxRun.output;
    // The two runs use different destination folders, so each folder path is replaced by DEST.
    // WithoutRates is applied to both sides, and the remaining output must then match.
    EXPECT_EQ(WithoutRates(ReplacedAll(nginxRun.output, downloadFromNginx.path(), "DEST")),
              WithoutRates(ReplacedAll(shared->AsFromNginx(serviceRun.output),
                                       downloadFromService.path(), "DEST")));
    // The file unpacked from the nginx download must hold exactly the catalog's bytes.
    EXPECT_EQ(ReadWholeFile(downloadFromNginx.path() + "/更新精靈/NaviProgram.rar"),
              shared->catalog.ReadFile("NaviProgram.rar"));
}

// A list changed on its way: one digit of a digest in the published file.
TEST_F(NginxTlsTest, AChangedByteInASignedListIsRefused) {
    const std::string file = shared->SiteFile(kListTarget);
    const std::string original = ReadWholeFile(file);
    std::string altered = original;
    // 6 is the length of "<hash>", so digit indexes the first character of the digest.
    const size_t digit = altered.find("<hash>") + 6;
    ASSERT_LT(digit, altered.size());
    // Switching to '1' when the byte is '0' and to '0' otherwise changes the byte whatever it
    // held.
    altered[digit] = altered[digit] == '0' ? '1' : '0';
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << altered; }
    const CommandResult run = Query(shared->base);
    // The original is written back before any check, so the shared site is restored for later
    // tests even when the checks below fail.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << original;

    EXPECT_NE(run.output.find("box: 更新清單的數位簽章不正確"), std::string::npos) << run.output;
    // Once the signature fails, no file addresses may be printed.
    EXPECT_EQ(run.output.find("UpdateFileUris=https"), std::string::npos) << run.output;
    // A query after the restore succeeds, which shows that the refusal came from the changed byte.
    EXPECT_EQ(Query(shared->base).exitCode, 0) << "the restored list is taken again";
}

TEST_F(NginxTlsTest, ACertificateForAnotherNameIsRefused) {
    const NginxSite::Tls otherName{certificates.otherNameCert, certificates.otherNameKey};
    // A second site is started with the other-name certificate, and the shared site stays as it
    // was.
    const NginxSite other(signingKey.privateKey, &otherName);
    ASSERT_EQ(other.Problem(), "");
    const CommandResult run = Query(other.base);
    EXPECT_NE(run.exitCode, 0) << run.output;
    // The expected box text comes from the string table, the same text the tool shows.
    EXPECT_NE(run.output.find(std::string("box: ") + LoadString(IDS_SERVICE_CERTIFICATE_FAILED)),
              std::string::npos)
        << run.output;
    // No version list appears in the output, so nothing from that server was used.
    EXPECT_EQ(run.output.find("VersionList=TRV5"), std::string::npos) << run.output;
}

}  // namespace
