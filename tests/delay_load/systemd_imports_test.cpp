// libsystemd through the function that stands in for it in a program that opens it at first
// use (this one).

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cstring>

namespace {

// Whether an entry handed to the journal opened libsystemd, and libsystemd took it: without a
// journald it answers success and drops the entry; with one, the entry goes in.
bool AnEntryOpensLibsystemd() {
  const bool open_before = dlopen(TOVI_SONAME_SYSTEMD, RTLD_NOW | RTLD_NOLOAD) != nullptr;
  char message[] = "MESSAGE=delay-load test";
  char identifier[] = "SYSLOG_IDENTIFIER=tovi-test";
  iovec fields[] = {{message, std::strlen(message)}, {identifier, std::strlen(identifier)}};
  const int answer = sd_journal_sendv(fields, 2);
  const bool open_after = dlopen(TOVI_SONAME_SYSTEMD, RTLD_NOW | RTLD_NOLOAD) != nullptr;
  return !open_before && open_after && answer == 0;
}

TEST(SystemdImportsTest, AJournalEntryOpensLibsystemdAndHasItsAnswer) {
  // In a program started anew for this statement, nothing has called libsystemd yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(AnEntryOpensLibsystemd() ? 0 : 3), ::testing::ExitedWithCode(0), "");
}

}  // namespace
