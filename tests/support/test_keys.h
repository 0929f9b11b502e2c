#pragma once

#include <string>

// Certificates and signing keys made with the openssl command in a test's
// own folder; the test fails (ADD_FAILURE) when openssl does not succeed.

// A CA and server certificates it issued, all PEM files under `folder`.
struct TestCertificates {
    std::string caFile;      // the CA's certificate
    std::string serverCert;  // for 127.0.0.1 (subjectAltName IP), issued by the CA
    std::string serverKey;
    std::string otherNameCert;  // for other.invalid, issued by the same CA
    std::string otherNameKey;
};
TestCertificates MakeTestCertificates(const std::string& folder);

// An Ed25519 key pair as the README's commands make it.
struct TestSigningKey {
    std::string privateKey;  // signing-key.pem
    std::string publicKey;   // signing-key.pub.pem
};
TestSigningKey MakeTestSigningKey(const std::string& folder, const std::string& name);

// The publisher key of this test run, made once per test program before the
// first test (tests/support/signed_test_run.cpp): QUORVA_SIGNING_KEY names its
// public half, so the code under test and the wizards the tests start trust
// it, and the update services the tests start sign with it. The run also gets
// its own user data folder (XDG_DATA_HOME), where accepted replies are kept.
TestSigningKey TestRunSigningKey();
inline constexpr const char* kTestRunPrivateKeyVariable = "QUORVA_TEST_SIGNING_KEY";
