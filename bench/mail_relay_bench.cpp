// Relay throughput: 200 small Japanese mails from Dovecot to an SMTP sink by `tovi run --once`,
// each run paired with fetchmail forwarding the same number of mails from the same server to the
// same sink, the two taking turns (which of them goes first alternates). Three sinks: our own,
// which offers PIPELINING, our own offering CHUNKING (BDAT) too, as Postfix does since 3.4, and
// aiosmtpd, which offers neither (fetchmail uses neither extension). All acknowledge every segment
// at once (TCP_QUICKACK), so that neither side measures a delayed-ACK stall. Wall time is the
// run's; processor time is the relaying process's own (user and system), not the servers'. Also
// reports the resident memory of `tovi run`, idle and while relaying, and how long the servers
// alone take (Dovecot's greeting, login and listing of the full mailbox as a client that does
// nothing else sees it; the sink's own processor time per run, read from /proc; and the time a
// client takes that only sends ready mails of about the pieces' size, with as few waits as the
// sink allows): no client can relay in less than about the listing and the longer of the two. The
// last line is the ratio to fetchmail, with that floor's ratio beside it.
//
// fetchmail gets its own rc file, id file and pid file in the benchmark's temporary folder, so
// that a fetchmail running elsewhere on the machine neither stops it nor is disturbed by it. The
// servers are stopped and the folder removed however the benchmark ends, short of a kill.
//
//   mail_relay_bench [TOVI [MAIL...]]
//     TOVI: another build's program to measure (before and after); MAIL: message files to relay
//     instead of the benchmark's own, taken in turn until there are 200 (for checks by hand
//     with other mail; a long one may go out as several pieces, which the output then says)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/dovecot_server.h"
#include "support/run_process.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tovi::testing;
using namespace tovi::testing::peers;
using Clock = std::chrono::steady_clock;

constexpr int kMails = 200;
constexpr int kRounds = 6;
// The monitor row `tovi run` writes to stderr when a receive tick ends.
constexpr const char* kTickEnded = "Timer: --- end ---";

struct Command {
  std::vector<std::string> argv;
  std::map<std::string, std::string> env{};
  std::vector<int> good_codes{0};
};

// One run: its wall and processor time in seconds, and the sink's processor time meanwhile.
struct Timing {
  double wall = 0;
  double processor = 0;
  double sink_processor = 0;
  std::size_t pieces = 0;  // the mails the sink took
};

Timing RunTimed(const Command& command) {
  const Clock::time_point start = Clock::now();
  const ProcessResult result = RunProcess(command.argv, "", command.env);
  const std::chrono::duration<double> wall = Clock::now() - start;
  const auto& good = command.good_codes;
  if (std::find(good.begin(), good.end(), result.exit_code) == good.end()) {
    throw std::runtime_error(command.argv[0] + " exited with " + std::to_string(result.exit_code) +
                             ":\n" + result.err);
  }
  return {wall.count(), std::chrono::duration<double>(result.processor_time).count()};
}

void MustRun(const std::vector<std::string>& argv, const std::string& stdin_text = "") {
  const ProcessResult result = RunProcess(argv, stdin_text);
  if (result.exit_code != 0) throw std::runtime_error(argv[0] + " failed:\n" + result.err);
}

