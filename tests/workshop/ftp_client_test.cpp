// The libcurl FTP client against a real pyftpdlib server on 127.0.0.1.

#include "platform/ftp_client.h"

#include <gtest/gtest.h>

#include "platform/manual_event_loop.h"
#include "support/temp_dir.h"
#include "support/test_peers.h"
#include "workshop/ftp_test_server.h"

namespace tovi {
namespace {

using testing::FtpTestServer;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class FtpClientTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (const std::string why = FtpTestServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  }

  TempDir dir;
  ManualEventLoop loop;
  std::unique_ptr<FtpClient> client = MakeCurlFtpClient(loop);
};

TEST_P(FtpClientTest, ListsRetrievesAndStoresInPassiveAndActiveMode) {
  WriteFile(dir / "server" / "NEWS.KPX", "begin end.\r\n");
  WriteFile(dir / "server" / "readme.txt", "x");
  FtpTestServer server(dir / "server");
  FtpServer settings = server.Server();
  settings.passive = GetParam();
  ASSERT_TRUE(client->Connect(settings)) << client->LastError();
  EXPECT_TRUE(client->connected());

  // pyftpdlib takes no mask: the whole folder comes back and the caller picks.
  auto lines = client->List("*.KPX");
  ASSERT_TRUE(lines) << client->LastError();
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_NE((*lines)[0].find(" NEWS.KPX"), std::string::npos);

  // A retrieval replaces the local file whole.
  WriteFile(dir / "local" / "NEWS.KPX", "an older, longer local copy\r\n");
  ASSERT_EQ(client->Retrieve("NEWS.KPX", dir / "local" / "NEWS.KPX"), FtpResult::kOk);
  EXPECT_EQ(ReadFile(dir / "local" / "NEWS.KPX"), "begin end.\r\n");

  // A store replaces the server's file, in the same session.
  WriteFile(dir / "local" / "up.KPX", "new\r\n");
  ASSERT_EQ(client->Store(dir / "local" / "up.KPX", "NEWS.KPX"), FtpResult::kOk);
  EXPECT_EQ(ReadFile(dir / "server" / "NEWS.KPX"), "new\r\n");

  client->Disconnect();
  EXPECT_FALSE(client->connected());
  EXPECT_FALSE(client->List("*.KPX"));
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpClientTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_F(FtpClientTest, AFailedRetrievalLeavesTheLocalFileAndTellsAMissingFile) {
  FtpTestServer server(dir / "server");
  ASSERT_TRUE(client->Connect(server.Server()));
  WriteFile(dir / "local" / "A.KPX", "keep me");
  EXPECT_EQ(client->Retrieve("A.KPX", dir / "local" / "A.KPX"), FtpResult::kMissing);
  EXPECT_EQ(ReadFile(dir / "local" / "A.KPX"), "keep me");
  EXPECT_FALSE(std::filesystem::exists(dir / "local" / ".A.KPX.part"));
  // The session survives the refusal.
  EXPECT_TRUE(client->List("*.KPX"));
}

TEST_F(FtpClientTest, AWrongPasswordOrNoServerFailsToConnect) {
  FtpTestServer server(dir / "server");
  FtpServer wrong = server.Server();
  wrong.password = "not-the-password";
  EXPECT_FALSE(client->Connect(wrong));
  EXPECT_FALSE(client->connected());
  EXPECT_FALSE(client->LastError().empty());
  EXPECT_EQ(client->LastError().find("not-the-password"), std::string::npos);

  FtpServer nobody = server.Server();
  nobody.port = 1;  // nothing listens there
  EXPECT_FALSE(client->Connect(nobody));
}

TEST(FtpSecurityTest, OnlyNoneAndTlsAreKnown) {
  EXPECT_EQ(ParseFtpSecurity("none"), FtpSecurity::kNone);
  EXPECT_EQ(ParseFtpSecurity(""), FtpSecurity::kNone);
  EXPECT_EQ(ParseFtpSecurity(" TLS "), FtpSecurity::kTls);
  EXPECT_EQ(ParseFtpSecurity("ssl"), std::nullopt);
}

// Only the login is checked over TLS: pyftpdlib 1.5.7 resets a TLS data connection that
// libcurl 7.88 opens (its own command-line tool fails the same way), so transfers over TLS
// cannot be shown against this server.
TEST_F(FtpClientTest, TlsLoginWhenAskedAndNeverThePasswordInTheClear) {
  const testing::peers::Certificate& certificate = testing::peers::SharedCertificate();
  FtpTestServer tls_server(dir / "server", {"--tls", certificate.key_and_cert.string()});
  FtpServer settings = tls_server.Server();
  settings.security = FtpSecurity::kTls;
  settings.ca_file = certificate.cert.string();
  EXPECT_TRUE(client->Connect(settings)) << client->LastError();

  // Without the certificate trusted, the server is refused.
  settings.ca_file.clear();
  EXPECT_FALSE(client->Connect(settings));

  // A plain login to a server that requires TLS fails, and a server without TLS never gets
  // the login from a client that asks for TLS.
  EXPECT_FALSE(client->Connect(tls_server.Server()));
  FtpTestServer plain_server(dir / "plain");
  FtpServer to_plain = plain_server.Server();
  to_plain.security = FtpSecurity::kTls;
  EXPECT_FALSE(client->Connect(to_plain));
}

}  // namespace
}  // namespace tovi
