#pragma once
// The implementations of the platform's interfaces that the working parts run on. This is the
// one place that names the real ones; tests and the offline relay replace single members.

#include <memory>

#include "platform/mail_transport.h"
#include "platform/page_fetcher.h"
#include "platform/process_launcher.h"

namespace tovi {

struct PlatformParts {
  std::shared_ptr<MailTransport> transport;
  std::shared_ptr<PageFetcher> page_fetcher;
  // Exec and Shell start programs only where the setting allows it (the host checks).
  std::unique_ptr<ProcessLauncher> launcher;
};

// libcurl for mail and pages, POSIX spawn for programs.
PlatformParts RealPlatformParts();

}  // namespace tovi