// The processor time (user and system) process `pid` has used so far, in seconds.
double ProcessorSeconds(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the command name, which is in parentheses and may hold spaces: the state
  // is field 3, utime 14 and stime 15.
  const char* fields = stat.c_str() + stat.rfind(')') + 2;
  long ticks = 0;
  for (int field = 3; field <= 15; ++field) {
    char* end = nullptr;
    const long value = std::strtol(fields, &end, 10);
    if (field >= 14) ticks += value;
    fields = std::strchr(fields, ' ');
    if (!fields) throw std::runtime_error("cannot read /proc/" + std::to_string(pid) + "/stat");
    ++fields;
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A connection to a server on 127.0.0.1 for a client that does nothing but talk.
class BareConnection {
 public:
  BareConnection(int port, const char* server) : server_(server) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0 ||
        ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error(std::string("cannot connect to ") + server_);
    }
  }
  ~BareConnection() { ::close(socket_); }
  BareConnection(const BareConnection&) = delete;
  BareConnection& operator=(const BareConnection&) = delete;

  void Write(std::string_view data) {
    if (::send(socket_, data.data(), data.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(data.size())) {
      throw std::runtime_error(std::string("cannot write to ") + server_);
    }
  }
  // Reads until `ended` says what came (given `count`) is whole; returns what came.
  std::string ReadUntil(bool (*ended)(std::string_view received, int count), int count) {
    std::string received;
    char buffer[16384];
    while (!ended(received, count)) {
      const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
      if (got <= 0) throw std::runtime_error(std::string(server_) + " closed the connection");
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
  }

 private:
  const char* server_;
  int socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
};

// A POP3 client that does nothing but talk, one command at a time.
class BarePop3 {
 public:
  explicit BarePop3(int port) : connection_(port, "Dovecot") { Answer(false); }

  // Sends `command` and reads its whole answer (to the "." line when `multi_line`).
  void Say(const std::string& command, bool multi_line = false) {
    connection_.Write(command + "\r\n");
    Answer(multi_line);
  }

 private:
  void Answer(bool multi_line) {
    const std::string answer = connection_.ReadUntil(
        [](std::string_view received, int multi) {
          const std::string_view end = multi ? "\r\n.\r\n" : "\r\n";
          return received.ends_with(end);
        },
        multi_line ? 1 : 0);
    if (!answer.starts_with("+OK")) throw std::runtime_error("Dovecot answered " + answer);
  }

  BareConnection connection_;
};

// An SMTP client that does nothing but send ready mails, with as few waits as the sink allows:
// one command at a time, the envelope in one write with PIPELINING, the whole mail in one write
// with CHUNKING too.
class BareSmtp {
 public:
  BareSmtp(int port, SinkServer server) : connection_(port, "the sink"), server_(server) {
    Replies(1);
    Say("EHLO bench\r\n", 1);
  }
  ~BareSmtp() {
    try {
      Say("QUIT\r\n", 1);
    } catch (const std::exception&) {
      // The sink may close first.
    }
  }

  void Send(const std::string& message) {
    const std::string envelope = "MAIL FROM:<bench@example.jp>\r\nRCPT TO:<phone@example.jp>\r\n";
    if (server_ == SinkServer::kOwnPipeliningChunking) {
      Say(envelope + "BDAT " + std::to_string(message.size()) + " LAST\r\n" + message, 3);
    } else if (server_ == SinkServer::kOwnPipelining) {
      Say(envelope + "DATA\r\n", 3);
      Say(message + ".\r\n", 1);
    } else {
      Say("MAIL FROM:<bench@example.jp>\r\n", 1);
      Say("RCPT TO:<phone@example.jp>\r\n", 1);
      Say("DATA\r\n", 1);
      Say(message + ".\r\n", 1);
    }
  }

 private:
  void Say(const std::string& data, int replies) {
    connection_.Write(data);
    Replies(replies);
  }
  // Reads `count` whole replies (their last lines are "NNN text").
  void Replies(int count) {
    connection_.ReadUntil(
        [](std::string_view received, int wanted) {
          int last_lines = 0;
          for (std::size_t start = 0; start < received.size();) {
            const std::size_t end = received.find("\r\n", start);
            if (end == std::string_view::npos) break;
            if (end - start >= 4 && received[start + 3] == ' ') ++last_lines;
            start = end + 2;
          }
          return last_lines >= wanted;
        },
        count);
  }

  BareConnection connection_;
  SinkServer server_;
};

// The benchmark's own mails: small Japanese texts, each from another sender.
std::vector<std::string> OwnMails() {
  std::vector<std::string> mails;
  for (int i = 0; i < kMails; ++i) {
    mails.push_back("From: sender" + std::to_string(i) +
                    "@example.jp\r\n"
                    "To: tovi@example.jp\r\nSubject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\n"
                    "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n"
                    "\r\n\x1b$B$3$s$K$A$O!#%F%9%H$G$9!#\x1b(B " +
                    std::to_string(i) + "\r\n");
  }
  return mails;
}

// The files' messages, taken in turn until there are kMails.
std::vector<std::string> MailsFromFiles(const std::vector<fs::path>& files) {
  std::vector<std::string> mails;
  for (int i = 0; i < kMails; ++i) mails.push_back(ReadFile(files[i % files.size()]));
  return mails;
}

// A mailbox of its own on the shared Dovecot, a sink, and both relays set up for the two.
class Bench {
 public:
  Bench(const fs::path& dir, Dovecot& dovecot, SinkServer server, fs::path tovi,
        const std::vector<std::string>& mails)
      : mails_(mails),
        mailbox_(dovecot.NewMailbox()),
        pop3_port_(dovecot.pop3_port()),
        tovi_(std::move(tovi)),
        home_(dir / "home"),
        fetchmail_home_(dir / "fetchmail") {
    SinkOptions options;
    options.server = server;
    options.quickack = true;
    server_ = server;
    sink_ = std::make_unique<SmtpSink>(dir / "smtp", options);
    SetUpTovi(dovecot.pop3_port());
    SetUpFetchmail(dovecot.pop3_port());
  }

  Command Tovi(std::vector<std::string> args) const {
    args.insert(args.begin(), {tovi_.string(), "--home", home_.string()});
    return {std::move(args)};
  }
  // fetchmail exits with 1 when there was no mail.
  Command Fetchmail() const {
    const fs::path& home = fetchmail_home_;
    return {{"fetchmail", "-f", (home / ".fetchmailrc").string(), "--nodetach", "--pidfile",
             (home / "fetchmail.pid").string(), "--idfile", (home / "fetchids").string()},
            {{"HOME", home.string()}},
            {0, 1}};
  }

  // Fills the mailbox, relays it with `command`, and checks that every mail reached the sink
  // (in one piece or more) and left the mailbox.
  Timing Relay(const Command& command) {
    Fill();
    const std::size_t before = sink_->Count();
    const double sink_before = ProcessorSeconds(sink_->pid());
    Timing timing = RunTimed(command);
    timing.sink_processor = ProcessorSeconds(sink_->pid()) - sink_before;
    timing.pieces = sink_->Count() - before;
    if (timing.pieces < kMails || !mailbox_->Messages().empty()) {
      throw std::runtime_error(command.argv[0] + " did not relay every mail");
    }
    return timing;
  }

  // Fills the mailbox and times what Dovecot takes before a client can ask for the first mail:
  // the connection, greeting, login, UIDL and LIST; then empties the mailbox again, untimed.
  double ServerListing() {
    Fill();
    const Clock::time_point start = Clock::now();
    BarePop3 pop3(pop3_port_);
    pop3.Say("USER " + mailbox_->user());
    pop3.Say(std::string("PASS ") + Dovecot::kPassword);
    pop3.Say("UIDL", true);
    pop3.Say("LIST", true);
    const std::chrono::duration<double> listing = Clock::now() - start;
    for (int number = 1; number <= kMails; ++number) pop3.Say("DELE " + std::to_string(number));
    pop3.Say("QUIT");
    return listing.count();
  }

  // Times a client that only sends the mails to the sink, ready made and about the size of
  // Tovi's pieces, with as few waits as the sink allows, over one connection.
  double BareSend() {
    const std::string message =
        "From: sender@example.jp\r\nTo: phone@mobile.example.jp\r\n"
        "Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\nDate: Mon, 21 Dec 2026 02:03:06 +0900\r\n"
        "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n"
        "Content-Transfer-Encoding: 7bit\r\nX-Mailer: bench\r\n\r\n"
        "\x1b$B$3$s$K$A$O!#%F%9%H$G$9!#\x1b(B\r\n"
        "\x1b$B$3$s$K$A$O!#%F%9%H$G$9!#\x1b(B\r\n";
    const Clock::time_point start = Clock::now();
    {
      BareSmtp smtp(sink_->port(), server_);
      for (int i = 0; i < kMails; ++i) smtp.Send(message);
    }
    const std::chrono::duration<double> sending = Clock::now() - start;
    return sending.count();
  }

  // The resident memory of `tovi run`: idle after its first tick, and the peak of a relay.
  void ReportResidentMemory() {
    ChildProcess relay(Tovi({"run"}).argv, "/dev/null", Piped::kStderr);
    for (std::optional<std::string> line; (line = relay.ReadLine(kChildStartLimit));) {
      if (line->find(kTickEnded) != std::string::npos) break;
    }
    const long idle = ResidentKilobytes(relay.pid());
    // The receive interval is a minute: the relaying is measured in a process of its own.
    relay.Stop();
    Fill();
    const ProcessResult timed = RunProcess(Tovi({"run", "--once", "--yes"}).argv);
    if (timed.exit_code != 0) throw std::runtime_error("the relay for its memory failed");
    std::printf("tovi run: %ld kB resident when idle, %ld kB at most while relaying %d mails\n",
                idle, timed.peak_resident_kb, kMails);
  }

 private:
  void SetUpTovi(int pop3_port) {
    fs::create_directories(home_);
    fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "examples" / "tovi.ini",
                  home_ / "tovi.ini");
    const std::pair<const char*, std::string> settings[] = {
        {"POPサーバー", "127.0.0.1"},
        {"POP-PORT", std::to_string(pop3_port)},
        {"POPアカウント", mailbox_->user()},
        {"SMTPサーバー", "127.0.0.1"},
        {"SMTP-PORT", std::to_string(sink_->port())},
        {"連続送信時のディレイ", "0"},
        {"メールの削除", "true"},
        {"詳細情報を記録したメールを追加して送信する", "false"},
        {"送信したメールの内容も表示する", "false"},
    };
    for (const auto& [key, value] : settings) MustRun(Tovi({"config", "set", key, value}).argv);
    MustRun(Tovi({"config", "set", "POPパスワード"}).argv, Dovecot::kPassword);
  }

  void SetUpFetchmail(int pop3_port) {
    fs::create_directories(fetchmail_home_);
    const fs::path rc = fetchmail_home_ / ".fetchmailrc";
    WriteFile(rc, "set no syslog\npoll 127.0.0.1 port " + std::to_string(pop3_port) +
                      " protocol pop3 auth password user \"" + mailbox_->user() +
                      "\" there with password \"" + Dovecot::kPassword +
                      "\" is \"phone@mobile.example.ne.jp\" here options fetchall "
                      "nokeep sslproto '' smtphost 127.0.0.1/" +
                      std::to_string(sink_->port()) + "\n");
    fs::permissions(rc, fs::perms::owner_read | fs::perms::owner_write);
  }

  void Fill() {
    for (const std::string& mail : mails_) mailbox_->Add(mail);
  }

  static long ResidentKilobytes(pid_t pid) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const std::size_t pos = status.find("VmRSS:");
    return pos == std::string::npos ? -1 : std::atol(status.c_str() + pos + std::strlen("VmRSS:"));
  }

  const std::vector<std::string>& mails_;
  std::unique_ptr<Mailbox> mailbox_;
  int pop3_port_;
  std::unique_ptr<SmtpSink> sink_;
  SinkServer server_ = SinkServer::kAiosmtpd;
  fs::path tovi_;
  fs::path home_;
  fs::path fetchmail_home_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The ratios of Tovi's median times to fetchmail's, and of the servers' floor to fetchmail's.
struct Ratio {
  double wall = 0;
  double processor = 0;
  double floor = 0;
};

Ratio Compare(Bench& bench, const char* sink_name) {
  std::vector<double> tovi_wall, tovi_processor, fetchmail_wall, fetchmail_processor;
  std::vector<double> tovi_sink, fetchmail_sink, listing, bare_send;
  std::size_t tovi_pieces = kMails;
  const Command tovi = bench.Tovi({"run", "--once", "--yes"});
  const Command fetchmail = bench.Fetchmail();
  for (int round = 0; round < kRounds; ++round) {
    // Turn about, so that a machine whose speed drifts weighs on both alike.
    for (int turn = 0; turn < 2; ++turn) {
      const bool tovi_now = (turn == 0) == (round % 2 == 0);
      const Timing timing = bench.Relay(tovi_now ? tovi : fetchmail);
      (tovi_now ? tovi_wall : fetchmail_wall).push_back(timing.wall);
      (tovi_now ? tovi_processor : fetchmail_processor).push_back(timing.processor);
      (tovi_now ? tovi_sink : fetchmail_sink).push_back(timing.sink_processor);
      if (tovi_now) tovi_pieces = timing.pieces;
    }
    listing.push_back(bench.ServerListing());
    bare_send.push_back(bench.BareSend());
  }
  // The sink's own processing and its waits for the client, which a relay cannot go below.
  const double sink =
      std::max(std::min(Median(tovi_sink), Median(fetchmail_sink)), Median(bare_send));
  const double floor = Median(listing) + sink;
  const Ratio ratio{Median(tovi_wall) / Median(fetchmail_wall),
                    Median(tovi_processor) / Median(fetchmail_processor),
                    floor / Median(fetchmail_wall)};
  std::printf(
      "%d mails to %s, median of %d pairs: tovi %.0f ms (processor %.0f ms), "
      "fetchmail %.0f ms (processor %.0f ms)\n"
      "  the servers alone: Dovecot's greeting, login and listing %.0f ms; the sink's processor "
      "%.0f ms per run with tovi, %.0f ms with fetchmail; a client that only sends the mails, "
      "as few waits as the sink allows, %.0f ms; no relay under about %.0f ms\n",
      kMails, sink_name, kRounds, Median(tovi_wall) * 1e3, Median(tovi_processor) * 1e3,
      Median(fetchmail_wall) * 1e3, Median(fetchmail_processor) * 1e3, Median(listing) * 1e3,
      Median(tovi_sink) * 1e3, Median(fetchmail_sink) * 1e3, Median(bare_send) * 1e3, floor * 1e3);
  if (tovi_pieces != kMails)
    std::printf("  tovi sent the %d mails as %zu pieces\n", kMails, tovi_pieces);
  std::fflush(stdout);
  return ratio;
}

int RunBenchmarks(const fs::path& tovi, const std::vector<std::string>& mails) {
  TempDir dir;
  Dovecot dovecot(dir / "pop");
  Bench own(dir / "own", dovecot, SinkServer::kOwnPipelining, tovi, mails);
  const Ratio pipelining = Compare(own, "our own sink, PIPELINING offered");
  Bench chunking(dir / "chunking", dovecot, SinkServer::kOwnPipeliningChunking, tovi, mails);
  const Ratio chunked = Compare(chunking, "our own sink, PIPELINING and CHUNKING offered");
  Bench aiosmtpd(dir / "aiosmtpd", dovecot, SinkServer::kAiosmtpd, tovi, mails);
  const Ratio plain = Compare(aiosmtpd, "aiosmtpd, no PIPELINING");
  aiosmtpd.ReportResidentMemory();
  std::printf(
      "tovi / fetchmail: with PIPELINING wall %.2f (servers' floor %.2f), processor %.2f; "
      "without wall %.2f (floor %.2f), processor %.2f; with CHUNKING too wall %.2f (floor %.2f), "
      "processor %.2f\n",
      pipelining.wall, pipelining.floor, pipelining.processor, plain.wall, plain.floor,
      plain.processor, chunked.wall, chunked.floor, chunked.processor);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<fs::path> files(argv + std::min(argc, 2), argv + argc);
  for (const fs::path& file : files) {
    if (!fs::is_regular_file(file)) {
      std::fprintf(stderr, "usage: mail_relay_bench [TOVI [MAIL...]]\nno such file: %s\n",
                   file.c_str());
      return 2;
    }
  }
  // Caught here, so that the servers stop and the folder goes on the way out.
  try {
    return RunBenchmarks(fs::absolute(argc >= 2 ? argv[1] : TOVI_EXECUTABLE),
                         files.empty() ? OwnMails() : MailsFromFiles(files));
  } catch (const std::exception& error) {
    std::printf("the relay benchmark failed: %s\n", error.what());
    return 1;
  }
}
