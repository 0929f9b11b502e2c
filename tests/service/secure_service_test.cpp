// HTTPS to the update service and signed update lists, against the real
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

constexpr int kModelWithFiles = 0;
constexpr int kModelWithPlainAddress = 1;
constexpr int kModelWithoutUpdate = 2;

class SecureServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        catalog.WriteFile("catalog.json", kCatalog);
        catalog.WriteFile("TRV5MAPDATA24xx03.part1.rar", "Rar!\x1a\x07" + std::string(1000, 'a'));
        catalog.WriteFile("NaviProgram.rar", "Rar!\x1a\x07program");
        card.WriteFile("Maps/KEYS_24x07.key", "k");
        card.WriteFile("ProductID.txt", "VLMRE002\r\n");
        state.DriveRoot = "E:";
        state.ToolVersion = LoadString(IDS_TOOL_VERSION);
    }

    // Starts the service and points the wizard at it.
    void StartService(const std::vector<std::string>& faults,
                      const std::vector<std::string>& options) {
        service = std::make_unique<UpdateServiceProcess>(catalog.path(), faults, options);
        ASSERT_TRUE(service->running()) << service->startError();
        base = std::make_unique<ScopedEnvironment>("QUORVA_SERVICE_BASE", service->baseUrl());
    }

    std::vector<std::string> TlsOptions(const std::string& cert, const std::string& key) {
        return {"--tls-cert", cert, "--tls-key", key};
    }

    // The version query, then the update list of ModelList entry `model`.
    std::optional<uint32_t> QueryList(int model) {
        EXPECT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::Succeeded);
        EXPECT_EQ(state.ModelList.size(), 3u);
        ModelListPageMembers page;
        page.PageCount = ModelListPageCount(static_cast<int>(state.ModelList.size()));
        return QueryUpdateList(state, boxes, page, model, false);
    }

    TestFolder catalog;
    TestFolder card;
    TestFolder keys;
    ScopedDrive drive{'E', card.path()};
    std::unique_ptr<UpdateServiceProcess> service;
    std::unique_ptr<ScopedEnvironment> base;
    ScopedEnvironment noCaFile{"QUORVA_CA_FILE", std::nullopt};
    ScopedEnvironment noSigningKey{"QUORVA_SIGNING_KEY", std::nullopt};
    WizardState state;
    ScriptedMessageBoxes boxes;
    CardPageMembers cardPage;
};

TEST_F(SecureServiceTest, QueriesWorkOverHttpsWithTheAddedCa) {
    const TestCertificates certs = MakeTestCertificates(keys.path());
    StartService({}, TlsOptions(certs.serverCert, certs.serverKey));
    ScopedEnvironment caFile("QUORVA_CA_FILE", certs.caFile);
    ASSERT_EQ(service->baseUrl().rfind("https://", 0), 0u);

    ASSERT_EQ(QueryList(kModelWithFiles), ResultOf(PageEnd::ModelListNext));
    ASSERT_EQ(state.UpdateFileUris.size(), 2u);
    EXPECT_EQ(state.UpdateFileUris[0], service->FileUrl("TRV5MAPDATA24xx03.part1.rar"));
    EXPECT_EQ(state.UpdateFileUris[0].rfind("https://127.0.0.1:", 0), 0u);
    EXPECT_TRUE(boxes.boxes().empty());
}

struct CertificateCase : NamedCase {
    bool certificateForOtherName;  // otherwise the right name from an unknown CA
    bool addCa;                    // QUORVA_CA_FILE names the test CA
};

// gtest prints the case by its name.
class CertificateFailureTest : public SecureServiceTest,
                               public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(CertificateFailureTest, IsRefusedWithTheCertificateMessage) {
    const CertificateCase& c = GetParam();
    const TestCertificates certs = MakeTestCertificates(keys.path());
    StartService({}, c.certificateForOtherName ? TlsOptions(certs.otherNameCert, certs.otherNameKey)
                                               : TlsOptions(certs.serverCert, certs.serverKey));
    ScopedEnvironment caFile("QUORVA_CA_FILE",
                             c.addCa ? std::optional<std::string>(certs.caFile) : std::nullopt);

    const ServiceReply reply = ServiceGet(service->baseUrl() + "/quorva/quorup_Version.aspx");
    EXPECT_FALSE(reply.received);
    EXPECT_TRUE(reply.certificateFailed);
    EXPECT_EQ(reply.error, LoadString(IDS_SERVICE_CERTIFICATE_FAILED));

    // Page 4 stays open after the box; so does page 6.
    boxes.AnswerEveryBoxWith(kAnswerOk);
    EXPECT_EQ(QueryVersionInfo(state, boxes, cardPage), QueryOutcome::RequestFailed);
    state.ModelList = {tagModel{"豐田", 1, "Altis", 11}};
    ModelListPageMembers page;
    EXPECT_EQ(QueryUpdateList(state, boxes, page, 0, true), std::nullopt);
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
    boxes.Answer(kAnswerOk);
    EXPECT_EQ(QueryList(kModelWithPlainAddress), std::nullopt);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, LoadString(IDS_UPDATE_LIST_INSECURE_ADDRESS));
    EXPECT_EQ(boxes.boxes()[0].icon, BoxIcon::Stop);
    EXPECT_TRUE(state.UpdateFileUris.empty());
    EXPECT_TRUE(state.UpdateFileHashes.empty());
    EXPECT_TRUE(state.SrcFileNames.empty());
}

