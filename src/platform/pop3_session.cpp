#include "platform/pop3_session.h"

#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mailformat/message_decode.h"
#include "platform/curl_link.h"
#include "platform/pop3_dialogue.h"
#include "platform/pop3_login.h"
#include "platform/pop3_multiline.h"
#include "text/lenient_number.h"
#include "text/sjis.h"

namespace tovi {
namespace {

using Status = Pop3Dialogue::Status;

// The lines of the body a message too large to retrieve whole is read with: its header and
// the first part, which is all that reaches a phone.
constexpr int kTopLines = 4000;
// A mailbox listing ("n size" per message) longer than this is no mailbox's.
constexpr std::size_t kMaxListingBytes = 16 << 20;

constexpr const char* kLost = "the POP3 connection was lost; nothing more is done in this session";

// The LIST answer "n size" per line.
std::map<int, long> ParseListing(const std::string& listing) {
  std::map<int, long> sizes;
  for (const std::string& line : SplitLines(listing)) {
    std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    auto number = ParseInt(line.substr(0, blank));
    auto size = ParseInt(line.substr(blank + 1));
    if (number && size) sizes[*number] = *size;
  }
  return sizes;
}

// The UIDL answer "n id" per line, as ids by message number for messages 1 to `count`; nullopt
// when a message lacks its id, so that no message is ever taken for another.
std::optional<std::vector<std::string>> ParseUidls(const std::string& listing, int count) {
  std::vector<std::string> ids(static_cast<std::size_t>(count));
  for (const std::string& line : SplitLines(listing)) {
    std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    auto number = ParseInt(line.substr(0, blank));
    if (!number || *number < 1 || *number > count) continue;
    ids[*number - 1] = std::string(TrimBlanks(std::string_view(line).substr(blank + 1)));
  }
  for (const std::string& id : ids) {
    if (id.empty()) return std::nullopt;
  }
  return ids;
}

std::string MessageName(int number) { return "message " + std::to_string(number); }

class Pop3MailboxSession : public MailboxSession {
 public:
  // `handle`: libcurl's, which logged in; nullptr over a connection of the program's own.
  Pop3MailboxSession(std::unique_ptr<MailHandle> handle, MailStream stream, bool pipelining,
                     const MailServer& server)
      : handle_(std::move(handle)),
        dialogue_(std::make_unique<Pop3Dialogue>(std::move(stream), server.time_limit,
                                                 server.call_limit)),
        pipelining_(pipelining),
        max_message_bytes_(server.max_message_bytes) {}
  ~Pop3MailboxSession() override { Close(); }

  // Lists the mailbox into `result`; false with the error set there.
  bool List(MailboxLogin& result);

  long MessageSize(int number) override {
    std::lock_guard lock(mutex_);
    auto it = sizes_.find(number);
    if (it != sizes_.end()) return it->second;
    error_ = "no " + MessageName(number);
    return -1;
  }

  bool Fetch(int number, FetchedMail& mail) override {
    std::lock_guard lock(mutex_);
    try {
      return FetchWithinLimit(number, mail);
    } catch (const std::bad_alloc&) {
      // The rest of the message is still on its way: the connection is out of step.
      Drop("not enough memory for " + MessageName(number));
      return false;
    }
  }

  bool Delete(int number) override {
    std::lock_guard lock(mutex_);
    if (!InStep()) return false;
    // Nothing is removed before the QUIT, so the deletion may as well wait for the next command.
    if (pipelining_) {
      waiting_.push_back(number);
      return true;
    }
    return Command("DELE " + std::to_string(number)) == Status::kOk;
  }

  void Close() override {
    std::lock_guard lock(mutex_);
    // The QUIT removes the marked messages; what it is answered changes nothing here.
    if (dialogue_) Command("QUIT");
    dialogue_.reset();
    if (handle_) handle_->Cleanup();
    handle_.reset();
    closed_ = true;
  }

  std::string LastError() const override {
    std::lock_guard lock(mutex_);
    return error_;
  }

  std::vector<RefusedDeletion> TakeRefusedDeletions() override {
    std::lock_guard lock(refused_mutex_);
    return std::exchange(refused_, {});
  }

 private:
  // How a command with a multi-line answer went.
  enum class Retrieval { kWhole, kRefused, kFailed, kEndedMidway };

