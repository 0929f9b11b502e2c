// HTTPS to the update service and its signed replies, against the real
// service on 127.0.0.1 with certificates and keys made for the test.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "app/strings.h"
#include "service/service_get.h"
#include "service/update_list.h"
#include "service/version_query.h"
#include "support/named_case.h"
#include "support/run_command.h"
#include "support/scoped_drive.h"
#include "support/scoped_environment.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"
#include "support/test_keys.h"
#include "support/update_service.h"

namespace {

// Model 11 has files, model 12 a list that names a plain http address, model
// 13 no update at all (an empty list).
const char* kCatalog = R"({
  "products": {
    "VLMRE002": {
      "versions": ["TRV5"],
      "brands": [{"name": "豐田", "id": 1, "models": [
        {"name": "Altis", "id": 11}, {"name": "Camry", "id": 12}, {"name": "Yaris", "id": 13}]}],
      "updates": [
        {"brand_id": 1, "model_id": 11, "version": "TRV5",
         "files": ["TRV5MAPDATA24xx03.part1.rar", "NaviProgram.rar"]},
        {"brand_id": 1, "model_id": 12, "version": "TRV5",
         "raw_reply": "<L><hash>00</hash><uri>{base}/files/NaviProgram.rar</uri><hash>00</hash><uri>http://127.0.0.1:9/files/TRV5MAPDATA24xx03.part1.rar</uri></L>"}
      ]
    }
  }
})";

// Indices into ModelList, which holds the catalog's models in order: Altis 11 at 0, Camry 12 at 1
// and Yaris 13 at 2.
constexpr int kModelWithFiles = 0;
constexpr int kModelWithPlainAddress = 1;
constexpr int kModelWithoutUpdate = 2;

class SecureServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        catalog.WriteFile("catalog.json", kCatalog);
        // The two files the model 11 update lists, each starting with the RAR marker bytes.
        catalog.WriteFile("TRV5MAPDATA24xx03.part1.rar", "Rar!\x1a\x07" + std::string(1000, 'a'));
        catalog.WriteFile("NaviProgram.rar", "Rar!\x1a\x07program");
        card.WriteFile("Maps/KEYS_24x01.key", "k");  // older than the update's 2403
        // The card's product id, with a CRLF line end, matches the catalog product VLMRE002.
        card.WriteFile("ProductID.txt", "VLMRE002\r\n");
        // Drive E: is the card folder, mapped by the fixture's ScopedDrive.
        state.DriveRoot = "E:";
        state.ToolVersion = LoadString(IDS_TOOL_VERSION);
    }

    // Starts the service and points the wizard at it.
    void StartService(const std::vector<std::string>& faults,
                      const std::vector<std::string>& options) {
        service = std::make_unique<UpdateServiceProcess>(catalog.path(), faults, options);
        ASSERT_TRUE(service->running()) << service->startError();
        // QUORVA_SERVICE_BASE stays set for as long as the fixture lives, since base is a member.
        base = std::make_unique<ScopedEnvironment>("QUORVA_SERVICE_BASE", service->baseUrl());
    }

    std::vector<std::string> TlsOptions(const std::string& cert, const std::string& key) {
        // Options that make the service serve HTTPS with the given certificate and key.
        return {"--tls-cert", cert, "--tls-key", key};
    }

    // The version query, then the update list of ModelList entry `model`.
    std::optional<uint32_t> QueryList(int model) {
        // The version query must fill ModelList with the catalog's three models before a page
        // count or a model index means anything.
        EXPECT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::Succeeded);
        EXPECT_EQ(state.ModelList.size(), 3u);
        ModelListPageMembers page;
        page.PageCount = ModelListPageCount(static_cast<int>(state.ModelList.size()));
        return QueryUpdateList(state, boxes, page, model, false);
    }

    // Members are destroyed in reverse order. The scoped variables are restored and the service
    // stops before the drive mapping and the folders it reads are removed.
    TestFolder catalog;
    TestFolder card;
    TestFolder keys;
    ScopedDrive drive{'E', card.path()};
    std::unique_ptr<UpdateServiceProcess> service;
    std::unique_ptr<ScopedEnvironment> base;
    // Unset for every test, so the wizard trusts the test CA only when a test sets QUORVA_CA_FILE
    // itself.
    ScopedEnvironment noCaFile{"QUORVA_CA_FILE", std::nullopt};
    WizardState state;
    ScriptedMessageBoxes boxes;
    CardPageMembers cardPage;
};