TEST_F(SecureServiceTest, PlainServiceMayListPlainAddresses) {
    StartService({}, {});
    EXPECT_EQ(QueryList(kModelWithPlainAddress), ResultOf(PageEnd::ModelListNext));
    EXPECT_EQ(state.UpdateFileUris.size(), 2u);
    EXPECT_TRUE(boxes.boxes().empty());
}

enum class ClientKey { None, Right, Other, Unreadable };

struct SignatureCase : NamedCase {
    bool serviceSigns;
    std::vector<std::string> faults;
    ClientKey clientKey;
    int model;
    int refusal;  // 0: the list is accepted; otherwise the string id shown
    size_t acceptedFiles;
};

// gtest prints the case by its name.
class SignedListTest : public SecureServiceTest,
                       public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(SignedListTest, IsAcceptedOnlyWithAValidSignatureWhenAKeyIsSet) {
    const SignatureCase& c = GetParam();
    const TestSigningKey serviceKey = MakeTestSigningKey(keys.path(), "service");
    const TestSigningKey otherKey = MakeTestSigningKey(keys.path(), "other");
    std::vector<std::string> options;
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
    ScopedEnvironment signingKey("QUORVA_SIGNING_KEY", keyPath);

    if (c.refusal == 0) {
        EXPECT_EQ(QueryList(c.model), ResultOf(PageEnd::ModelListNext));
        EXPECT_EQ(state.UpdateFileUris.size(), c.acceptedFiles);
        EXPECT_TRUE(boxes.boxes().empty());
    } else {
        boxes.Answer(kAnswerOk);
        EXPECT_EQ(QueryList(c.model), std::nullopt);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, LoadString(c.refusal));
        EXPECT_EQ(boxes.boxes()[0].icon, BoxIcon::Stop);
        EXPECT_TRUE(state.UpdateFileUris.empty());
        EXPECT_TRUE(state.SrcFileNames.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, SignedListTest,
    ::testing::Values(
        SignatureCase{"SignedList", true, {}, ClientKey::Right, kModelWithFiles, 0, 2},
        SignatureCase{"ChangedByteInTheList",
                      true,
                      {"altered-list"},
                      ClientKey::Right,
                      kModelWithFiles,
                      IDS_UPDATE_LIST_BAD_SIGNATURE,
                      0},
        SignatureCase{"ChangedByteInTheSignature",
                      true,
                      {"bad-signature"},
                      ClientKey::Right,
                      kModelWithFiles,
                      IDS_UPDATE_LIST_BAD_SIGNATURE,
                      0},
        SignatureCase{"SignatureOfAnotherModel",
                      true,
                      {"signature-other-model"},
                      ClientKey::Right,
                      kModelWithFiles,
                      IDS_UPDATE_LIST_BAD_SIGNATURE,
                      0},
        SignatureCase{"SignedWithAnotherKey",
                      true,
                      {},
                      ClientKey::Other,
                      kModelWithFiles,
                      IDS_UPDATE_LIST_BAD_SIGNATURE,
                      0},
        SignatureCase{"MissingSignatureWithAKey",
                      false,
                      {},
                      ClientKey::Right,
                      kModelWithFiles,
                      IDS_UPDATE_LIST_UNSIGNED,
                      0},
        SignatureCase{
            "MissingSignatureWithoutAKey", false, {}, ClientKey::None, kModelWithFiles, 0, 2},
        SignatureCase{"SignedListWithoutAKey",
                      true,
                      {"bad-signature"},
                      ClientKey::None,
                      kModelWithFiles,
                      0,
                      2},
        SignatureCase{
            "EmptyListNeedsNoSignature", false, {}, ClientKey::Right, kModelWithoutUpdate, 0, 0},
        SignatureCase{"UnreadableKeyFile",
                      true,
                      {},
                      ClientKey::Unreadable,
                      kModelWithFiles,
                      IDS_SIGNING_KEY_UNUSABLE,
                      0}),
    CaseName());

TEST_F(SecureServiceTest, ServiceAnswersTheSignatureOnlyForListsWithRecords) {
    const TestSigningKey key = MakeTestSigningKey(keys.path(), "service");
    StartService({}, {"--signing-key", key.privateKey});
    const std::string page = service->baseUrl() + "/quorva/quorup_NewOBU.sig?";
    const HttpAnswer listed = HttpRequest(page + "BID=1&MID=11&Version=TRV5&PID=VLMRE002");
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.Header("content-type").rfind("text/plain", 0), 0u);
    ASSERT_EQ(listed.body.size(), 89u);  // 88 base64 characters and a line end
    EXPECT_EQ(listed.body.back(), '\n');
    const HttpAnswer empty = HttpRequest(page + "BID=1&MID=13&Version=TRV5&PID=VLMRE002");
    EXPECT_EQ(empty.status, 404);
}

TEST(UpdateServiceOptions, RefusesAKeyThatIsNotAnEd25519PrivateKey) {
    TestFolder folder;
    folder.WriteFile("catalog.json", R"({"products": {}})");
    const TestSigningKey key = MakeTestSigningKey(folder.path(), "service");
    UpdateServiceProcess publicKeyOnly(folder.path(), {}, {"--signing-key", key.publicKey});
    EXPECT_FALSE(publicKeyOnly.running());
}

}  // namespace