  bool FetchWithinLimit(int number, FetchedMail& mail);
  bool FetchStart(int number, long listed_size, FetchedMail& mail);
  Retrieval Retrieve(const std::string& command, Pop3MultiLine& body);
  Status Command(const std::string& command);
  Status ReadListing(Pop3MultiLine& lines);

  // True while the connection is usable; otherwise false with the error set.
  bool InStep() {
    if (dialogue_) return true;
    error_ = closed_ ? "the POP3 session is closed" : kLost;
    return false;
  }
  // The connection failed: the deletions it left unanswered count as refused for the same
  // reason, and it is given up (nothing it marked is removed).
  Status Lost(const std::vector<int>& unanswered) {
    const std::string why = dialogue_->last_answer();
    for (int number : unanswered) Refused(number, why);
    Drop(why);
    return Status::kFailed;
  }
  void Refused(int number, const std::string& why) {
    std::lock_guard lock(refused_mutex_);
    refused_.push_back({number, why});
  }
  // Ends a connection out of step at once, without the QUIT.
  void Drop(std::string why) {
    error_ = std::move(why);
    if (dialogue_ && !handle_) dialogue_->Abandon();
    dialogue_.reset();
    if (handle_) handle_->Abandon();
    handle_.reset();
  }

  mutable std::mutex mutex_;  // one call at a time
  std::unique_ptr<MailHandle> handle_;
  std::unique_ptr<Pop3Dialogue> dialogue_;  // null once the connection is closed or lost
  bool pipelining_;
  std::size_t max_message_bytes_;
  std::map<int, long> sizes_;
  std::vector<int> waiting_;  // deletions to go out with the next command
  bool closed_ = false;
  std::string error_;
  // Apart from `mutex_`, which a call holds while it waits for the server.
  mutable std::mutex refused_mutex_;
  std::vector<RefusedDeletion> refused_;
};

// Sends `command` in one write behind the deletions waiting for it, reads their answers, and
// then the status of its own.
Status Pop3MailboxSession::Command(const std::string& command) {
  if (!InStep()) return Status::kFailed;
  std::string batch;
  for (int number : waiting_) batch += "DELE " + std::to_string(number) + "\r\n";
  batch += command + "\r\n";
  const std::vector<int> deletions = std::exchange(waiting_, {});
  if (!dialogue_->Send(batch)) return Lost(deletions);
  for (std::size_t i = 0; i < deletions.size(); ++i) {
    const Status status = dialogue_->ReadStatus();
    if (status == Status::kFailed)
      return Lost(std::vector<int>(deletions.begin() + i, deletions.end()));
    if (status == Status::kRefused) Refused(deletions[i], dialogue_->last_answer());
  }
  const Status status = dialogue_->ReadStatus();
  if (status == Status::kFailed) return Lost({});
  if (status == Status::kRefused) error_ = dialogue_->last_answer();
  return status;
}

Pop3MailboxSession::Retrieval Pop3MailboxSession::Retrieve(const std::string& command,
                                                           Pop3MultiLine& body) {
  const Status status = Command(command);
  if (status != Status::kOk)
    return status == Status::kRefused ? Retrieval::kRefused : Retrieval::kFailed;
  if (dialogue_->ReadBody(body) == Status::kOk) return Retrieval::kWhole;
  const bool ended = dialogue_->connection_ended();
  Lost({});
  return ended ? Retrieval::kEndedMidway : Retrieval::kFailed;
}

bool Pop3MailboxSession::FetchWithinLimit(int number, FetchedMail& mail) {
  auto listed = sizes_.find(number);
  const long limit = static_cast<long>(max_message_bytes_);
  if (limit > 0 && listed != sizes_.end() && listed->second > limit) {
    return FetchStart(number, listed->second, mail);
  }
  std::string raw;
  // A listed size may be rough: a little more than the limit is read on, and cut.
  Pop3MultiLine body(raw, max_message_bytes_, max_message_bytes_ + max_message_bytes_ / 4);
  const Retrieval retrieval = Retrieve("RETR " + std::to_string(number), body);
  if (retrieval != Retrieval::kWhole) {
    if (body.gave_up()) {
      error_ = MessageName(number) + " is larger than MaxMailBytes (" +
               std::to_string(max_message_bytes_) + " bytes) though listed smaller";
    } else if (retrieval == Retrieval::kEndedMidway) {
      error_ = "the POP3 connection ended in the middle of " + MessageName(number);
    }
    return false;
  }
  mail = DecodeReceivedMail(raw);
  if (body.cut()) mail.cut_from_size = static_cast<long>(body.received());
  return true;
}

// The header and first lines of a message larger than the limit, cut at the limit.
bool Pop3MailboxSession::FetchStart(int number, long listed_size, FetchedMail& mail) {
  std::string raw;
  Pop3MultiLine body(raw, max_message_bytes_, 2 * max_message_bytes_);
  const std::string command = "TOP " + std::to_string(number) + " " + std::to_string(kTopLines);
  if (Retrieve(command, body) != Retrieval::kWhole) {
    error_ = MessageName(number) + " is larger than MaxMailBytes (" +
             std::to_string(max_message_bytes_) +
             " bytes), and its start (TOP) could not be read: " + error_;
    return false;
  }
  mail = DecodeReceivedMail(raw);
  mail.cut_from_size = listed_size;
  return true;
}

// A listing command's answer: its status, and after +OK its lines.
Status Pop3MailboxSession::ReadListing(Pop3MultiLine& lines) {
  const Status status = dialogue_->ReadStatus();
  return status == Status::kOk ? dialogue_->ReadBody(lines) : status;
}

bool Pop3MailboxSession::List(MailboxLogin& result) {
  std::lock_guard lock(mutex_);
  std::string id_listing;
  std::string size_listing;
  Pop3MultiLine ids(id_listing, kMaxListingBytes, kMaxListingBytes);
  Pop3MultiLine sizes(size_listing, kMaxListingBytes, kMaxListingBytes);
  // The unique ids first (a server without UIDL refuses them), in one write with the listing
  // where the server allows.
  bool sent = dialogue_->Send(pipelining_ ? "UIDL\r\nLIST\r\n" : "UIDL\r\n");
  const Status uidl = sent ? ReadListing(ids) : Status::kFailed;
  if (uidl != Status::kFailed && !pipelining_) sent = dialogue_->Send("LIST\r\n");
  const Status list = sent && uidl != Status::kFailed ? ReadListing(sizes) : Status::kFailed;
  if (list != Status::kOk) {
    result.error = dialogue_->last_answer();
    result.failure = MailFailure::kTemporary;
    if (list == Status::kFailed) Drop(result.error);
    return false;
  }
  sizes_ = ParseListing(size_listing);
  result.count = static_cast<int>(sizes_.size());
  if (uidl == Status::kOk) result.uidls = ParseUidls(id_listing, result.count);
  return true;
}

// Lists the mailbox of a logged-in `session` into `result`.
MailboxLogin ListMailbox(std::unique_ptr<Pop3MailboxSession> session, MailboxLogin result) {
  if (!session->List(result)) return result;
  result.error.clear();
  result.status = MailboxLogin::Status::kLoggedIn;
  result.session = std::move(session);
  return result;
}

}  // namespace

MailboxLogin OpenPop3Mailbox(std::unique_ptr<MailHandle> handle, const MailServer& server) {
  MailboxLogin result;
  if (!ConnectOnly(*handle, ServerUrl(server, "pop3", "pop3s") + "/", result)) return result;
  CURL* curl = handle->get();
  const bool pipelining = handle->offers_pipelining();
  return ListMailbox(std::make_unique<Pop3MailboxSession>(
                         std::move(handle), MailStream(LinkOver(curl)), pipelining, server),
                     std::move(result));
}

std::optional<MailboxLogin> OpenPlainPop3Mailbox(const MailServer& server,
                                                 const Credentials& login) {
  MailboxLogin result;
  LoginExchange exchange;
  const Pop3PlainLogin outcome = LogInPop3(exchange, server, login, result);
  if (outcome.end == PlainLoginEnd::kLeftToLibrary) return std::nullopt;
  if (outcome.end == PlainLoginEnd::kFailed) return result;
  return ListMailbox(std::make_unique<Pop3MailboxSession>(nullptr, exchange.TakeStream(),
                                                          outcome.offers_pipelining, server),
                     std::move(result));
}

}  // namespace tovi
