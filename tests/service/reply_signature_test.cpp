// The signature of a service reply: what the signer writes and what the
// wizard accepts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "reply_signing.h"
#include "service/reply_signature.h"
#include "support/named_case.h"
#include "support/run_command.h"
#include "support/test_folder.h"
#include "support/test_keys.h"

namespace {

// The signing time every signer in this file uses. With the 7-day lifetime given to the signers,
// the header's expiry is 1790000000 + 7 × 86400 = 1790604800, which the expected texts below spell
// out.
constexpr int64_t kSignedAt = 1790000000;
// The request values of one update-list query. The expected message in CoversTheDocumentedMessage
// lists them as BID 1, MID 11, Version TRV5 and PID VLMRE002, in that order.
const std::vector<RequestValue> kValues = UpdateListValues(1, 11, "TRV5", "VLMRE002");
const std::string kBody =
    "<UpdateList><File><hash>0123456789abcdef0123456789abcdef01234567</hash>"
    "<uri>https://example.invalid/files/a.part1.rar</uri></File></UpdateList>\n";

// Reads the whole file as bytes, so a PEM key reaches LoadVerifyingKey exactly as it was written.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ReplySignatureTest : public ::testing::Test {
  protected:
    // Each test gets a fresh key pair in its own folder. The signer takes the private key with key
    // id "key-2026", the fixed signing time and a lifetime of 7. The verifying key is loaded from
    // the text of the public key, so signer and verifier always belong to one pair.
    void SetUp() override {
        pair = MakeTestSigningKey(folder.path(), "signing-key");
        SignerOptions options{pair.privateKey, "key-2026", kSignedAt, 7};
        std::string error;
        signer = LoadReplySigner(options, error);
        ASSERT_TRUE(signer) << error;
        verifying = LoadVerifyingKey(ReadAll(pair.publicKey), error);
        ASSERT_TRUE(verifying) << error;
    }

    // Signs the fixed reply: the update-list kind, kValues and kBody. Ed25519 signing is
    // deterministic, so every call yields the same document.
    std::string Document() const { return signer->Sign(kUpdateListReplyKind, kValues, kBody); }

    TestFolder folder;
    TestSigningKey pair;
    std::optional<ReplySigner> signer;
    std::optional<VerifyingKey> verifying;
};

TEST_F(ReplySignatureTest, DocumentNamesTheKeyTheTimesAndTheSignature) {
    const std::string document = Document();
    // Everything from the signature line on. The text before it must be exactly the four header
    // lines.
    const std::string signatureLine = document.substr(document.find("signature: "));
    EXPECT_EQ(document.substr(0, document.find("signature: ")),
              "QUORVA-SIGNATURE 2\nkey-id: key-2026\nsigned: 1790000000\nexpires: 1790604800\n");
    // 11 characters for "signature: ", 88 base64 characters for a 64-byte Ed25519 signature, and
    // the line end.
    ASSERT_EQ(signatureLine.size(), 11u + 88u + 1u);
    const std::optional<ReplySignature> parsed = ParseReplySignature(document);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->header.keyId, "key-2026");
    EXPECT_EQ(parsed->header.signedAt, kSignedAt);
    // The lifetime of 7 passed in SetUp counts days: the expiry is 7 × 86400 seconds after
    // signing.
    EXPECT_EQ(parsed->header.expiresAt, kSignedAt + 7 * 86400);
    EXPECT_TRUE(VerifyReplySignature(*verifying, kUpdateListReplyKind, kValues, kBody, *parsed));
}

// After a fixed first line, each field of the message is written as its byte length, a colon and
// its bytes. 11 is for "update-list", 8 for "key-2026", 10 for each time, and 1:4 gives the number
// of request values. Then come the name and value of each pair, and last the body with its own
// length.
TEST_F(ReplySignatureTest, CoversTheDocumentedMessage) {
    // The same bytes signed by the openssl command verify: the message is
    // exactly the documented one.
    const std::string message =
        "QUORVA-SIGNED-REPLY-2\n11:update-list\n8:key-2026\n10:1790000000\n10:1790604800\n1:4\n"
        "3:BID\n1:1\n3:MID\n2:11\n7:Version\n4:TRV5\n3:PID\n8:VLMRE002\n" +
        std::to_string(kBody.size()) + ":" + kBody + "\n";
    const std::string messageFile = folder.WriteFile("message", message);
    const std::string signatureFile = folder.path() + "/message.sig";
    // -rawin makes openssl sign the file's bytes directly, which Ed25519 keys require. base64 -w0
    // prints the signature as one unwrapped line, so it can be matched against the document's
    // signature line.
    const CommandResult signedByTool =
        RunCommand("openssl pkeyutl -sign -rawin -inkey " + ShellQuote(pair.privateKey) + " -in " +
                   ShellQuote(messageFile) + " -out " + ShellQuote(signatureFile) +
                   " && base64 -w0 " + ShellQuote(signatureFile));
    ASSERT_EQ(signedByTool.exitCode, 0);
    // Ed25519 is deterministic: our signer writes the very same signature.
    EXPECT_NE(Document().find("signature: " + signedByTool.output + "\n"), std::string::npos);
}

