// The signature of an update list: what the signer writes and what the
// wizard accepts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "list_signature.h"
#include "service/list_signature_check.h"
#include "support/named_case.h"
#include "support/run_command.h"
#include "support/test_folder.h"
#include "support/test_keys.h"

namespace {

// The query and body every case signs; the body's final newline is part of the signed bytes.
const std::string kQuery = UpdateListQuery(1, 11, "TRV5", "VLMRE002");
const std::string kBody =
    "<UpdateList><File><hash>0123456789abcdef0123456789abcdef01234567</hash>"
    "<uri>https://example.invalid/files/a.part1.rar</uri></File></UpdateList>\n";

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ListSignatureTest : public ::testing::Test {
  protected:
    // Each test gets a new key pair in its own folder; the private key is loaded from its path and
    // the public key from its text.
    void SetUp() override {
        pair = MakeTestSigningKey(folder.path(), "signing-key");
        std::string error;
        signing = LoadSigningKey(pair.privateKey, error);
        ASSERT_TRUE(signing) << error;
        verifying = LoadVerifyingKey(ReadAll(pair.publicKey), error);
        ASSERT_TRUE(verifying) << error;
    }

    TestFolder folder;
    TestSigningKey pair;
    std::optional<SigningKey> signing;
    std::optional<VerifyingKey> verifying;
};

TEST_F(ListSignatureTest, IsOneBase64LineOfTheSignature) {
    const std::string line = UpdateListSignature(*signing, kQuery, kBody);
    // An Ed25519 signature has 64 bytes, which base64 writes as 88 characters ending in "==", plus
    // the line end: 89.
    ASSERT_EQ(line.size(), 89u);
    EXPECT_EQ(line.substr(86), "==\n");
    EXPECT_EQ(line.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\n"),
              std::string::npos);
}

TEST_F(ListSignatureTest, CoversTheDomainTheQueryAndTheBody) {
    // The same bytes signed by the openssl command verify: the message is
    // exactly the documented one.
    const std::string messageFile =
        folder.WriteFile("message", "QUORVA-UPDATE-LIST-1\n" + kQuery + "\n" + kBody);
    const std::string signatureFile = folder.path() + "/message.sig";
    // base64 -w0 writes the signature without a line end, which is why the comparison below
    // appends "\n" to the tool's output.
    const CommandResult signedByTool =
        RunCommand("openssl pkeyutl -sign -rawin -inkey " + ShellQuote(pair.privateKey) + " -in " +
                   ShellQuote(messageFile) + " -out " + ShellQuote(signatureFile) +
                   " && base64 -w0 " + ShellQuote(signatureFile));
    ASSERT_EQ(signedByTool.exitCode, 0);
    EXPECT_TRUE(VerifyUpdateListSignature(*verifying, kQuery, kBody, signedByTool.output));
    // Ed25519 is deterministic: our signer writes the very same signature.
    EXPECT_EQ(UpdateListSignature(*signing, kQuery, kBody), signedByTool.output + "\n");
}

// query and body are what the verifier gets, while the signature is always made over kQuery and
// kBody; valid is the expected verdict.
struct TamperCase : NamedCase {
    std::string query;
    std::string body;
    // Applied to the signature line the signer wrote.
    std::string (*signature)(std::string line);
    bool valid;
};

// gtest prints the case by its name.
std::string AsWritten(std::string line) {
    return line;
}
std::string WithoutLineEnd(std::string line) {
    line.pop_back();
    return line;
}
std::string WithCrLf(std::string line) {
    // Puts the carriage return before the final newline, giving a \r\n line end.
    line.insert(line.size() - 1, "\r");
    return line;
}
std::string TwoLineEnds(std::string line) {
    return line + "\n";
}
std::string OneCharacterChanged(std::string line) {
    // Position 10 lies among the 86 data characters, and swapping 'A' and 'B' always changes it.
    line[10] = line[10] == 'A' ? 'B' : 'A';
    return line;
}
std::string OneCharacterShort(std::string line) {
    // Drops the first character, leaving 87 base64 characters, not a multiple of four.
    return line.substr(1);
}
// The signature is new each run and may hold neither '+' nor '/'; then its
// first character becomes '-', so the text always differs from the original.
std::string UrlSafeAlphabet(std::string line) {
    bool changed = false;
    for (char& c : line) {
        if (c == '+' || c == '/') {
            c = c == '+' ? '-' : '_';
            changed = true;
        }
    }
    if (!changed) {
        line[0] = '-';
    }
    return line;
}
std::string Empty(std::string) {
    return "";
}

class SignatureTamperTest : public ListSignatureTest,
                            public ::testing::WithParamInterface<TamperCase> {};

TEST_P(SignatureTamperTest, VerifiesOnlyTheSignedListForItsRequest) {
    const TamperCase& c = GetParam();
    const std::string line = c.signature(UpdateListSignature(*signing, kQuery, kBody));
    EXPECT_EQ(VerifyUpdateListSignature(*verifying, c.query, c.body, line), c.valid);
}

std::string ChangedByte(std::string text, size_t at) {
    // Flipping the lowest bit changes one byte and keeps the length; position 0 is the opening '<'
    // and position 30 falls among the hash digits.
    text[at] ^= 0x01;
    return text;
}

// The signature line may lose its newline or end in \r\n and still verify, but a second newline,
// the URL-safe alphabet, an empty line, or any change to query or body must fail, including moving
// the query into the body.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureTamperTest,
    ::testing::Values(
        TamperCase{"AsWritten", kQuery, kBody, AsWritten, true},
        TamperCase{"WithoutLineEnd", kQuery, kBody, WithoutLineEnd, true},
        TamperCase{"WithCrLf", kQuery, kBody, WithCrLf, true},
        TamperCase{"FirstByteOfTheBodyChanged", kQuery, ChangedByte(kBody, 0), AsWritten, false},
        TamperCase{"DigestDigitChanged", kQuery, ChangedByte(kBody, 30), AsWritten, false},
        TamperCase{"LastByteOfTheBodyDropped", kQuery, kBody.substr(0, kBody.size() - 1), AsWritten,
                   false},
        TamperCase{"AnotherModelsQuery", UpdateListQuery(1, 12, "TRV5", "VLMRE002"), kBody,
                   AsWritten, false},
        TamperCase{"AnotherProductsQuery", UpdateListQuery(1, 11, "TRV5", "VLMRE003"), kBody,
                   AsWritten, false},
        TamperCase{"QueryMovedIntoTheBody", "", kQuery + "\n" + kBody, AsWritten, false},
        TamperCase{"SignatureCharacterChanged", kQuery, kBody, OneCharacterChanged, false},
        TamperCase{"SignatureCharacterMissing", kQuery, kBody, OneCharacterShort, false},
        TamperCase{"TwoLineEnds", kQuery, kBody, TwoLineEnds, false},
        TamperCase{"UrlSafeAlphabet", kQuery, kBody, UrlSafeAlphabet, false},
        TamperCase{"EmptySignature", kQuery, kBody, Empty, false}),
    CaseName());

