#include "mail/mail_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/manual_event_loop.h"

namespace tovi {
namespace {

// A mailbox of numbered messages that records the commands it was given, and fails the test
// when two of them overlap. One that answers deletions later accepts every deletion at once and
// learns of a refusal with its next command, as a pipelining POP3 session does.
class RecordingSession : public MailboxSession {
 public:
  RecordingSession(int count, std::set<int> failing, std::set<int> undeletable,
                   bool answers_deletions_later)
      : count_(count),
        failing_(failing),
        undeletable_(undeletable),
        answers_deletions_later_(answers_deletions_later) {}

  long MessageSize(int number) override { return Enter("SIZE", number) ? 100 : -1; }
  bool Fetch(int number, FetchedMail& mail) override {
    if (!Enter("RETR", number)) return false;
    if (failing_.count(number)) {
      Leave("no such message " + std::to_string(number));
      return false;
    }
    mail.subject = "message " + std::to_string(number);
    Leave("");
    return true;
  }
  bool Delete(int number) override {
    if (!Enter("DELE", number)) return false;
    if (answers_deletions_later_) {
      std::lock_guard lock(mutex_);
      if (undeletable_.count(number)) unanswered_.push_back(number);
      busy_ = false;
      return true;
    }
    if (undeletable_.count(number)) {
      Leave("message " + std::to_string(number) + " is locked");
      return false;
    }
    Leave("");
    return true;
  }
  void Close() override {
    if (Enter("QUIT", 0)) Leave("");
  }
  std::string LastError() const override {
    std::lock_guard lock(mutex_);
    return error_;
  }
  std::vector<RefusedDeletion> TakeRefusedDeletions() override {
    std::lock_guard lock(mutex_);
    return std::exchange(refused_, {});
  }

  std::vector<std::string> commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
  }

 private:
  bool Enter(const std::string& command, int number) {
    EXPECT_FALSE(busy_.exchange(true)) << "calls on the session overlapped at " << command;
    std::lock_guard lock(mutex_);
    // The command after a deletion brings its answer.
    for (int refused : std::exchange(unanswered_, {})) {
      refused_.push_back({refused, "message " + std::to_string(refused) + " is locked"});
    }
    commands_.push_back(number ? command + " " + std::to_string(number) : command);
    if (number <= count_) return true;
    error_ = "no message " + std::to_string(number);
    busy_ = false;
    return false;
  }
  void Leave(const std::string& error) {
    std::lock_guard lock(mutex_);
    error_ = error;
    busy_ = false;
  }

  const int count_;
  const std::set<int> failing_;
  const std::set<int> undeletable_;
  const bool answers_deletions_later_;
  std::atomic<bool> busy_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::vector<int> unanswered_;
  std::vector<RefusedDeletion> refused_;
  std::string error_;
};

class OneSessionTransport : public MailTransport {
 public:
  explicit OneSessionTransport(std::shared_ptr<RecordingSession> session)
      : session_(std::move(session)) {}
  MailboxLogin OpenMailbox(const MailServer&, const Credentials&) override {
    MailboxLogin login;
    login.status = MailboxLogin::Status::kLoggedIn;
    login.count = kCount;
    login.session = std::make_unique<Forward>(session_);
    return login;
  }
  bool Send(const MailServer&, const Credentials&, const WireMail&, SendError&) override {
    return false;
  }
  static constexpr int kCount = 5;

 private:
  // Hands the calls to the shared session, which the test keeps to read the record.
  struct Forward : MailboxSession {
    explicit Forward(std::shared_ptr<RecordingSession> target) : target(std::move(target)) {}
    long MessageSize(int number) override { return target->MessageSize(number); }
    bool Fetch(int number, FetchedMail& mail) override { return target->Fetch(number, mail); }
    bool Delete(int number) override { return target->Delete(number); }
    void Close() override { target->Close(); }
    std::string LastError() const override { return target->LastError(); }
    std::vector<RefusedDeletion> TakeRefusedDeletions() override {
      return target->TakeRefusedDeletions();
    }
    std::shared_ptr<RecordingSession> target;
  };
  std::shared_ptr<RecordingSession> session_;
};

// Counts the calls handed to the worker threads.
class HandOffCountingLoop : public ManualEventLoop {
 public:
  int hand_offs = 0;

