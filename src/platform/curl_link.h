#pragma once
// A mail stream's connection that libcurl opened, secured and logged in (CURLOPT_CONNECT_ONLY).
// The handle stays its owner's.

#include <curl/curl.h>

#include <memory>

#include "platform/mail_link.h"

namespace tovi {

class CurlLink : public MailLink {
 public:
  explicit CurlLink(CURL* connected) : curl_(connected) {}

  int Socket() override;
  Io Send(const char* data, std::size_t size, std::size_t& sent) override;
  Io Receive(char* buffer, std::size_t size, std::size_t& received) override;
  bool IsPlain() override;
  void Abandon() override;

 private:
  CURL* curl_;
  enum class Layer { kUnknown, kPlain, kTls } layer_ = Layer::kUnknown;
};

inline std::unique_ptr<MailLink> LinkOver(CURL* connected) {
  return std::make_unique<CurlLink>(connected);
}

}  // namespace tovi
