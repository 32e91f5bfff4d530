#include "mail/mail_connection.h"

namespace tovi {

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
    error_ = "the POP3 server did not answer in time";
    return Pop3Login::Status::kConnectFailed;
  }
  error_ = shared->login.error;
  count = shared->login.count;
  session_ = std::move(shared->login.session);
  return shared->login.status;
}

bool MailConnection::Run(const std::function<bool(Pop3Session&)>& call) {
  if (!session_) {
    error_ = "not connected";
    return false;
  }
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
    error_ = "the POP3 server did not answer in time";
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
  auto fetched = std::make_shared<FetchedMail>();
  if (!Run([fetched, number](Pop3Session& session) { return session.Fetch(number, *fetched); })) {
    return false;
  }
  mail = std::move(*fetched);
  return true;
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
  session_.reset();
}

}  // namespace tovi