TEST_F(SecureServiceTest, QueriesWorkOverHttpsWithTheAddedCa) {
    const TestCertificates certs = MakeTestCertificates(keys.path());
    StartService({}, TlsOptions(certs.serverCert, certs.serverKey));
    ScopedEnvironment caFile("QUORVA_CA_FILE", certs.caFile);
    // Given the TLS options, the service reports an https base address.
    ASSERT_EQ(service->baseUrl().rfind("https://", 0), 0u);

    ASSERT_EQ(QueryList(kModelWithFiles), MakeResult(7, kControlOk));
    ASSERT_EQ(state.UpdateFileUris.size(), 2u);
    EXPECT_EQ(state.UpdateFileUris[0], service->FileUrl("TRV5MAPDATA24xx03.part1.rar"));
    EXPECT_EQ(state.UpdateFileUris[0].rfind("https://127.0.0.1:", 0), 0u);
    EXPECT_TRUE(boxes.boxes().empty());
}

struct CertificateCase {
    const char* name;
    bool certificateForOtherName;  // otherwise the right name from an unknown CA
    bool addCa;                    // QUORVA_CA_FILE names the test CA
};

// gtest prints the case by its name.
void PrintTo(const CertificateCase& c, std::ostream* out) {
    *out << c.name;
}

class CertificateFailureTest : public SecureServiceTest,
                               public ::testing::WithParamInterface<CertificateCase> {};

// Both failures, a certificate for another name and an unknown CA, must lead to the same outcome.
TEST_P(CertificateFailureTest, IsRefusedWithTheCertificateMessage) {
    const CertificateCase& c = GetParam();
    const TestCertificates certs = MakeTestCertificates(keys.path());
    StartService({}, c.certificateForOtherName ? TlsOptions(certs.otherNameCert, certs.otherNameKey)
                                               : TlsOptions(certs.serverCert, certs.serverKey));
    ScopedEnvironment caFile("QUORVA_CA_FILE",
                             c.addCa ? std::optional<std::string>(certs.caFile) : std::nullopt);

    // ServiceGet reports the failure itself: nothing received, certificateFailed set, and the
    // certificate message as the error.
    const ServiceReply reply = ServiceGet(service->baseUrl() + "/quorva/quorup_Version.aspx");
    EXPECT_FALSE(reply.received);
    EXPECT_TRUE(reply.certificateFailed);
    EXPECT_EQ(reply.error, LoadString(IDS_SERVICE_CERTIFICATE_FAILED));

    // Page 4 stays open after the box; so does page 6.
    boxes.AnswerEveryBoxWith(kAnswerOk);
    EXPECT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::RequestFailed);
    // The version query failed, so the one model is filled in by hand for the list query.
    state.ModelList = {tagModel{"豐田", 1, "Altis", 11}};
    ModelListPageMembers page;
    EXPECT_EQ(QueryUpdateList(state, boxes, page, 0, true), std::nullopt);
    // Each query shows one Stop box with the certificate message, and no file address is taken.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    for (const ScriptedMessageBoxes::Box& box : boxes.boxes()) {
        EXPECT_EQ(box.text, LoadString(IDS_SERVICE_CERTIFICATE_FAILED));
        EXPECT_EQ(box.icon, BoxIcon::Stop);
    }
    EXPECT_TRUE(state.UpdateFileUris.empty());
}

