/*
 * Holds one process-wide deadline that libcurl transfers poll through their progress function.
 * CancelTransfersAfter can only bring it nearer, and ResumeTransfers sets it back to never.
 * LimitTransfer installs the poll on a handle, and StopReason later tells an abort caused by the
 * deadline from other errors.
 */
#include "platform/transfer_limits.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace tovi {
namespace {

using Clock = std::chrono::steady_clock;

// The moment transfers end, in nanoseconds of the steady clock; the maximum means never.
std::atomic<std::int64_t> cancel_at{std::numeric_limits<std::int64_t>::max()};

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

int StopCheck(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Non-zero makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, the code StopReason
  // looks for.
  return TransfersCancelled() ? 1 : 0;
}

}  // namespace

void CancelTransfersAfter(std::chrono::milliseconds grace) {
  const std::int64_t at =
      NowNanoseconds() + std::chrono::duration_cast<std::chrono::nanoseconds>(grace).count();
  // An earlier cancel stands: a second signal never lengthens the grace.
  std::int64_t current = cancel_at.load();
  // A failed exchange reloads `current`, so the loop goes on only while `at` is still the earlier
  // one.
  while (at < current && !cancel_at.compare_exchange_weak(current, at)) {
  }
}

void ResumeTransfers() { cancel_at.store(std::numeric_limits<std::int64_t>::max()); }

bool TransfersCancelled() { return NowNanoseconds() >= cancel_at.load(); }

const char* StopReason(CURLcode code) {
  if (code == CURLE_ABORTED_BY_CALLBACK && TransfersCancelled()) {
    return "cut off: the program is stopping";
  }
  return nullptr;
}

void LimitTransfer(CURL* curl, std::chrono::seconds stall_time, std::chrono::seconds call_limit) {
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stall_time.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(call_limit.count()));
  // libcurl calls the progress function only with this option at 0; otherwise the stop would go
  // unnoticed.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &StopCheck);
}

}  // namespace tovi
