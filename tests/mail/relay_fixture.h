#pragma once
// A program folder with the relay assembled over a given mail transport, in virtual time: the
// settings a test needs are set by key name, the monitor is read back as UTF-8.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "assembly/relay_assembly.h"
#include "support/dovecot_server.h"
#include "text/code_page.h"

namespace tovi::testing {

class RelayFixture : public AppFixture {
 public:
  // The settings every relay start needs; the servers are the caller's.
  void Open(std::shared_ptr<MailTransport> transport) {
    tovi = MakeTovi();
    tovi->Create();
    tovi->FirstShow();
    Set("POPサーバー", "127.0.0.1");
    Set("POPアカウント", "tovi");
    Set("POPパスワード", "secret");
    Set("SMTPサーバー", "127.0.0.1");
    Set("SMTPアカウント", "tovi");
    Set("携帯電話のメールアドレス", "phone@mobile.example.jp");
    Set("Toviメールアドレス", "tovi@example.jp");
    Set("メール発信時のメールアドレス", "taro@example.jp");
    Set("発信者の名前", "山田 太郎");
    tovi->settings().SetInt("連続送信時のディレイ", 10);
    tovi->settings().SetBool("送信したメールの内容も表示する", false);
    PlatformParts platform = RealPlatformParts();
    platform.transport = std::move(transport);
    assembly = std::make_unique<RelayAssembly>(*tovi, std::move(platform));
  }

  void Set(std::string_view key, std::string_view utf8_value) {
    tovi->settings().SetText(key, Utf8ToSjis(utf8_value));
  }

  bool Monitor(std::string_view utf8) const { return MonitorHas(tovi->monitor(), utf8); }
  bool MonitorRed(std::string_view utf8) const {
    return MonitorHas(tovi->monitor(), utf8, NaviColour::kErr, true);
  }
  bool Row(std::string_view action_utf8, std::string_view content_utf8) const {
    for (const auto& row : tovi->monitor().rows()) {
      if (row.action == Utf8ToSjis(action_utf8) &&
          row.content.find(Utf8ToSjis(content_utf8)) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // The monitor as UTF-8 lines, for a failing test's report.
  std::string MonitorText() const {
    std::string text;
    if (!tovi) return text;
    for (const auto& line : tovi->monitor().lines()) text += SjisToUtf8(line.text) + "\n";
    for (const auto& row : tovi->monitor().rows()) {
      text += "[" + SjisToUtf8(row.action) + "] " + SjisToUtf8(row.content) + "\n";
    }
    return text;
  }

  // One receive tick as the receive timer would run it.
  void Tick() { assembly->relay().ReceiveTick(); }

  std::unique_ptr<Tovi> tovi;
  std::unique_ptr<RelayAssembly> assembly;
};

// Why the test process's Dovecot or the SMTP sink cannot run here (for the test to skip with);
// empty when both can.
std::string MailServersUnavailable();

// The relay against the test process's Dovecot and an SMTP sink: each test has a mailbox of its
// own, is skipped where the servers cannot run, and shows the monitor when it fails.
class ServerRelayTest : public RelayFixture, public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<peers::Mailbox> mailbox;
};

// A plain-text mail in ISO-2022-JP, UTF-8 or Shift_JIS, written as mailers write them.
std::string JapaneseMail(std::string_view charset, std::string_view from,
                         std::string_view subject_utf8, std::string_view body_utf8);

// The text/plain body of a mail as the sink received it, decoded to UTF-8; "" when not found.
std::string ReceivedBodyUtf8(std::string_view raw);
std::string ReceivedHeader(std::string_view raw, std::string_view name);

}  // namespace tovi::testing