INSTANTIATE_TEST_SUITE_P(Certificates, CertificateFailureTest,
                         ::testing::Values(CertificateCase{"CertificateForAnotherName", true, true},
                                           CertificateCase{"UnknownCaWithoutTheCaFile", false,
                                                           false}),
                         CaseName());

TEST_F(SecureServiceTest, CommandLineQueryPrintsTheCertificateMessage) {
    const TestCertificates certs = MakeTestCertificates(keys.path());
    StartService({}, TlsOptions(certs.otherNameCert, certs.otherNameKey));
    // The CA is set only in the command's environment, and 2>&1 brings stderr into the checked
    // output. The box text is expected right after "box: ".
    const CommandResult run = RunCommand(
        "QUORVA_CA_FILE=" + ShellQuote(certs.caFile) + " " + ShellQuote(QUORVA_CLI_PATH) +
        " query --card " + ShellQuote(card.path()) + " --service " + service->baseUrl() + " 2>&1");
    EXPECT_NE(run.output.find(std::string("box: ") + LoadString(IDS_SERVICE_CERTIFICATE_FAILED)),
              std::string::npos)
        << run.output;
}

TEST_F(SecureServiceTest, PlainAddressUnderASecureServiceIsRefusedBeforeAnyDownload) {
    const TestCertificates certs = MakeTestCertificates(keys.path());
    StartService({}, TlsOptions(certs.serverCert, certs.serverKey));
    ScopedEnvironment caFile("QUORVA_CA_FILE", certs.caFile);
    // One scripted answer for the single refusal box.
    boxes.Answer(kAnswerOk);
    // The Camry list names a file at a plain http address under an https service. The whole list
    // is refused with the insecure-address box, and addresses, hashes and source names all stay
    // empty.
    EXPECT_EQ(QueryList(kModelWithPlainAddress), std::nullopt);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, LoadString(IDS_UPDATE_LIST_INSECURE_ADDRESS));
    EXPECT_EQ(boxes.boxes()[0].icon, BoxIcon::Stop);
    EXPECT_TRUE(state.UpdateFileUris.empty());
    EXPECT_TRUE(state.UpdateFileHashes.empty());
    EXPECT_TRUE(state.SrcFileNames.empty());
}

TEST_F(SecureServiceTest, PlainServiceMayListPlainAddresses) {
    // Without TLS the same list passes, with both addresses taken and no box shown.
    StartService({}, {});
    EXPECT_EQ(QueryList(kModelWithPlainAddress), MakeResult(7, kControlOk));
    EXPECT_EQ(state.UpdateFileUris.size(), 2u);
    EXPECT_TRUE(boxes.boxes().empty());
}

// Which public key QUORVA_SIGNING_KEY names: none, the service's own, another pair's, or a path
// that does not exist.
enum class ClientKey { None, Right, Other, Unreadable };
// Where the wizard stops: nowhere, at the version reply or at the update list.
enum class RefusedAt { Nothing, VersionReply, UpdateList };

// One run against the real service: whether it signs, which faults it injects, the client's
// trusted key and developer switch, the model to query, where the wizard should stop, a part of
// the only box expected, and how many file addresses end up taken.
struct SignatureCase {
    const char* name;
    bool serviceSigns = true;
    std::vector<std::string> faults = {};
    ClientKey clientKey = ClientKey::Right;
    bool developerSwitch = false;
    int model = kModelWithFiles;
    RefusedAt refusedAt = RefusedAt::Nothing;
    const char* boxPart = nullptr;  // a part of the box text shown
    size_t acceptedFiles = 0;
};

// gtest prints the case by its name.
void PrintTo(const SignatureCase& c, std::ostream* out) {
    *out << c.name;
}