TEST_F(ListSignatureTest, AnotherKeysSignatureDoesNotVerify) {
    // A second key pair in the same folder under another name.
    const TestSigningKey other = MakeTestSigningKey(folder.path(), "other");
    std::string error;
    const std::optional<SigningKey> otherKey = LoadSigningKey(other.privateKey, error);
    ASSERT_TRUE(otherKey) << error;
    EXPECT_FALSE(VerifyUpdateListSignature(*verifying, kQuery, kBody,
                                           UpdateListSignature(*otherKey, kQuery, kBody)));
}

TEST(ListSignatureKeys, OnlyEd25519KeysOfTheRightKindAreTaken) {
    TestFolder folder;
    const TestSigningKey pair = MakeTestSigningKey(folder.path(), "k");
    const std::string rsaPrivate = folder.path() + "/rsa.pem";
    const std::string rsaPublic = folder.path() + "/rsa.pub.pem";
    // An RSA pair in PEM files, so the loaders can be checked against the wrong algorithm.
    ASSERT_EQ(RunCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
                         ShellQuote(rsaPrivate) + " 2>&1 && openssl pkey -in " +
                         ShellQuote(rsaPrivate) + " -pubout -out " + ShellQuote(rsaPublic))
                  .exitCode,
              0);
    std::string error;
    // The signing loader must refuse an RSA key with an error naming Ed25519, a public key and a
    // missing file; the verifying loader must refuse RSA public text, private key text and empty
    // text.
    EXPECT_FALSE(LoadSigningKey(rsaPrivate, error));
    EXPECT_NE(error.find("Ed25519"), std::string::npos) << error;
    EXPECT_FALSE(LoadSigningKey(pair.publicKey, error));
    EXPECT_FALSE(LoadSigningKey(folder.path() + "/missing.pem", error));
    EXPECT_FALSE(LoadVerifyingKey(ReadAll(rsaPublic), error));
    EXPECT_FALSE(LoadVerifyingKey(ReadAll(pair.privateKey), error));
    EXPECT_FALSE(LoadVerifyingKey("", error));
    EXPECT_TRUE(LoadVerifyingKey(ReadAll(pair.publicKey), error)) << error;
}

TEST(UpdateListQueryText, IsTheRequestsQueryWithTheValuesAsTheyAre) {
    // Values go in unescaped, so a blank in the version stays a blank.
    EXPECT_EQ(UpdateListQuery(1, 11, "TR V5", "VLMRE002"),
              "BID=1&MID=11&Version=TR V5&PID=VLMRE002");
    // Domain, query and body are joined by single newlines, with no newline added at the end.
    EXPECT_EQ(UpdateListSignedMessage("BID=1", "<x/>"), "QUORVA-UPDATE-LIST-1\nBID=1\n<x/>");
}

}  // namespace
