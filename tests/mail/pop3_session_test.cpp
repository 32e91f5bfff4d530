// The POP3 side of the transport against our own small POP3 server on 127.0.0.1: multi-line
// answers as a server sends them (stuffed dots, lines that look like the closing one, a message
// without a final line break, answers larger than one read), the size limit, which commands go
// out in one write with and without PIPELINING, a refused deletion, and a connection dropped in
// the middle of a batch.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/mail_transport.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

namespace tovi::testing {
namespace {

using peers::PlainPop3;
using peers::Pop3Options;

constexpr const char* kHeader = "From: a@example.jp\r\nSubject: dots\r\n\r\n";

MailServer Pop3Server(const PlainPop3& pop3, std::size_t max_message_bytes = 0) {
  MailServer server;
  server.host = "127.0.0.1";
  server.port = pop3.port();
  server.time_limit = std::chrono::seconds(10);
  server.max_message_bytes = max_message_bytes;
  return server;
}

class Pop3SessionTest : public ::testing::Test {
 protected:
  // Logs in to `pop3`; the test fails when that does not work.
  MailboxLogin Open(const PlainPop3& pop3, std::size_t max_message_bytes = 0) {
    MailboxLogin login = transport->OpenMailbox(Pop3Server(pop3, max_message_bytes),
                                                {.user = "tovi", .password = "secret"});
    EXPECT_EQ(login.status, MailboxLogin::Status::kLoggedIn) << login.error;
    return login;
  }