 protected:
  void BackgroundWorkStarted() override {
    ++hand_offs;
    ManualEventLoop::BackgroundWorkStarted();
  }
};

struct Fixture {
  explicit Fixture(std::set<int> failing = {}, std::set<int> undeletable = {},
                   bool answers_deletions_later = false)
      : session(std::make_shared<RecordingSession>(OneSessionTransport::kCount, failing,
                                                   undeletable, answers_deletions_later)),
        connection(loop, std::make_shared<OneSessionTransport>(session)) {
    int count = 0;
    EXPECT_EQ(connection.Open(MailServer{}, {"user", "secret"}, count),
              MailboxLogin::Status::kLoggedIn);
  }
  HandOffCountingLoop loop;
  std::shared_ptr<RecordingSession> session;
  MailConnection connection;
};

TEST(MailConnectionTest, TheNextMessagesAreRetrievedAheadTwoAtATimeAndDeletedOnlyWhenAsked) {
  Fixture f;
  FetchedMail mail;
  for (int number = 1; number <= OneSessionTransport::kCount; ++number) {
    ASSERT_TRUE(f.connection.Fetch(number, mail));
    EXPECT_EQ(mail.subject, "message " + std::to_string(number));
    ASSERT_TRUE(f.connection.Delete(number));
  }
  f.connection.Close();
  // Each message is retrieved once, before the previous one is deleted, the next two together
  // once the relay has taken those before them, and nothing past the last message.
  EXPECT_EQ(f.session->commands(),
            (std::vector<std::string>{"RETR 1", "RETR 2", "RETR 3", "DELE 1", "DELE 2", "RETR 4",
                                      "RETR 5", "DELE 3", "DELE 4", "DELE 5", "QUIT"}));
}

// Each wake of the session's thread costs the relay more than the command: a deletion waits
// for the call after it and goes with it, in the order the server would have heard it alone.
TEST(MailConnectionTest, ADeletionGoesToTheSessionWithTheCallAfterIt) {
  Fixture f;
  const int at_login = f.loop.hand_offs;
  FetchedMail mail;
  for (int number = 1; number <= OneSessionTransport::kCount; ++number) {
    ASSERT_TRUE(f.connection.Fetch(number, mail));
    ASSERT_TRUE(f.connection.Delete(number));
  }
  EXPECT_EQ(f.session->commands(), (std::vector<std::string>{"RETR 1", "RETR 2", "RETR 3", "DELE 1",
                                                             "DELE 2", "RETR 4", "RETR 5"}));
  f.connection.Close();
  EXPECT_EQ(f.session->commands(),
            (std::vector<std::string>{"RETR 1", "RETR 2", "RETR 3", "DELE 1", "DELE 2", "RETR 4",
                                      "RETR 5", "DELE 3", "DELE 4", "DELE 5", "QUIT"}));
  // RETR 1; RETR 2 and RETR 3 handed over together; DELE 1 and DELE 2 with RETR 4, and RETR 5
  // with them; DELE 3 to DELE 5 with QUIT.
  EXPECT_EQ(f.loop.hand_offs - at_login, 6);
}

TEST(MailConnectionTest, ARetrievalAheadIsDroppedWhenAnotherMessageIsAskedFor) {
  Fixture f;
  FetchedMail mail;
  ASSERT_TRUE(f.connection.Fetch(1, mail));
  ASSERT_TRUE(f.connection.Fetch(5, mail));
  EXPECT_EQ(mail.subject, "message 5");
  f.connection.Close();
  EXPECT_EQ(f.session->commands(),
            (std::vector<std::string>{"RETR 1", "RETR 2", "RETR 3", "RETR 5", "QUIT"}));
}

// The retrieval handed over behind a failed one is not sent: the relay ends the tick at the
// failure.
TEST(MailConnectionTest, AFailedRetrievalAheadFailsItsFetchWithTheServersReason) {
  Fixture f({2});
  FetchedMail mail;
  ASSERT_TRUE(f.connection.Fetch(1, mail));
  EXPECT_TRUE(f.connection.Delete(1));
  EXPECT_FALSE(f.connection.Fetch(2, mail));
  EXPECT_EQ(f.connection.LastError(), "no such message 2");
  EXPECT_EQ(mail.subject, "message 1");  // the caller's mail is left as it was
  f.connection.Close();
  EXPECT_EQ(f.session->commands(),
            (std::vector<std::string>{"RETR 1", "RETR 2", "DELE 1", "QUIT"}));
}

TEST(MailConnectionTest, ARefusedDeletionIsReportedWithoutHoldingUpTheNextMessage) {
  Fixture f({}, {1, 3});
  std::vector<std::string> reports;
  f.connection.set_deletion_report([&](int number, const std::string& reason) {
    reports.push_back(std::to_string(number) + ": " + reason);
  });
  FetchedMail mail;
  ASSERT_TRUE(f.connection.Fetch(1, mail));
  EXPECT_TRUE(f.connection.Delete(1));  // handed over; the answer comes later
  ASSERT_TRUE(f.connection.Fetch(2, mail));
  EXPECT_EQ(mail.subject, "message 2");
  EXPECT_TRUE(f.connection.Delete(2));
  ASSERT_TRUE(f.connection.Fetch(3, mail));
  EXPECT_TRUE(f.connection.Delete(3));
  f.connection.Close();
  // Every refusal is reported by the close at the latest, each once and in order.
  EXPECT_EQ(reports,
            (std::vector<std::string>{"1: message 1 is locked", "3: message 3 is locked"}));
  EXPECT_EQ(f.session->commands(),
            (std::vector<std::string>{"RETR 1", "RETR 2", "RETR 3", "DELE 1", "DELE 2", "RETR 4",
                                      "RETR 5", "DELE 3", "QUIT"}));
  EXPECT_FALSE(f.connection.Delete(1));  // no session any more
}

TEST(MailConnectionTest, ARefusalFoundByALaterCallIsReportedOnceEvenWhenThatCallIsDropped) {
  Fixture f({}, {1}, true);
  std::vector<std::string> reports;
  f.connection.set_deletion_report([&](int number, const std::string& reason) {
    reports.push_back(std::to_string(number) + ": " + reason);
  });
  FetchedMail mail;
  ASSERT_TRUE(f.connection.Fetch(1, mail));
  EXPECT_TRUE(f.connection.Delete(1));
  ASSERT_TRUE(f.connection.Fetch(2, mail));
  ASSERT_TRUE(f.connection.Fetch(3, mail));
  // The retrieval of message 4 ahead brings the refusal, and is dropped unread at the close.
  f.connection.Close();
  EXPECT_EQ(reports, (std::vector<std::string>{"1: message 1 is locked"}));
  EXPECT_EQ(f.session->commands(), (std::vector<std::string>{"RETR 1", "RETR 2", "RETR 3", "DELE 1",
                                                             "RETR 4", "RETR 5", "QUIT"}));
}

}  // namespace
}  // namespace tovi
