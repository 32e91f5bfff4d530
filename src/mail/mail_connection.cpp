#include "mail/mail_connection.h"

#include <set>
#include <utility>

namespace tovi {
namespace {
constexpr const char* kNoAnswer = "the POP3 server did not answer in time";
// Retrievals ahead handed to the session's thread in one go.
constexpr int kRetrievalsAheadTogether = 2;
}  // namespace

MailConnection::MailConnection(EventLoop& loop, std::shared_ptr<MailTransport> transport)
    : loop_(loop), transport_(std::move(transport)) {}

MailboxLogin::Status MailConnection::Open(const MailServer& server, const Credentials& login,
                                          int& count) {
  Close();
  time_limit_ = server.time_limit;
  struct Shared {
    MailboxLogin result;
  };
  auto shared = std::make_shared<Shared>();
  auto transport = transport_;
  // A new session gets a thread of its own, so that one left behind by a call that ran out of
  // time cannot hold it up.
  lane_ = std::make_unique<EventLoop::Lane>(loop_);
  const EventLoop::BackgroundCall call = lane_->Start([shared, transport, server, login] {
    shared->result = transport->OpenMailbox(server, login);
  });
  const bool finished = loop_.Await(call, time_limit_ + kBackgroundSlack);
  uidls_.reset();
  if (!finished) {
    error_ = kNoAnswer;
    open_failure_ = MailFailure::kTemporary;
    return MailboxLogin::Status::kConnectFailed;
  }
  error_ = shared->result.error;
  open_failure_ = shared->result.failure;
  count = shared->result.count;
  count_ = count;
  uidls_ = std::move(shared->result.uidls);
  // Two messages under one id would pass for one: the second would never be relayed.
  if (uidls_ && std::set<std::string>(uidls_->begin(), uidls_->end()).size() != uidls_->size()) {
    uidls_.reset();
  }
  session_ = std::move(shared->result.session);
  return shared->result.status;
}

MailConnection::Queued MailConnection::Enqueue(SessionCall call) {
  std::vector<std::pair<int, std::shared_ptr<Outcome>>> deletions;
  for (const Deletion& deletion : held_deletions_) {
    deletions.emplace_back(deletion.number, deletion.queued.outcome);
  }
  auto outcome = std::make_shared<Outcome>();
  auto done = lane_->Start(
      [session = session_, deletions = std::move(deletions), call = std::move(call), outcome] {
        for (const auto& [number, deleted] : deletions) {
          deleted->ok = session->Delete(number);
          if (!deleted->ok) deleted->error = session->LastError();
        }
        outcome->ok = call(*session, *outcome);
        if (!outcome->ok) outcome->error = session->LastError();
      });
  for (Deletion& deletion : held_deletions_) {
    deletion.queued.done = done;
    deletions_.push_back(std::move(deletion));
  }
  held_deletions_.clear();
  return Queued{std::move(done), std::move(outcome)};
}

bool MailConnection::Await(const Queued& queued) {
  if (!loop_.Await(queued.done, time_limit_ + kBackgroundSlack)) {
    error_ = kNoAnswer;
    return false;
  }
  if (!queued.outcome->ok) error_ = queued.outcome->error;
  return queued.outcome->ok;
}

void MailConnection::SettleDeletions() {
  while (!deletions_.empty() && deletions_.front().queued.done->finished()) {
    const Deletion deletion = std::move(deletions_.front());
    deletions_.pop_front();
    const Outcome& outcome = *deletion.queued.outcome;
    if (!outcome.ok && deletion_report_) deletion_report_(deletion.number, outcome.error);
  }
  // A session that sends a deletion with its next command learns of a refusal only then.
  if (!session_) return;
  for (const RefusedDeletion& refused : session_->TakeRefusedDeletions()) {
    if (deletion_report_) deletion_report_(refused.number, refused.reason);
  }
}

long MailConnection::Size(int number) {
  if (!session_) {
    error_ = "not connected";
    return -1;
  }
  Queued queued = Enqueue([number](MailboxSession& session, Outcome& outcome) {
    outcome.size = session.MessageSize(number);
    return outcome.size >= 0;
  });
  const bool ok = Await(queued);
  SettleDeletions();
  return ok ? queued.outcome->size : -1;
}

bool MailConnection::Fetch(int number, FetchedMail& mail) {
  if (!session_) {
    error_ = "not connected";
    return false;
  }
  // Retrievals ahead of other messages (the next one was passed over: relayed before) are left
  // to run and their results dropped; so are those behind them, which may hang on them.
  Queued queued;
  if (!ahead_.empty() && ahead_.front().number == number) {
    queued = std::move(ahead_.front().queued);
    ahead_.pop_front();
  } else {
    ahead_.clear();
    queued = Enqueue([number](MailboxSession& session, Outcome& outcome) {
      return session.Fetch(number, outcome.mail);
    });
  }
  // A failed retrieval ahead is reported as it stands: the same command at the same point of
  // the session would have failed the same way.
  const bool ok = Await(queued);
  SettleDeletions();
  if (!ok) return false;
  mail = std::move(queued.outcome->mail);
  if (ahead_.empty()) FetchAhead(number + 1);
  return true;
}

void MailConnection::FetchAhead(int first) {
  std::shared_ptr<const Outcome> before;
  for (int number = first; number < first + kRetrievalsAheadTogether && number <= count_;
       ++number) {
    Queued queued = Enqueue([number, before](MailboxSession& session, Outcome& outcome) {
      // The session's last error is then the one of the retrieval before.
      if (before && !before->ok) return false;
      return session.Fetch(number, outcome.mail);
    });
    before = queued.outcome;
    ahead_.push_back(Ahead{number, std::move(queued)});
  }
}

bool MailConnection::Delete(int number) {
  if (!session_) {
    error_ = "not connected";
    return false;
  }
  SettleDeletions();
  held_deletions_.push_back(Deletion{number, {nullptr, std::make_shared<Outcome>()}});
  return true;
}

void MailConnection::MarkSeen(int number) {
  if (!session_) return;
  Enqueue([number](MailboxSession& session, Outcome&) { return session.MarkSeen(number); });
}

void MailConnection::Close() {
  if (!session_) return;
  ahead_.clear();
  Queued close = Enqueue([](MailboxSession& session, Outcome&) {
    session.Close();
    return true;
  });
  for (const Deletion& deletion : deletions_) {
    if (!loop_.Await(deletion.queued.done, time_limit_ + kBackgroundSlack)) break;
  }
  SettleDeletions();
  deletions_.clear();
  Await(close);
  SettleDeletions();
  session_.reset();
  lane_.reset();
}

}  // namespace tovi
