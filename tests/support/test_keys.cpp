/*
 * Makes PEM keys and certificates by running the openssl command through the shell, with each path
 * single-quoted; any failing command fails the test and shows its output. MakeTestCertificates
 * first makes a self-signed CA, which IssueServerCertificate then uses to sign each server
 * certificate.
 */
#include "support/test_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/run_command.h"

namespace {

void Run(const std::string& command) {
    // Error output is merged into standard output so the failure message shows it.
    const CommandResult result = RunCommand(command + " 2>&1");
    if (result.exitCode != 0) {
        ADD_FAILURE() << command << " failed:\n" << result.output;
    }
}

// A key and certificate for `name`, issued by the CA in `folder`.
void IssueServerCertificate(const std::string& folder, const std::string& stem,
                            const std::string& altName) {
    const std::string base = folder + "/" + stem;
    // The temporary stream closes at the end of this statement, so the extension file is complete
    // before openssl reads it.
    std::ofstream(base + ".ext") << "basicConstraints=CA:FALSE\n"
                                 << "keyUsage=digitalSignature,keyEncipherment\n"
                                 << "extendedKeyUsage=serverAuth\n"
                                 << "subjectAltName=" << altName << "\n";
    // A new P-256 key without a passphrase, and a request whose common name is the stem.
    Run("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
        ShellQuote(base + ".key") + " -out " + ShellQuote(base + ".csr") + " -subj /CN=" + stem);
    // Signed by the CA for two days; -CAcreateserial makes the CA's serial file when it is
    // missing.
    Run("openssl x509 -req -in " + ShellQuote(base + ".csr") + " -CA " +
        ShellQuote(folder + "/ca.pem") + " -CAkey " + ShellQuote(folder + "/ca.key") +
        " -CAcreateserial -days 2 -out " + ShellQuote(base + ".pem") + " -extfile " +
        ShellQuote(base + ".ext"));
}

}  // namespace

TestCertificates MakeTestCertificates(const std::string& folder) {
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj '/CN=QUORVA Test CA' -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign,cRLSign -keyout " +
        ShellQuote(folder + "/ca.key") + " -out " + ShellQuote(folder + "/ca.pem"));
    IssueServerCertificate(folder, "server", "IP:127.0.0.1");
    IssueServerCertificate(folder, "other", "DNS:other.invalid");
    return {folder + "/ca.pem", folder + "/server.pem", folder + "/server.key",
            folder + "/other.pem", folder + "/other.key"};
}

TestSigningKey TestRunSigningKey() {
    // Read from the variable rather than QUORVA_SIGNING_KEY, which tests change.
    const char* privateKey = std::getenv(kTestRunPrivateKeyVariable);
    const std::string path = privateKey == nullptr ? "" : privateKey;
    // The public half's path is derived: .../publisher.pem gives .../publisher.pub.pem. An unset
    // variable or a name not ending in .pem gives empty paths.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".pem") != 0) {
        ADD_FAILURE() << "the test run's signing key is not made (signed_test_run.cpp not linked)";
        return {};
    }
    return {path, path.substr(0, path.size() - 4) + ".pub.pem"};
}

TestSigningKey MakeTestSigningKey(const std::string& folder, const std::string& name) {
    const TestSigningKey key{folder + "/" + name + ".pem", folder + "/" + name + ".pub.pem"};
    Run("openssl genpkey -algorithm ed25519 -out " + ShellQuote(key.privateKey));
    Run("openssl pkey -in " + ShellQuote(key.privateKey) + " -pubout -out " +
        ShellQuote(key.publicKey));
    return key;
}