class SignedReplyTest : public SecureServiceTest,
                        public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(SignedReplyTest, IsActedOnOnlyWithAValidSignatureByATrustedKey) {
    const SignatureCase& c = GetParam();
    const TestSigningKey serviceKey = MakeTestSigningKey(keys.path(), "service");
    const TestSigningKey otherKey = MakeTestSigningKey(keys.path(), "other");
    // The service is unsigned by default. A signing service gets the service pair's private key
    // instead.
    std::vector<std::string> options = {kUnsignedService};
    if (c.serviceSigns) {
        options = {"--signing-key", serviceKey.privateKey};
    }
    StartService(c.faults, options);
    std::optional<std::string> keyPath;
    switch (c.clientKey) {
        case ClientKey::None:
            break;
        case ClientKey::Right:
            keyPath = serviceKey.publicKey;
            break;
        case ClientKey::Other:
            keyPath = otherKey.publicKey;
            break;
        case ClientKey::Unreadable:
            keyPath = keys.path() + "/missing.pub.pem";
            break;
    }
    // nullopt unsets the variable, so ClientKey::None leaves the wizard with no trusted key.
    ScopedEnvironment signingKey("QUORVA_SIGNING_KEY", keyPath);
    ScopedEnvironment developerSwitch(
        "QUORVA_INSECURE_ACCEPT_UNSIGNED_REPLIES",
        c.developerSwitch ? std::optional<std::string>("1") : std::nullopt);
    // Every box is answered OK, so a refusal box never blocks the run.
    boxes.AnswerEveryBoxWith(kAnswerOk);

    const QueryOutcome version = QueryVersionInfo(state, boxes, cardPage);
    // A refusal at the version reply leaves ModelList empty, and the list query is not made.
    if (c.refusedAt == RefusedAt::VersionReply) {
        EXPECT_EQ(version, QueryOutcome::RequestFailed);
        EXPECT_TRUE(state.ModelList.empty());
    } else {
        ASSERT_EQ(version, QueryOutcome::Succeeded);
        ModelListPageMembers page;
        page.PageCount = ModelListPageCount(static_cast<int>(state.ModelList.size()));
        const std::optional<uint32_t> list = QueryUpdateList(state, boxes, page, c.model, false);
        if (c.refusedAt == RefusedAt::UpdateList) {
            EXPECT_EQ(list, std::nullopt);
        } else {
            EXPECT_EQ(list, MakeResult(7, kControlOk));
        }
    }
    // The file count is checked on every path. Refused cases expect the default of 0.
    EXPECT_EQ(state.UpdateFileUris.size(), c.acceptedFiles);
    // A case without boxPart must show no box at all. Any other case must show exactly one.
    if (c.boxPart == nullptr) {
        EXPECT_TRUE(boxes.boxes().empty());
        return;
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(c.boxPart), std::string::npos) << boxes.boxes()[0].text;
    // A refusal shows a Stop box carrying the phrase checked here. The developer-switch box is not
    // a refusal, so its icon and phrase are not checked.
    if (c.refusedAt != RefusedAt::Nothing) {
        EXPECT_EQ(boxes.boxes()[0].icon, BoxIcon::Stop);
        EXPECT_NE(boxes.boxes()[0].text.find("未下載任何檔案"), std::string::npos);
    }
}