// One check of a reply. kind, values and body are what the verifier is asked about, document
// rewrites the signer's output, and valid is the expected outcome. Fields left out keep the
// untouched reply.
struct TamperCase {
    const char* name;
    std::string kind = kUpdateListReplyKind;
    std::vector<RequestValue> values = kValues;
    std::string body = kBody;
    // Applied to the document the signer wrote.
    std::string (*document)(std::string text) = nullptr;
    bool valid = false;
};

// Lets gtest print a case by its name alone.
void PrintTo(const TamperCase& c, std::ostream* out) {
    *out << c.name;
}

// Replaces only the first occurrence. When from is absent the text comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
// Turns every LF into CRLF. The WithCrLf case expects such a document to parse and verify all the
// same.
std::string WithCrLf(std::string text) {
    std::string result;
    for (const char c : text) {
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return result;
}
std::string LaterSigningTime(std::string text) {
    return Replaced(text, "signed: 1790000000", "signed: 1790000001");
}
std::string LaterExpiry(std::string text) {
    return Replaced(text, "expires: 1790604800", "expires: 1799999999");
}
std::string OtherKeyId(std::string text) {
    return Replaced(text, "key-id: key-2026", "key-id: key-2027");
}
std::string SignatureCharacterChanged(std::string text) {
    // Offset 20 is the tenth base64 character of the signature: 11 for "signature: " plus 9. It
    // becomes 'A', or 'B' when it already is 'A', so the character always changes.
    char& c = text[text.find("signature: ") + 20];
    c = c == 'A' ? 'B' : 'A';
    return text;
}
std::string SignatureCharacterMissing(std::string text) {
    // Drops the first base64 character, leaving 87 where the signature line had 88.
    return text.erase(text.find("signature: ") + 11, 1);
}
std::string FieldTwice(std::string text) {
    // Appends a second signing-time line after the signature line, so the field occurs twice.
    return text + "signed: 1790000000\n";
}
std::string OldFormat(std::string text) {
    // Keeps only the base64 signature and its line end: a bare signature with no header.
    return text.substr(text.find("signature: ") + 11);
}
std::string ExpiryBeforeSigning(std::string text) {
    // 1789999999 is one second before the signing time 1790000000.
    return Replaced(text, "expires: 1790604800", "expires: 1789999999");
}
std::string NumberWithSign(std::string text) {
    return Replaced(text, "signed: 1790000000", "signed: +1790000000");
}

// Flips the lowest bit of one byte. At 0, '<' becomes '='. At 30, inside the hash that starts at
// offset 24, the digit '6' becomes '7'.
std::string ChangedByte(std::string text, size_t at) {
    text[at] ^= 0x01;
    return text;
}

class SignatureTamperTest : public ReplySignatureTest,
                            public ::testing::WithParamInterface<TamperCase> {};

TEST_P(SignatureTamperTest, VerifiesOnlyTheSignedReplyForItsRequest) {
    const TamperCase& c = GetParam();
    // A document that does not parse counts as invalid, just as a failed verification does.
    const std::string document = c.document ? c.document(Document()) : Document();
    const std::optional<ReplySignature> parsed = ParseReplySignature(document);
    const bool valid =
        parsed && VerifyReplySignature(*verifying, c.kind, c.values, c.body, *parsed);
    EXPECT_EQ(valid, c.valid);
}

// Only the first two cases verify. CRLF line ends are accepted. Any change to the body, the
// values, the reply kind, a header field or the signature is refused, and so are a repeated field,
// a bare signature, an expiry before signing and a number with a sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureTamperTest,
    ::testing::Values(
        TamperCase{.name = "AsWritten", .valid = true},
        TamperCase{.name = "WithCrLf", .document = WithCrLf, .valid = true},
        TamperCase{.name = "FirstByteOfTheBodyChanged", .body = ChangedByte(kBody, 0)},
        TamperCase{.name = "DigestDigitChanged", .body = ChangedByte(kBody, 30)},
        TamperCase{.name = "LastByteOfTheBodyDropped", .body = kBody.substr(0, kBody.size() - 1)},
        TamperCase{.name = "AnotherModel", .values = UpdateListValues(1, 12, "TRV5", "VLMRE002")},
        TamperCase{.name = "AnotherProduct", .values = UpdateListValues(1, 11, "TRV5", "VLMRE003")},
        // Read as one query text, "Version=TRV5&PID=VLMRE002" could be either.
        TamperCase{
            .name = "ValueThatSpellsTheNextParameter",
            .values = {{"BID", "1"}, {"MID", "11"}, {"Version", "TRV5&PID=VLMRE002"}, {"PID", ""}}},
        TamperCase{.name = "VersionReplyKind", .kind = kVersionReplyKind},
        TamperCase{.name = "LaterSigningTime", .document = LaterSigningTime},
        TamperCase{.name = "LaterExpiry", .document = LaterExpiry},
        TamperCase{.name = "AnotherKeyId", .document = OtherKeyId},
        TamperCase{.name = "SignatureCharacterChanged", .document = SignatureCharacterChanged},
        TamperCase{.name = "SignatureCharacterMissing", .document = SignatureCharacterMissing},
        TamperCase{.name = "FieldTwice", .document = FieldTwice},
        TamperCase{.name = "BareSignatureOfTheOldFormat", .document = OldFormat},
        TamperCase{.name = "ExpiryBeforeSigning", .document = ExpiryBeforeSigning},
        TamperCase{.name = "NumberWithSign", .document = NumberWithSign}),
    CaseName());

