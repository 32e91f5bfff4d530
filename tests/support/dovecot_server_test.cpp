// The private Dovecot: a mailbox per user that a POP3 client reads, and a server started again
// in the folder of one just stopped, which must come up at once.

#include "support/dovecot_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "support/test_peers.h"

namespace tovi::testing::peers {
namespace {

// One POP3 login and STAT; the server's last answer line.
std::string LoginAndStat(int port, const std::string& user, const std::string& password) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  auto read_line = [&] {
    answer.clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') answer += c;
    return answer.starts_with("+OK");
  };
  auto say = [&](const std::string& line) {
    const std::string sent = line + "\r\n";
    return ::write(fd, sent.data(), sent.size()) == static_cast<ssize_t>(sent.size()) &&
           read_line();
  };
  const bool stated = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      read_line() && say("USER " + user) && say("PASS " + password) && say("STAT");
  const std::string last = answer;
  if (stated) say("QUIT");
  ::close(fd);
  return last;
}

class DovecotServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = Dovecot::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
  TempDir dir;
};

TEST_F(DovecotServerTest, EachMailboxIsItsOwnUsersAndAWrongPasswordIsRefused) {
  Dovecot server(dir / "pop");
  auto first = server.NewMailbox();
  auto second = server.NewMailbox();
  first->Add("Subject: one\r\n\r\none\r\n");
  first->Add("Subject: two\r\n\r\ntwo\r\n");
  EXPECT_TRUE(
      LoginAndStat(server.pop3_port(), first->user(), Dovecot::kPassword).starts_with("+OK 2 "));
  EXPECT_TRUE(
      LoginAndStat(server.pop3_port(), second->user(), Dovecot::kPassword).starts_with("+OK 0 "));
  EXPECT_TRUE(LoginAndStat(server.pop3_port(), first->user(), "wrong").starts_with("-ERR"));
  first->RemoveFirst(1);
  EXPECT_EQ(first->Messages().size(), 1u);
  EXPECT_TRUE(
      LoginAndStat(server.pop3_port(), first->user(), Dovecot::kPassword).starts_with("+OK 1 "));
}

// A server that was stopped has ended with all its processes: one started at once in its
// folder finds no pid or socket of the old one still in use.
TEST_F(DovecotServerTest, AServerStartedAgainInTheFolderOfAStoppedOneComesUp) {
  for (int round = 0; round < 2; ++round) {
    Dovecot server(dir / "pop");
    auto mailbox = server.NewMailbox();
    EXPECT_TRUE(
        LoginAndStat(server.pop3_port(), mailbox->user(), Dovecot::kPassword).starts_with("+OK 0 "))
        << "round " << round;
  }
}

}  // namespace
}  // namespace tovi::testing::peers