// A changed signature already fails at the version reply, since that reply is signed too. A
// changed list or a signature of another model first fails at the update list. The developer
// switch takes an unsigned service but not a bad list signature. Model 13's empty list passes with
// no signature, no box and no file.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SignedReplyTest,
    ::testing::Values(SignatureCase{.name = "SignedReplies", .acceptedFiles = 2},
                      SignatureCase{.name = "ChangedByteInTheList",
                                    .faults = {"altered-list"},
                                    .refusedAt = RefusedAt::UpdateList,
                                    .boxPart = "更新清單的數位簽章不正確"},
                      SignatureCase{.name = "ChangedByteInTheSignatures",
                                    .faults = {"bad-signature"},
                                    .refusedAt = RefusedAt::VersionReply,
                                    .boxPart = "版本資訊的數位簽章不正確"},
                      SignatureCase{.name = "ListSignatureOfAnotherModel",
                                    .faults = {"signature-other-model"},
                                    .refusedAt = RefusedAt::UpdateList,
                                    .boxPart = "更新清單的數位簽章不正確"},
                      SignatureCase{.name = "SignedWithAnUntrustedKey",
                                    .clientKey = ClientKey::Other,
                                    .refusedAt = RefusedAt::VersionReply,
                                    .boxPart = "不受信任的金鑰"},
                      SignatureCase{.name = "UnsignedService",
                                    .serviceSigns = false,
                                    .refusedAt = RefusedAt::VersionReply,
                                    .boxPart = "版本資訊沒有數位簽章"},
                      SignatureCase{.name = "NoTrustedKeyConfigured",
                                    .clientKey = ClientKey::None,
                                    .refusedAt = RefusedAt::VersionReply,
                                    .boxPart = "trusted_key"},
                      SignatureCase{.name = "UnreadableKeyFile",
                                    .clientKey = ClientKey::Unreadable,
                                    .refusedAt = RefusedAt::VersionReply,
                                    .boxPart = "無法讀取用來驗證更新服務的公開金鑰"},
                      SignatureCase{.name = "DeveloperSwitchTakesAnUnsignedService",
                                    .serviceSigns = false,
                                    .clientKey = ClientKey::None,
                                    .developerSwitch = true,
                                    .boxPart = "QUORVA_INSECURE_ACCEPT_UNSIGNED_REPLIES",
                                    .acceptedFiles = 2},
                      SignatureCase{.name = "DeveloperSwitchStillRefusesABadSignature",
                                    .faults = {"altered-list"},
                                    .developerSwitch = true,
                                    .refusedAt = RefusedAt::UpdateList,
                                    .boxPart = "更新清單的數位簽章不正確"},
                      SignatureCase{.name = "EmptyListNeedsNoSignature",
                                    .model = kModelWithoutUpdate}),
    CaseName());

TEST_F(SecureServiceTest, ServiceAnswersTheListSignatureOnlyForListsWithRecords) {
    const TestSigningKey key = MakeTestSigningKey(keys.path(), "service");
    StartService({}, {"--signing-key", key.privateKey, "--key-id", "key-a"});
    // The update-list signature page, queried with the same parameters the list takes.
    const std::string page = service->baseUrl() + "/quorva/quorup_NewOBU.sig?";
    const HttpAnswer listed = HttpRequest(page + "BID=1&MID=11&Version=TRV5&PID=VLMRE002");
    EXPECT_EQ(listed.status, 200);
    // The signature is plain text that starts with the header line and the key id given by
    // --key-id.
    EXPECT_EQ(listed.Header("content-type").rfind("text/plain", 0), 0u);
    EXPECT_EQ(listed.body.rfind("QUORVA-SIGNATURE 2\nkey-id: key-a\n", 0), 0u) << listed.body;
    const HttpAnswer empty = HttpRequest(page + "BID=1&MID=13&Version=TRV5&PID=VLMRE002");
    // A list without records has no signature and answers 404, matching the wizard taking an empty
    // list unsigned.
    EXPECT_EQ(empty.status, 404);
    const HttpAnswer version =
        HttpRequest(service->baseUrl() + "/quorva/quorup_Version.sig?pid=VLMRE002&apversion=V1");
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.body.rfind("QUORVA-SIGNATURE 2\n", 0), 0u) << version.body;
}

TEST(UpdateServiceOptions, RefusesAKeyThatIsNotAnEd25519PrivateKey) {
    TestFolder folder;
    folder.WriteFile("catalog.json", R"({"products": {}})");
    const TestSigningKey key = MakeTestSigningKey(folder.path(), "service");
    // Given a public key as --signing-key, the service does not start.
    UpdateServiceProcess publicKeyOnly(folder.path(), {}, {"--signing-key", key.publicKey});
    EXPECT_FALSE(publicKeyOnly.running());
}

}  // namespace