TEST_F(ReplySignatureTest, AnotherKeysSignatureDoesNotVerify) {
    const TestSigningKey other = MakeTestSigningKey(folder.path(), "other");
    std::string error;
    // The second pair signs under the same key id and signing time, so only the key itself differs
    // from the verifier's.
    const std::optional<ReplySigner> otherSigner =
        LoadReplySigner({other.privateKey, "key-2026", kSignedAt, 7}, error);
    ASSERT_TRUE(otherSigner) << error;
    const std::optional<ReplySignature> parsed =
        ParseReplySignature(otherSigner->Sign(kUpdateListReplyKind, kValues, kBody));
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(VerifyReplySignature(*verifying, kUpdateListReplyKind, kValues, kBody, *parsed));
}

TEST_F(ReplySignatureTest, KeyIdDefaultsToTheFingerprintTheWizardComputes) {
    std::string error;
    const std::optional<ReplySigner> unnamed =
        LoadReplySigner({pair.privateKey, "", std::nullopt, 7}, error);
    ASSERT_TRUE(unnamed) << error;
    EXPECT_EQ(unnamed->keyId(), KeyFingerprint(*verifying));
    EXPECT_EQ(unnamed->keyId().size(), 16u);
}

TEST(ReplySignatureKeys, OnlyEd25519KeysOfTheRightKindAreTaken) {
    TestFolder folder;
    const TestSigningKey pair = MakeTestSigningKey(folder.path(), "k");
    const std::string rsaPrivate = folder.path() + "/rsa.pem";
    const std::string rsaPublic = folder.path() + "/rsa.pub.pem";
    // A 1024-bit RSA pair made with openssl. Stderr of the first command is merged into the
    // command's output.
    ASSERT_EQ(RunCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
                         ShellQuote(rsaPrivate) + " 2>&1 && openssl pkey -in " +
                         ShellQuote(rsaPrivate) + " -pubout -out " + ShellQuote(rsaPublic))
                  .exitCode,
              0);
    std::string error;
    // The RSA private key is refused with a message naming Ed25519. As a signing key, a public key
    // or a missing file is also refused. As a verifying key, RSA public text, private key text and
    // empty text are refused, and only the Ed25519 public key loads.
    EXPECT_FALSE(LoadSigningKey(rsaPrivate, error));
    EXPECT_NE(error.find("Ed25519"), std::string::npos) << error;
    EXPECT_FALSE(LoadSigningKey(pair.publicKey, error));
    EXPECT_FALSE(LoadSigningKey(folder.path() + "/missing.pem", error));
    EXPECT_FALSE(LoadVerifyingKey(ReadAll(rsaPublic), error));
    EXPECT_FALSE(LoadVerifyingKey(ReadAll(pair.privateKey), error));
    EXPECT_FALSE(LoadVerifyingKey("", error));
    EXPECT_TRUE(LoadVerifyingKey(ReadAll(pair.publicKey), error)) << error;
}

TEST(SignerOptions, RefuseMalformedValues) {
    SignerOptions options;
    // Each malformed value is still recognized as a signer option, so TakeSignerOption returns
    // true, but it sets an error. The values are a key id with a blank, an empty key id, a
    // negative signing time, a non-numeric signing time and a lifetime of 0.
    for (const auto& [option, value] :
         std::vector<std::pair<std::string, std::string>>{{"--key-id", "a b"},
                                                          {"--key-id", ""},
                                                          {"--signing-time", "-5"},
                                                          {"--signing-time", "soon"},
                                                          {"--signature-lifetime", "0"}}) {
        std::string error;
        EXPECT_TRUE(TakeSignerOption(option, value, options, error));
        EXPECT_FALSE(error.empty()) << option << " " << value;
    }
    std::string error;
    // An option that is not a signer option returns false.
    EXPECT_FALSE(TakeSignerOption("--port", "1", options, error));
}

}  // namespace
