/*
 * Drives a mailbox session with its own IMAP commands on a connection libcurl has opened and
 * signed in. OpenImapMailbox connects, builds the session and has it select and list the folder;
 * that fills a table from message number to UID and size, by which later fetches, flag changes and
 * the final expunge address their messages. Commands go through Run, which keeps the error text
 * and drops dialogue and handle when the connection fails, so a null dialogue_ means the session
 * is over. The public overrides lock mutex_, which is not recursive, and the private helpers must
 * not lock it again. Select runs unlocked, before the session is handed out.
 */
#include "platform/imap_session.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "mailformat/message_decode.h"
#include "platform/imap_dialogue.h"

namespace tovi {
namespace {

struct ImapMessage {
  // IMAP UIDs start at 1, so 0 marks a message whose UID the listing did not give; MessageAt
  // refuses it.
  long long uid = 0;
  // Stays -1 when the server gave no size; FetchBody then asks for the whole body.
  long size = -1;
};

// A body may come a little larger than listed (a size may be rough): it is read on this far.
std::size_t ReadOnLimit(std::size_t limit) { return limit + limit / 4; }

class CurlImapSession : public MailboxSession {
 public:
  CurlImapSession(std::unique_ptr<MailHandle> handle, const MailServer& server)
      : handle_(std::move(handle)),
        dialogue_(
            std::make_unique<ImapDialogue>(handle_->get(), server.time_limit, server.call_limit)),
        mark_seen_(server.imap.mark_seen),
        max_message_bytes_(server.max_message_bytes) {}
  ~CurlImapSession() override { Close(); }

  // Selects the folder and lists its messages into `result`; false with the error set there.
  bool Select(const std::string& folder, MailboxLogin& result);

  long MessageSize(int number) override {
    std::lock_guard lock(mutex_);
    const ImapMessage* message = MessageAt(number);
    return message ? message->size : -1;
  }

  bool Fetch(int number, FetchedMail& mail) override {
    std::lock_guard lock(mutex_);
    try {
      return FetchBody(number, mail);
    } catch (const std::bad_alloc&) {
      Drop();  // the rest of the literal is still on its way: the connection is out of step
      error_ = "not enough memory for message " + std::to_string(number);
      return false;
    }
  }

  bool Delete(int number) override {
    std::lock_guard lock(mutex_);
    const ImapMessage* message = MessageAt(number);
    // The UID is recorded only after the server accepted the flag, so Close never names a message
    // this session failed to mark.
    if (!message || !Store(*message, "\\Deleted")) return false;
    deleted_.push_back(message->uid);
    return true;
  }

  bool MarkSeen(int number) override {
    std::lock_guard lock(mutex_);
    // With marking switched off this succeeds without checking the number or the connection.
    if (!mark_seen_) return true;
    const ImapMessage* message = MessageAt(number);
    return message && Store(*message, "\\Seen");
  }

  void Close() override {
    std::lock_guard lock(mutex_);
    // Already closed or dropped: this makes a second Close, such as the destructor's, harmless.
    if (!dialogue_) return;
    // Only what this session marked (a message another program marked stays its business);
    // a server without UIDPLUS can only expunge every marked message.
    if (!deleted_.empty()) Run(has_uidplus_ ? "UID EXPUNGE " + ImapUidSet(deleted_) : "EXPUNGE");
    // Tested again because a connection that failed during the expunge has reset dialogue_ in Run.
    if (dialogue_) Run("LOGOUT");
    dialogue_.reset();
    if (handle_) handle_->Cleanup();
    handle_.reset();
  }

