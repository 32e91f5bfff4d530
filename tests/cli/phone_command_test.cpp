// Phone commands through `tovi run --once` over folders, as the phone and as a forger of its
// address would write them, with the page on the tests' own HTTP server.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "mailformat/message_decode.h"
#include "text/code_page.h"

// The web tests' HTTP server, found beside its header.
#define TOVI_WEB_TEST_SERVER \
  (std::filesystem::path(__FILE__).parent_path() / "test_server.py").c_str()
#include "web/http_test_server.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPhone = "phone@mobile.example.ne.jp";  // the sample settings' phone

class PhoneCommandRun : public CliFixture, public ::testing::Test {
 protected:
  PhoneCommandRun() : site((WriteFile(dir / "site" / "page.html", kPage), dir / "site")) {}
  void SetUp() override {
    fs::create_directories(home());
    const fs::path source_dir = fs::path(__FILE__).parent_path().parent_path().parent_path();
    fs::copy_file(source_dir / "examples" / "tovi.ini", home() / "tovi.ini");
    fs::create_directories(dir / "mailbox");
    Config("Tovi起動文字", "#");
    Config("詳細情報を記録したメールを追加して送信する", "false");
  }

  void Config(const std::string& key, const std::string& value) {
    const ProcessResult set = Tovi({"config", "set", key, value});
    ASSERT_EQ(set.exit_code, 0) << set.err;
  }
  // One mail in the mailbox; `header_lines` go on top, where the receiving server writes.
  void Mail(const std::string& body, const std::string& header_lines = "") {
    WriteFile(dir / "mailbox" / ("mail" + std::to_string(++mails) + ".eml"),
              header_lines + "From: " + kPhone + "\r\nTo: tovi@example.jp\r\nSubject: c\r\n" +
                  "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body + "\r\n");
  }
  // Runs one tick; the bodies of the mails it wrote, in order, as UTF-8.
  std::vector<std::string> RunOnce() {
    last = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--outbox",
                 (dir / "outbox").string()});
    EXPECT_EQ(last.exit_code, 0) << last.err;
    std::vector<fs::path> files;
    if (fs::exists(dir / "outbox")) {
      for (const auto& entry : fs::directory_iterator(dir / "outbox")) files.push_back(entry);
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> bodies;
    for (const fs::path& file : files) {
      bodies.push_back(SjisToUtf8(DecodeReceivedMail(ReadFile(file)).body));
      fs::remove(file);
    }
    return bodies;
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  static constexpr const char* kPage =
      "<html><head><title>p</title></head><body>PHONEPAGE</body></html>";
  HttpTestServer site;
  ProcessResult last;
  int mails = 0;  // written so far; fewer than ten, so that names sort in order
};

TEST_F(PhoneCommandRun, APageOnThisMachineIsReadOnlyWhenTheSettingAllows) {
  Mail("#U " + site.Url("/page.html"));
  std::vector<std::string> bodies = RunOnce();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_FALSE(Has(bodies[0], "PHONEPAGE")) << bodies[0];
  EXPECT_TRUE(Has(last.err, "(127.0.0.1)")) << last.err;
  EXPECT_TRUE(Has(last.err, "AllowLocalAddresses")) << last.err;

  Config("AllowLocalAddresses", "true");
  Mail("#U " + site.Url("/page.html"));
  bodies = RunOnce();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_TRUE(Has(bodies[0], "PHONEPAGE")) << bodies[0];
}

TEST_F(PhoneCommandRun, TheServersHeaderAndThePasswordBothCount) {
  Config("CommandAuthServId", "mx.home.example");
  Config("CommandPasswordRequired", "true");
  ASSERT_EQ(Tovi({"config", "set", "制御用パスワード"}, "pw-2\n").exit_code, 0);
  const std::string genuine =
      "Authentication-Results: mx.home.example; spf=pass smtp.mailfrom=mobile.example.ne.jp;\r\n"
      " dkim=pass header.d=mobile.example.ne.jp; dmarc=pass header.from=mobile.example.ne.jp\r\n";
  const std::string forged = "Received: from forger.example by mx.home.example\r\n" +
                             genuine.substr(0, genuine.find(";")) +
                             "; dmarc=fail header.from=mobile.example.ne.jp\r\n"
                             "Received: from forger.example\r\n" +
                             genuine;
  Mail("#M guess friend@example.jp forged", forged);
  Mail("#M pw-3 friend@example.jp wrongpassword", genuine);
  Mail("#M pw-2 friend@example.jp genuine", genuine);
  const std::vector<std::string> bodies = RunOnce();
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_TRUE(Has(bodies[0], "#Mguess")) << bodies[0];  // relayed to the phone as mail
  EXPECT_TRUE(Has(bodies[1], "パスワードが違います")) << bodies[1];
  EXPECT_EQ(bodies[2].rfind("genuine", 0), 0u) << bodies[2];  // the mail sent in the user's name
  EXPECT_TRUE(Has(bodies[3], "メール送信")) << bodies[3];
  for (const std::string& body : bodies) EXPECT_FALSE(Has(body, "pw-2")) << body;
  EXPECT_TRUE(Has(last.err, "(mx.home.example)のAuthentication-Resultsで送信元が確かめられない"));
  EXPECT_FALSE(Has(last.err, "pw-2"));
  EXPECT_FALSE(Has(last.err, "pw-3"));
}

}  // namespace
}  // namespace tovi::testing
