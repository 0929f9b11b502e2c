// Linked into every test program (not into the support library, whose
// unreferenced files the linker would leave out): makes the test run's
// publisher key and data folder before the first test. See TestRunSigningKey.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/test_keys.h"

namespace {

class SignedTestRun : public ::testing::Environment {
  public:
    void SetUp() override {
        // A test program that runs part of itself as a child (in a private
        // mount namespace) keeps the parent's key, which its services use.
        if (const char* inherited = std::getenv(kTestRunPrivateKeyVariable);
            inherited != nullptr && std::filesystem::exists(inherited)) {
            return;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorva-test-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        const TestSigningKey key = MakeTestSigningKey(folder_, "publisher");
        setenv(kTestRunPrivateKeyVariable, key.privateKey.c_str(), 1);
        setenv("QUORVA_SIGNING_KEY", key.publicKey.c_str(), 1);
        // Replies accepted in one run must not decide what another accepts.
        const std::string data = folder_ + "/data";
        std::filesystem::create_directories(data);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        unsetenv("QUORVA_INSECURE_ACCEPT_UNSIGNED_REPLIES");
    }

    void TearDown() override {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

  private:
    std::string folder_;
};

const ::testing::Environment* const kSignedTestRun =
    ::testing::AddGlobalTestEnvironment(new SignedTestRun);

}  // namespace
