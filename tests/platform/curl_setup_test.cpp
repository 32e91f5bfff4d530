// What the libcurl transfers set up alike: host names in URLs and the extra CA file.

#include "platform/curl_setup.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tovi {
namespace {

TEST(UrlHostTest, PutsIpv6LiteralsInBrackets) {
  EXPECT_EQ(UrlHost("::1"), "[::1]");
  // The zone's percent sign arrives already escaped as %25 and passes through unchanged.
  EXPECT_EQ(UrlHost("fe80::1%25eth0"), "[fe80::1%25eth0]");
  EXPECT_EQ(UrlHost("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(UrlHost("mail.example.jp"), "mail.example.jp");
}

class CurlHandle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library's global set-up comes before the first handle. If no handle is made, the
    // assertion keeps the test body from running, and the clean-up call accepts null.
    InitCurl();
    curl_ = curl_easy_init();
    ASSERT_NE(curl_, nullptr);
  }
  void TearDown() override { curl_easy_cleanup(curl_); }
  CURL* curl_ = nullptr;
};

TEST_F(CurlHandle, AnUnreadableCaFileIsRefusedWithItsName) {
  std::string bundle;
  std::string error;
  EXPECT_FALSE(SetUpVerifiedTls(curl_, CURLUSESSL_ALL, "/nonexistent/ca.pem", bundle, error));
  EXPECT_NE(error.find("/nonexistent/ca.pem"), std::string::npos);
}

TEST_F(CurlHandle, TheExtraCaIsTrustedBesidesTheSystemBundle) {
  testing::TempDir dir;
  // This is no complete certificate, so success below shows that the set-up joins the text without
  // parsing it.
  testing::WriteFile(dir / "ca.pem", "-----BEGIN CERTIFICATE-----\nextra\n");
  std::string bundle;
  std::string error;
  ASSERT_TRUE(SetUpVerifiedTls(curl_, CURLUSESSL_NONE, (dir / "ca.pem").string(), bundle, error))
      << error;
  EXPECT_TRUE(bundle.ends_with("-----BEGIN CERTIFICATE-----\nextra\n"));
  char* system_bundle = nullptr;
  curl_easy_getinfo(curl_, CURLINFO_CAINFO, &system_bundle);
  // The library may have no default bundle path, and then there is nothing to compare. The extra
  // text alone is 34 characters, so a size above 45 means that other content came before it.
  if (system_bundle) {
    EXPECT_GT(bundle.size(), std::string("extra").size() + 40);
  }
}

TEST_F(CurlHandle, NoCaFileNeedsNoBundle) {
  std::string bundle;
  std::string error;
  // An empty path means no extra file, which is not an error.
  EXPECT_TRUE(SetUpVerifiedTls(curl_, CURLUSESSL_ALL, "", bundle, error));
  EXPECT_TRUE(bundle.empty());
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace tovi