  std::string LastError() const override {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  // Turns a 1-based number into its table entry, or sets error_ and returns null. The pointer
  // stays valid because messages_ is filled only during Select.
  const ImapMessage* MessageAt(int number) {
    if (number < 1 || number > static_cast<int>(messages_.size()) ||
        messages_[number - 1].uid == 0) {
      error_ = "no message " + std::to_string(number);
      return nullptr;
    }
    return &messages_[number - 1];
  }

  bool FetchBody(int number, FetchedMail& mail);
  bool ListMessages(long long count);

  bool Store(const ImapMessage& message, const char* flag) {
    return Run("UID STORE " + std::to_string(message.uid) + " +FLAGS.SILENT (" + flag + ")");
  }

  // One command; a connection that failed in it ends the session (nothing is expunged then).
  bool Run(const std::string& command, const ImapDialogue::Untagged& on_untagged = nullptr,
           std::size_t max_literal = ImapDialogue::kMaxLiteral) {
    if (!dialogue_) {
      error_ = "the IMAP session is closed";
      return false;
    }
    const ImapDialogue::Status status = dialogue_->Command(command, on_untagged, max_literal);
    if (status == ImapDialogue::Status::kOk) return true;
    // Copied before Drop, which destroys the dialogue holding the answer. A command the server
    // merely refuses leaves the session usable.
    error_ = dialogue_->last_answer();
    if (status == ImapDialogue::Status::kFailed) Drop();
    return false;
  }

  // Ends the session without EXPUNGE or LOGOUT. The message table stays, but Run refuses further
  // commands.
  void Drop() {
    dialogue_.reset();
    if (handle_) handle_->Abandon();
    handle_.reset();
  }

  mutable std::mutex mutex_;
  // Declared before dialogue_, which is built on its curl handle and so must be created after it
  // and destroyed before it.
  std::unique_ptr<MailHandle> handle_;
  std::unique_ptr<ImapDialogue> dialogue_;
  bool mark_seen_ = false;
  std::size_t max_message_bytes_ = 0;
  bool has_uidplus_ = false;
  std::vector<ImapMessage> messages_;  // message n at n - 1, as at the login
  std::vector<long long> deleted_;     // UIDs this session marked \Deleted
  std::string error_;
};

bool CurlImapSession::Select(const std::string& folder, MailboxLogin& result) {
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    result.failure = MailFailure::kTemporary;
    return false;
  };
  // The result is ignored: without an answer has_uidplus_ stays false and Close uses the plain
  // EXPUNGE.
  Run("CAPABILITY", [this](ImapResponse& response) {
    // The added space lets UIDPLUS match as the last word too, while the spaces around it keep
    // longer names from matching.
    if (response.text.starts_with("* CAPABILITY ") &&
        (response.text + " ").find(" UIDPLUS ") != std::string::npos) {
      has_uidplus_ = true;
    }
  });
  const std::optional<std::string> mailbox = ImapMailboxArgument(folder);
  if (!mailbox) return fail("IMAP-Folder holds a control character");
  // -1 tells a missing EXISTS from an empty folder, which reports 0.
  long long exists = -1;
  long long validity = 0;
  const bool selected = Run("SELECT " + *mailbox, [&](ImapResponse& response) {
    if (auto count = ImapUntaggedNumber(response.text, "EXISTS")) exists = *count;
    if (auto value = ImapNumberAfter(response.text, "[UIDVALIDITY")) validity = *value;
  });
  if (!selected) return fail("the IMAP folder " + folder + " cannot be selected: " + error_);
  if (exists < 0 || exists > std::numeric_limits<int>::max()) {
    return fail("the IMAP server did not say how many messages " + folder + " holds");
  }
  if (!ListMessages(exists))
    return fail("the IMAP folder " + folder + " cannot be listed: " + error_);
  result.count = static_cast<int>(exists);
  // Without UIDVALIDITY a UID names no message for sure: the record is not used then.
  const bool identified =
      validity > 0 && std::all_of(messages_.begin(), messages_.end(),
                                  [](const ImapMessage& message) { return message.uid > 0; });
  if (identified) {
    std::vector<std::string> ids;
    for (const ImapMessage& message : messages_) {
      // Validity 7 and UID 42 give "7/42", so a UID reused under a new validity makes a different
      // id.
      ids.push_back(std::to_string(validity) + "/" + std::to_string(message.uid));
    }
    result.uidls = std::move(ids);
  }
  return true;
}

bool CurlImapSession::ListMessages(long long count) {
  messages_.assign(static_cast<std::size_t>(count), ImapMessage{});
  // An empty folder has no valid range to ask for, since sequence numbers start at 1.
  if (count == 0) return true;
  // Mail that arrives meanwhile has numbers past `count`: it waits for the next login.
  return Run("FETCH 1:" + std::to_string(count) + " (UID RFC822.SIZE)",
             [this, count](ImapResponse& response) {
               const auto number = ImapUntaggedNumber(response.text, "FETCH");
               // Guards the index below against numbers outside the table.
               if (!number || *number < 1 || *number > count) return;
               ImapMessage& message = messages_[*number - 1];
               // Each value is stored only if present, so a FETCH response carrying just flags
               // does not wipe what is known.
               if (auto uid = ImapNumberAfter(response.text, "UID")) message.uid = *uid;
               if (auto size = ImapNumberAfter(response.text, "RFC822.SIZE")) {
                 message.size = static_cast<long>(*size);
               }
             });
}

bool CurlImapSession::FetchBody(int number, FetchedMail& mail) {
  const ImapMessage* message = MessageAt(number);
  if (!message) return false;
  const std::size_t limit = max_message_bytes_;
  // A limit of 0 means none. With limit 1000, a message listed at 5000 is asked for as <0.1000>
  // and reports 5000 as its cut size. One listed at 900 is asked for whole with a literal limit of
  // 1250; if 1100 bytes come, it is cut to 1000 and reports 1100.
  const bool start_only = limit > 0 && message->size > static_cast<long>(limit);
  const std::string item =
      start_only ? "BODY.PEEK[]<0." + std::to_string(limit) + ">" : "BODY.PEEK[]";
  std::string raw;
  bool found = false;
  const long long uid = message->uid;
  const bool fetched = Run(
      "UID FETCH " + std::to_string(uid) + " (" + item + ")",
      [&](ImapResponse& response) {
        // A server may send FETCH data for other messages in between; only the response with this
        // UID counts.
        if (!ImapUntaggedNumber(response.text, "FETCH") ||
            ImapNumberAfter(response.text, "UID") != uid) {
          return;
        }
        if (std::string* body = ImapLiteralOf(response, "BODY[]")) {
          raw = std::move(*body);
          found = true;
        }
      },
      limit == 0 ? std::numeric_limits<std::size_t>::max() : ReadOnLimit(limit));
  const std::string name = "message " + std::to_string(number);
  if (!fetched) {
    error_ =
        name + " could not be read (larger than MaxMailBytes, or the connection failed): " + error_;
    return false;
  }
  // UID FETCH of a vanished UID still completes with OK, just without data.
  if (!found) {
    error_ = name + " is no longer in the folder";
    return false;
  }
  long cut_from = start_only ? message->size : 0;
  if (limit > 0 && raw.size() > limit) {
    cut_from = static_cast<long>(raw.size());
    raw.resize(limit);
  }
  mail = DecodeReceivedMail(raw);
  // Set after the decode, whose assignment replaces the whole of `mail`; 0 means nothing was cut.
  mail.cut_from_size = cut_from;
  return true;
}

}  // namespace

// Sorting and removing duplicates first lets one pass find the runs: {9, 4, 3, 4} becomes 3, 4, 9
// and then "3:4,9". An empty list gives an empty string, which is no valid set, so Close checks
// first.
std::string ImapUidSet(std::vector<long long> uids) {
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  std::string set;
  for (std::size_t i = 0; i < uids.size();) {
    std::size_t end = i;
    while (end + 1 < uids.size() && uids[end + 1] == uids[end] + 1) ++end;
    if (!set.empty()) set += ',';
    set += std::to_string(uids[i]);
    if (end > i) set += ":" + std::to_string(uids[end]);
    i = end + 1;
  }
  return set;
}

bool ConnectImap(MailHandle& handle, const MailServer& server, MailboxLogin& result) {
  return ConnectOnly(handle, ServerUrl(server, "imap", "imaps") + "/", result);
}

MailboxLogin OpenImapMailbox(std::unique_ptr<MailHandle> handle, const MailServer& server) {
  MailboxLogin result;
  if (!ConnectImap(*handle, server, result)) return result;
  auto session = std::make_unique<CurlImapSession>(std::move(handle), server);
  if (!session->Select(server.imap.folder, result)) {
    // Select sets only error and failure. The session destroyed on this return logs out if its
    // connection still stands.
    result.status = MailboxLogin::Status::kConnectFailed;
    return result;
  }
  result.status = MailboxLogin::Status::kLoggedIn;
  result.session = std::move(session);
  return result;
}

}  // namespace tovi