  TempDir dir;
  std::unique_ptr<MailTransport> transport = MakeCurlMailTransport();
};

struct BodyCase {
  const char* name;
  std::string body;      // as stored
  std::string expected;  // as retrieved
};

TEST_F(Pop3SessionTest, MultiLineAnswersComeBackAsTheMessageWas) {
  std::string dotted_lines;  // far longer than one read, so that lines with dots span reads
  for (int i = 0; i < 20000; ++i)
    dotted_lines += i % 3 == 0 ? ".\r\n" : i % 3 == 1 ? "..\r\n" : ".x\r\n";
  const BodyCase cases[] = {
      {"a line of one dot", "before\r\n.\r\nafter\r\n", "before\r\n.\r\nafter\r\n"},
      {"a line of two dots", "..\r\n", "..\r\n"},
      {"a line that starts with a dot", ".hidden\r\nshown.\r\n", ".hidden\r\nshown.\r\n"},
      {"the closing line inside", "a\r\n.\r\n\r\n.\r\nb\r\n", "a\r\n.\r\n\r\n.\r\nb\r\n"},
      {"no final line break", "last line", "last line\r\n"},
      {"a dot without a final line break", "text\r\n.", "text\r\n.\r\n"},
      {"an empty body", "", ""},
      {"dotted lines across reads", dotted_lines, dotted_lines},
  };
  PlainPop3 pop3(dir / "pop");
  for (const BodyCase& c : cases) pop3.AddMessage(kHeader + c.body);
  MailboxLogin login = Open(pop3);
  ASSERT_TRUE(login.session);
  ASSERT_EQ(login.count, static_cast<int>(std::size(cases)));
  for (int number = 1; number <= login.count; ++number) {
    const BodyCase& c = cases[number - 1];
    FetchedMail mail;
    ASSERT_TRUE(login.session->Fetch(number, mail)) << c.name << ": " << login.session->LastError();
    EXPECT_EQ(mail.header, "From: a@example.jp\r\nSubject: dots\r\n") << c.name;
    EXPECT_EQ(mail.body, c.expected) << c.name;
    EXPECT_EQ(mail.cut_from_size, 0) << c.name;
  }
  login.session->Close();
  EXPECT_EQ(pop3.Count(), std::size(cases));  // nothing was deleted
}

TEST_F(Pop3SessionTest, AMessageExactlyAtTheLimitIsRetrievedWholeAndOneByteMoreByItsStart) {
  const std::string message = std::string(kHeader) + "first line\r\n.\r\nsecond line\r\n";
  for (const std::size_t limit : {message.size(), message.size() - 1}) {
    TempDir folder;
    PlainPop3 pop3(folder / "pop");
    pop3.AddMessage(message);
    MailboxLogin login = Open(pop3, limit);
    ASSERT_TRUE(login.session);
    FetchedMail mail;
    ASSERT_TRUE(login.session->Fetch(1, mail)) << login.session->LastError();
    login.session->Close();
    const bool whole = limit == message.size();
    // The start of a message over the limit is cut at the limit too: here its last byte.
    if (whole) {
      EXPECT_EQ(mail.body, "first line\r\n.\r\nsecond line\r\n");
    }
    EXPECT_TRUE(mail.body.starts_with("first line\r\n.\r\nsecond line")) << limit;
    EXPECT_EQ(mail.cut_from_size, whole ? 0 : static_cast<long>(message.size())) << limit;
    EXPECT_EQ(pop3.Writes()[2], whole ? "RETR 1" : "TOP 1 4000") << limit;
  }
}

// What the relay's connection asks of a session of three messages: each message retrieved, the
// next one ahead, each deleted after it was relayed, then the close.
void RelayThree(MailboxSession& session) {
  FetchedMail mail;
  EXPECT_TRUE(session.Fetch(1, mail)) << session.LastError();
  EXPECT_TRUE(session.Fetch(2, mail)) << session.LastError();
  EXPECT_TRUE(session.Delete(1)) << session.LastError();
  EXPECT_TRUE(session.Fetch(3, mail)) << session.LastError();
  EXPECT_TRUE(session.Delete(2)) << session.LastError();
  EXPECT_TRUE(session.Delete(3)) << session.LastError();
  session.Close();
}

struct WriteCase {
  const char* name;
  bool pipelining;
  std::vector<std::string> writes;
};

class Pop3WritesTest : public Pop3SessionTest, public ::testing::WithParamInterface<WriteCase> {};

// Over the program's own login and over libcurl's alike: each reads PIPELINING from the
// capability list.
TEST_P(Pop3WritesTest, EachDeletionGoesWithTheNextCommandOnlyWhereTheServerOffersPipelining) {
  for (PlainLogins path : {PlainLogins::kOwn, PlainLogins::kLibrary}) {
    SCOPED_TRACE(path == PlainLogins::kOwn ? "own login" : "libcurl's login");
    transport = MakeCurlMailTransport(path);
    const std::string folder = path == PlainLogins::kOwn ? "pop-own" : "pop-libcurl";
    PlainPop3 pop3(dir / folder, {.uidl = true, .pipelining = GetParam().pipelining});
    for (const char* word : {"one", "two", "three"}) pop3.AddMessage(kHeader + std::string(word));
    MailboxLogin login = Open(pop3);
    ASSERT_TRUE(login.session);
    ASSERT_TRUE(login.uidls);
    EXPECT_EQ(*login.uidls, (std::vector<std::string>{"000001.eml", "000002.eml", "000003.eml"}));
    RelayThree(*login.session);
    EXPECT_TRUE(login.session->TakeRefusedDeletions().empty());
    EXPECT_EQ(pop3.Writes(), GetParam().writes);
    EXPECT_EQ(pop3.Count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, Pop3WritesTest,
                         ::testing::Values(WriteCase{"Pipelining",
                                                     true,
                                                     {"UIDL + LIST", "RETR 1", "RETR 2",
                                                      "DELE 1 + RETR 3", "DELE 2 + DELE 3 + QUIT"}},
                                           WriteCase{"OneByOne",
                                                     false,
                                                     {"UIDL", "LIST", "RETR 1", "RETR 2", "DELE 1",
                                                      "RETR 3", "DELE 2", "DELE 3", "QUIT"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pop3SessionTest, ARefusedDeletionIsToldAtOnceOrWithTheNextAnswerAndTheMessageStays) {
  for (const bool pipelining : {false, true}) {
    TempDir folder;
    PlainPop3 pop3(folder / "pop", {.pipelining = pipelining, .refuse_dele = 1});
    pop3.AddMessage(kHeader + std::string("one"));
    pop3.AddMessage(kHeader + std::string("two"));
    MailboxLogin login = Open(pop3);
    ASSERT_TRUE(login.session);
    FetchedMail mail;
    ASSERT_TRUE(login.session->Fetch(1, mail));
    // Without pipelining the answer is the call's; with it, the next command brings it.
    EXPECT_EQ(login.session->Delete(1), pipelining) << pipelining;
    if (!pipelining) {
      EXPECT_EQ(login.session->LastError(), "-ERR message 1 is locked");
    }
    ASSERT_TRUE(login.session->Fetch(2, mail)) << login.session->LastError();
    EXPECT_EQ(mail.body, "two\r\n");
    const std::vector<RefusedDeletion> refused = login.session->TakeRefusedDeletions();
    ASSERT_EQ(refused.size(), pipelining ? 1u : 0u);
    if (pipelining) {
      EXPECT_EQ(refused[0].number, 1);
      EXPECT_EQ(refused[0].reason, "-ERR message 1 is locked");
    }
    EXPECT_TRUE(login.session->Delete(2));
    login.session->Close();
    EXPECT_TRUE(login.session->TakeRefusedDeletions().empty());
    EXPECT_EQ(pop3.Count(), 1u) << pipelining;  // the second went at the QUIT
  }
}

struct CutCase {
  const char* name;
  std::string cut;
  std::vector<RefusedDeletion> refused;  // reported after the failed retrieval
};

class Pop3CutTest : public Pop3SessionTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(Pop3CutTest, AConnectionDroppedInTheMiddleOfABatchRemovesNothing) {
  PlainPop3 pop3(dir / "pop", {.pipelining = true, .cut = GetParam().cut});
  for (const char* word : {"one", "two", "three"}) pop3.AddMessage(kHeader + std::string(word));
  MailboxLogin login = Open(pop3);
  ASSERT_TRUE(login.session);
  FetchedMail mail;
  ASSERT_TRUE(login.session->Fetch(1, mail));
  ASSERT_TRUE(login.session->Fetch(2, mail));
  ASSERT_TRUE(login.session->Delete(1));
  EXPECT_FALSE(login.session->Fetch(3, mail));
  EXPECT_EQ(login.session->LastError(), "the POP3 connection ended");
  const std::vector<RefusedDeletion> refused = login.session->TakeRefusedDeletions();
  ASSERT_EQ(refused.size(), GetParam().refused.size());
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(refused[i].number, GetParam().refused[i].number);
    EXPECT_EQ(refused[i].reason, GetParam().refused[i].reason);
  }
  // Nothing more goes over the lost connection, and no QUIT removes what was marked.
  EXPECT_FALSE(login.session->Delete(2));
  EXPECT_EQ(login.session->LastError(),
            "the POP3 connection was lost; nothing more is done in this session");
  login.session->Close();
  EXPECT_EQ(pop3.Writes(),
            (std::vector<std::string>{"UIDL + LIST", "RETR 1", "RETR 2", "DELE 1 + RETR 3"}));
  EXPECT_EQ(pop3.Count(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Batches, Pop3CutTest,
                         ::testing::Values(CutCase{"BeforeTheDeletionsAnswer",
                                                   "dele:1",
                                                   {{1, "the POP3 connection ended"}}},
                                           CutCase{"AfterTheDeletionsAnswer", "retr:3", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovi::testing
