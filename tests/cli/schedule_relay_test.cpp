// Schedules set without a window take effect: the program folder that `tovi scripts set` and
// `tovi favorites set` wrote, loaded into the whole program on virtual time, relays to a real
// SMTP sink what falls due, with the page from a local HTTP server and a real Dovecot mailbox.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "cli_fixture.h"
#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/dovecot_server.h"
#include "support/smtp_sink.h"

// The web tests' HTTP server, found beside its header.
#define TOVI_WEB_TEST_SERVER \
  (std::filesystem::path(__FILE__).parent_path() / "test_server.py").c_str()
#include "web/http_test_server.h"

namespace tovi::testing {
namespace {

using peers::Dovecot;
using peers::SmtpSink;
using std::chrono::minutes;

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::string ClockText(const std::tm& local) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

constexpr std::array<const char*, 7> kDaysFromSunday = {"日", "月", "火", "水", "木", "金", "土"};

class ScheduleRelayTest : public RelayFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = MailServersUnavailable(); !why.empty()) GTEST_SKIP() << why;
    mailbox = Dovecot::Shared().NewMailbox();
    sink = &SmtpSink::Shared();
    sink->Forget();
    WriteFile(dir / "pages" / "page.html",
              "<html><head><title>P</title></head><body>FAVORITEPAGE</body></html>");
    http = std::make_unique<HttpTestServer>(dir / "pages");
    loop.set_background_grace(Milliseconds(20000));
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << MonitorText();
  }

  void Tovi(std::vector<std::string> args) {
    const ProcessResult result = RunTovi(folder.root(), dir / "data", args);
    ASSERT_EQ(result.exit_code, 0) << args[0] << " " << args[1] << ": " << result.err;
  }
  void Register(const std::string& name, const std::string& source) {
    const auto path = dir / "outside" / (name + ".KPX");
    WriteFile(path, source);
    Tovi({"scripts", "register", path.string()});
  }
  // The whole program on the folder the commands wrote, with the test's servers.
  void OpenRelay() {
    Open(MakeCurlMailTransport());
    Set("POP-PORT", std::to_string(Dovecot::Shared().pop3_port()));
    Set("POPアカウント", mailbox->user());
    Set("POPパスワード", Dovecot::kPassword);
    Set("SMTP-PORT", std::to_string(sink->port()));
    Set("動作間隔", "600");  // no receive tick of its own during the test
    tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
  }
  std::vector<std::string> Bodies() {
    std::vector<std::string> bodies;
    for (const auto& mail : sink->Received()) bodies.push_back(ReceivedBodyUtf8(mail));
    return bodies;
  }

  std::unique_ptr<peers::Mailbox> mailbox;
  SmtpSink* sink = nullptr;
  std::unique_ptr<HttpTestServer> http;
};

TEST_F(ScheduleRelayTest, SchedulesSetWithoutAWindowRunInTheRelay) {
  // Both declare an hourly schedule and an option list; the commands change them. The option
  // is read before the script declares its list again.
  for (const char* name : {"Report", "Weekly"}) {
    Register(name, std::string("begin\r\n Document := '") + name +
                       ":' + KPXOption;\r\n Title('r'); Memo('m'); SetKPXOption('A,B');\r\n"
                       " DefaultInterval(diInterval, 100, dwAll);\r\nend.\r\n");
  }
  // The favorite is due five minutes from now, today; Weekly's day is neither today nor the
  // day half an hour from now.
  const auto start = loop.WallNow();
  const std::tm soon = LocalTime(start + minutes(5));
  const int later_day = LocalTime(start + minutes(31)).tm_wday;
  int other_day = (soon.tm_wday + 2) % 7;
  if (other_day == later_day) other_day = (other_day + 2) % 7;
  Tovi({"scripts", "set", "Report", "--start", "一定間隔", "--time", "00:30", "--option", "B"});
  Tovi({"scripts", "set", "Weekly", "--time", "00:30", "--days", kDaysFromSunday[other_day]});
  Tovi({"favorites", "add", http->Url("/page.html"), "--name", "page"});
  Tovi({"favorites", "set", "1", "--start", "指定時間", "--time", ClockText(soon), "--days",
        kDaysFromSunday[soon.tm_wday]});

  OpenRelay();
  ASSERT_LT(loop.WallNow() - start, minutes(1)) << "the schedule's minute has moved";
  tovi->StartRelay();
  loop.AdvanceBy(minutes(3));
  EXPECT_TRUE(sink->Received().empty());
  loop.AdvanceBy(minutes(3));
  std::vector<std::string> bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(bodies[0].find("FAVORITEPAGE"), std::string::npos) << bodies[0];

  // Running minute 30: the half-hourly Report with the option chosen; Weekly not on this day.
  loop.AdvanceBy(minutes(24));
  bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_NE(bodies[1].find("Report:B"), std::string::npos) << bodies[1];
  EXPECT_EQ(bodies[1].find("Weekly"), std::string::npos) << bodies[1];
}

}  // namespace
}  // namespace tovi::testing
