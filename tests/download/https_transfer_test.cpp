// Update files fetched over HTTPS: the certificate is always checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>

#include "download/download_paths.h"
#include "download/download_texts.h"
#include "download/transfer_file.h"
#include "download_test_support.h"
#include "support/named_case.h"
#include "support/scoped_environment.h"
#include "support/test_keys.h"

namespace {

namespace fs = std::filesystem;

// certificateForOtherName serves a certificate issued for another host name. addCa points
// QUORVA_CA_FILE at the test CA. outcome is what TransferFile must return.
struct HttpsCase : NamedCase {
    bool certificateForOtherName;
    bool addCa;
    TransferOutcome outcome;
};

// gtest prints the case by its name.
class HttpsTransferTest : public ::testing::TestWithParam<HttpsCase> {};

// The service serves over TLS with the chosen key pair. QUORVA_CA_FILE is set to the CA file, or
// unset, only for the scope of this test.
TEST_P(HttpsTransferTest, FetchesOnlyFromATrustedServer) {
    const HttpsCase& c = GetParam();
    DownloadScene scene({{"a.part1.rar", RarBody(20000, 7)}});
    const TestCertificates certs = MakeTestCertificates(scene.folder().MakeFolder("tls"));
    UpdateServiceProcess service(
        scene.catalogFolder(), {},
        {"--tls-cert", c.certificateForOtherName ? certs.otherNameCert : certs.serverCert,
         "--tls-key", c.certificateForOtherName ? certs.otherNameKey : certs.serverKey});
    ASSERT_TRUE(service.running()) << service.startError();
    ScopedEnvironment caFile("QUORVA_CA_FILE",
                             c.addCa ? std::optional<std::string>(certs.caFile) : std::nullopt);

    RecordingView view;
    RecordingPoster poster;
    HttpSession session;
    // TransferFile is called directly with its own session, view and poster, with no worker around
    // it.
    TransferContext context{session, "TRV5", DownloadFolderOf(scene.ExeFolder()), 100, view,
                            poster,  nullptr};
    const std::string url = service.FileUrl("a.part1.rar");
    // The URL must be https on the loopback address, or the case would not test certificates at
    // all.
    ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u);
    const TransferResult result = TransferFile(context, url, 0);

    EXPECT_EQ(result.outcome, c.outcome) << TransferOutcomeName(result.outcome);
    if (c.outcome == TransferOutcome::Completed) {
        // A completed transfer leaves the whole body, 20000 bytes, under the part name.
        EXPECT_EQ(fs::file_size(PartialPath(scene, "a.part1.rar")), 20000u);
    } else {
        // A rejected certificate ends the session with kCertificateFailedCause and creates no
        // final file.
        EXPECT_EQ(result.errorText, kCertificateFailedCause);
        EXPECT_FALSE(fs::exists(scene.LocalPath("a.part1.rar")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, HttpsTransferTest,
    ::testing::Values(HttpsCase{"TrustedByTheAddedCa", false, true, TransferOutcome::Completed},
                      HttpsCase{"CertificateForAnotherName", true, true,
                                TransferOutcome::SessionError},
                      HttpsCase{"UnknownCa", false, false, TransferOutcome::SessionError}),
    CaseName());

}  // namespace
