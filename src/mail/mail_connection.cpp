#include "mail/mail_connection.h"

#include <utility>

namespace tovi {
namespace {
constexpr const char* kNoAnswer = "the POP3 server did not answer in time";
}  // namespace

Pop3Login::Status MailConnection::Open(const MailServer& server, const std::string& account,
                                       const std::string& password, int& count) {
  Close();
  time_limit_ = server.time_limit;
  struct Shared {
    Pop3Login login;
  };
  auto shared = std::make_shared<Shared>();
  auto transport = transport_;
  const bool finished = loop_.RunInBackground(
      [shared, transport, server, account, password] {
        shared->login = transport->OpenPop3(server, account, password);
      },
      time_limit_ + kBackgroundSlack);
  if (!finished) {
    error_ = kNoAnswer;
    return Pop3Login::Status::kConnectFailed;
  }
  error_ = shared->login.error;
  count = shared->login.count;
  count_ = count;
  session_ = std::move(shared->login.session);
  return shared->login.status;
}

bool MailConnection::Run(const std::function<bool(Pop3Session&)>& call) {
  if (!session_) {
    error_ = "not connected";
    return false;
  }
  if (!AwaitAhead()) return false;
  struct Shared {
    bool ok = false;
    std::string error;
  };
  auto shared = std::make_shared<Shared>();
  auto session = session_;
  const bool finished = loop_.RunInBackground(
      [shared, session, call] {
        shared->ok = call(*session);
        if (!shared->ok) shared->error = session->LastError();
      },
      time_limit_ + kBackgroundSlack);
  if (!finished) {
    error_ = kNoAnswer;
    return false;
  }
  if (!shared->ok) error_ = shared->error;
  return shared->ok;
}

long MailConnection::Size(int number) {
  auto size = std::make_shared<long>(-1);
  Run([size, number](Pop3Session& session) {
    *size = session.MessageSize(number);
    return *size >= 0;
  });
  return *size;
}

bool MailConnection::Fetch(int number, FetchedMail& mail) {
  if (ahead_ && ahead_->number == number) {
    if (!AwaitAhead()) return false;
    const std::shared_ptr<Retrieval> result = std::exchange(ahead_, std::nullopt)->result;
    // A failed retrieval ahead is reported as it stands: the same command at the same point of
    // the session would have failed the same way.
    if (!result->ok) {
      error_ = result->error;
      return false;
    }
    mail = std::move(result->mail);
  } else {
    auto fetched = std::make_shared<FetchedMail>();
    if (!Run([fetched, number](Pop3Session& session) { return session.Fetch(number, *fetched); })) {
      return false;
    }
    mail = std::move(*fetched);
  }
  FetchAhead(number + 1);
  return true;
}

void MailConnection::FetchAhead(int number) {
  ahead_.reset();
  if (!session_ || number > count_) return;
  auto result = std::make_shared<Retrieval>();
  auto call = loop_.StartInBackground([result, session = session_, number] {
    result->ok = session->Fetch(number, result->mail);
    if (!result->ok) result->error = session->LastError();
  });
  ahead_ = Ahead{number, std::move(call), std::move(result)};
}

bool MailConnection::AwaitAhead() {
  if (!ahead_ || loop_.Await(ahead_->call, time_limit_ + kBackgroundSlack)) return true;
  ahead_.reset();  // abandoned, as any call that outlives its limit
  error_ = kNoAnswer;
  return false;
}

bool MailConnection::Delete(int number) {
  return Run([number](Pop3Session& session) { return session.Delete(number); });
}

void MailConnection::Close() {
  if (!session_) return;
  Run([](Pop3Session& session) {
    session.Close();
    return true;
  });
  ahead_.reset();
  session_.reset();
}

}  // namespace tovi
