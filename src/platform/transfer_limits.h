#pragma once
// What every network call of the program shares, whoever the peer is: a floor on the speed (a
// peer that sends less than a few hundred bytes a second for a call's stall time is cut), a
// ceiling on the whole call however steadily the peer sends, and the program's stop, which ends
// every transfer under way shortly after the user or a signal asked the program to end.

#include <curl/curl.h>

#include <chrono>

namespace tovi {

// Bytes a second below which a transfer counts as stalled.
inline constexpr long kLowSpeedBytesPerSecond = 256;
// The longest one network call may take.
inline constexpr std::chrono::seconds kCallLimit{600};
// How long a transfer under way may still finish once the program is to stop.
inline constexpr std::chrono::seconds kStopGrace{5};
// After a first stop of a relay, which lets the current mail's pieces go out: long enough for a
// mail's exchange with working servers, short enough that a server holding a call open cannot
// outlast a service manager's stop timeout.
inline constexpr std::chrono::seconds kFirstStopGrace{30};

// From any thread: every transfer, running or to come, ends `grace` from now.
void CancelTransfersAfter(std::chrono::milliseconds grace);
// Lets transfers run again (a stopped relay started anew).
void ResumeTransfers();
// True once the grace after CancelTransfersAfter has passed.
bool TransfersCancelled();
// The error text of a transfer that ended with `code`: the program's stop, when that is why.
const char* StopReason(CURLcode code);

// The speed floor over `stall_time`, the ceiling `call_limit` and the stop check, on a libcurl
// handle. A handle that installs a progress function of its own calls TransfersCancelled itself.
void LimitTransfer(CURL* curl, std::chrono::seconds stall_time,
                   std::chrono::seconds call_limit = kCallLimit);

}  // namespace tovi
