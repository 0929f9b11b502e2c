// libcurl's global set-up runs once before any test, as the wizard's start-up
// does: the service and download suites use libcurl from several threads. It
// registers itself, so the suites compile it in rather than link it from the
// support library (where nothing would pull it in).
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

class CurlEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
    void TearDown() override { curl_global_cleanup(); }
};

const ::testing::Environment* const kCurlEnvironment =
    ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

}  // namespace
