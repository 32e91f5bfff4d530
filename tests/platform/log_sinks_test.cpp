// The destinations of `tovi run --log`: the journal (through what sd_journal_sendv is handed), a
// file, the level filter of -q and -v, and stderr with the batches it writes together.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/file_log_sink.h"
#include "platform/journal_log_sink.h"
#include "support/temp_dir.h"
#include "text/code_page.h"

namespace tovi {
namespace {

using Fields = std::vector<std::string>;

TEST(JournalLogSinkTest, EachLineIsOneEntryWithThePriorityOfItsLevel) {
  std::vector<Fields> sent;
  MemoryLogSink fallback;
  JournalLogSink journal(
      [&](const Fields& fields) {
        sent.push_back(fields);
        return 0;
      },
      fallback);
  // The numbers are syslog severities, where a smaller one is more urgent. Notice, 5, lies between
  // warning and info and is used by no level here.
  const struct {
    LogLevel level;
    const char* priority;
  } cases[] = {{LogLevel::kError, "PRIORITY=3"},
               {LogLevel::kWarning, "PRIORITY=4"},
               {LogLevel::kInfo, "PRIORITY=6"},
               {LogLevel::kDebug, "PRIORITY=7"}};
  // The line goes in as Shift-JIS and is expected back as UTF-8, so the sink has to convert it
  // before it builds the MESSAGE field.
  for (const auto& c : cases) journal.Write(c.level, Utf8ToSjis("[sys] 受信しました"));
  // Stops the test on a wrong count, because the loop below uses the index of `sent` to read
  // `cases` as well.
  ASSERT_EQ(sent.size(), std::size(cases));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // The journal holds UTF-8 and keeps the time itself.
    EXPECT_EQ(sent[i],
              (Fields{"MESSAGE=[sys] 受信しました", cases[i].priority, "SYSLOG_IDENTIFIER=tovi"}));
  }
  EXPECT_TRUE(journal.KeepsTime());
  EXPECT_TRUE(fallback.lines().empty());
}

TEST(JournalLogSinkTest, LinesTheJournalRefusesGoToTheFallbackAfterOneLineThatSaysWhy) {
  MemoryLogSink fallback;
  // The sender answers as sd_journal_sendv does, with a negative errno; the sink turns ENOENT into
  // the text looked for below.
  JournalLogSink journal([](const Fields&) { return -ENOENT; }, fallback);
  journal.Write(LogLevel::kWarning, "[ERR] !! one");
  journal.Write(LogLevel::kInfo, "[sys] two");
  // Two refused lines make three in the fallback: the reason once, ahead of the first, then both
  // lines as they were, each with its own level.
  ASSERT_EQ(fallback.lines().size(), 3u);
  EXPECT_NE(fallback.lines()[0].find("the journal refused a line (No such file or directory)"),
            std::string::npos);
  EXPECT_EQ(fallback.lines()[1], "[ERR] !! one");
  EXPECT_EQ(fallback.levels()[1], LogLevel::kWarning);
  EXPECT_EQ(fallback.lines()[2], "[sys] two");
}

// The real libsystemd call, where no journald listens (a build machine, a container).
TEST(JournalLogSinkTest, WithoutAJournaldTheRealJournalRefusesTheLine) {
  if (::access("/run/systemd/journal/socket", F_OK) == 0) {
    GTEST_SKIP() << "a journald listens here; its entries are not read back by the tests";
  }
  EXPECT_LT(SystemdJournalSend()({"MESSAGE=test", "PRIORITY=6", "SYSLOG_IDENTIFIER=tovi"}), 0);
}

TEST(LevelFilterSinkTest, PassesTheLevelsUpToTheMostDetailedAsked) {
  const LogLevel all[] = {LogLevel::kError, LogLevel::kWarning, LogLevel::kInfo, LogLevel::kDebug};
  // `all` runs from least to most detailed, so the index says how many levels pass. With `asked` =
  // 1 (warning) four lines are written and the first two, error and warning, are kept.
  for (std::size_t asked = 0; asked < std::size(all); ++asked) {
    MemoryLogSink kept;
    LevelFilterSink filter(kept, all[asked]);
    for (LogLevel level : all) filter.Write(level, "line");
    EXPECT_EQ(kept.levels(), std::vector<LogLevel>(all, all + asked + 1)) << asked;
  }
}

class FileLogSinkTest : public ::testing::Test {
 protected:
  std::unique_ptr<FileLogSink> Open(const std::filesystem::path& path, bool raw = false) {
    // Emptied first, so that a message left by an earlier Open cannot satisfy the check of a later
    // one.
    error_.clear();
    return FileLogSink::Open(path, raw, fallback_, error_);
  }

  testing::TempDir dir_;
  MemoryLogSink fallback_;
  std::string error_;
};

TEST_F(FileLogSinkTest, LinesAreAppendedAsUtf8ToAPrivateFile) {
  const auto path = dir_ / "tovi.log";
  {
    auto log = Open(path);
    ASSERT_TRUE(log) << error_;
    log->Write(LogLevel::kInfo, Utf8ToSjis("[sys] 一行目"));
  }
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // The first sink is gone by now, so this opens an existing file, which must be continued and not
  // truncated.
  auto again = Open(path);
  ASSERT_TRUE(again) << error_;
  again->Write(LogLevel::kWarning, Utf8ToSjis("[ERR] !! 二行目"));
  // Read while `again` is still open: a line has to be in the file once Write returns, not only
  // when the sink is destroyed.
  EXPECT_EQ(testing::ReadFile(path), "[sys] 一行目\n[ERR] !! 二行目\n");
  EXPECT_FALSE(again->KeepsTime());
}

TEST_F(FileLogSinkTest, RawShiftJisIsWrittenUnchanged) {
  const auto path = dir_ / "tovi.log";
  auto log = Open(path, /*raw=*/true);
  ASSERT_TRUE(log) << error_;
  // The second byte of 表 in Shift-JIS is 0x5C, a backslash in ASCII, so this text would show any
  // escaping or conversion.
  log->Write(LogLevel::kInfo, Utf8ToSjis("表示"));
  EXPECT_EQ(testing::ReadFile(path), Utf8ToSjis("表示") + "\n");
}

TEST_F(FileLogSinkTest, ASymbolicLinkAFifoAndAFolderAreRefused) {
  testing::WriteFile(dir_ / "other", "kept");
  std::filesystem::create_symlink(dir_ / "other", dir_ / "link");
  // Nobody reads from this fifo, so a write-only open that waited for a reader would hang the
  // test.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(dir_ / "folder");
  const struct {
    const char* name;
    const char* error;
  } cases[] = {{"link", "is a symbolic link"},
               {"fifo", "is not a plain file"},
               {"folder", "Is a directory"},
               {"missing/tovi.log", "No such file or directory"}};
  for (const auto& c : cases) {
    EXPECT_FALSE(Open(dir_ / c.name)) << c.name;
    EXPECT_EQ(error_, c.error) << c.name;
  }
  // The link's target was neither truncated nor appended to.
  EXPECT_EQ(testing::ReadFile(dir_ / "other"), "kept");
}

TEST_F(FileLogSinkTest, ALineThatCannotBeWrittenGoesToTheFallback) {
  const auto path = dir_ / "tovi.log";
  auto log = Open(path);
  ASSERT_TRUE(log) << error_;
  log->Write(LogLevel::kInfo, "kept");
  // A file that may grow no further, as on a full disk.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, write fails with EFBIG instead, the "File too large" expected below.
  auto* saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // "kept" and its line feed already fill these 5 bytes, so the next write fails whole and leaves
  // no partial line. Only the soft limit is lowered, because an unprivileged process could not
  // raise the hard one again.
  small.rlim_cur = 5;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process. Nothing from here to its restoring may return early, or
  // later tests would run under it.
  log->Write(LogLevel::kWarning, "[ERR] !! lost otherwise");
  log->Write(LogLevel::kInfo, "next");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);
  ASSERT_EQ(fallback_.lines().size(), 3u);
  EXPECT_NE(fallback_.lines()[0].find("the log file could not be written (File too large)"),
            std::string::npos)
      << fallback_.lines()[0];
  EXPECT_EQ(fallback_.lines()[1], "[ERR] !! lost otherwise");
  EXPECT_EQ(fallback_.lines()[2], "next");
}

// Points stderr at a file while it lives; `Written` is what reached the file so far.
class CapturedStderr {
 public:
  explicit CapturedStderr(const std::filesystem::path& file) : file_(file) {
    // Text buffered earlier still belongs to the old stderr, so it is flushed before descriptor 2
    // changes.
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~CapturedStderr() {
    // Flushed while descriptor 2 is still the file, so that buffered text ends up there and not on
    // the restored stderr.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  // Does not flush, so a sink that left its text in a buffer would be found out.
  std::string Written() const { return testing::ReadFile(file_); }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

TEST(StderrLogSinkTest, ABatchIsWrittenTogetherAtItsEndOrWhenFlushed) {
  testing::TempDir dir;
  CapturedStderr captured(dir / "stderr");
  // Declared after `captured` and so destroyed before it: whatever the sink writes at its end
  // still goes to the file.
  StderrLogSink sink(/*raw_sjis=*/true);
  sink.WriteLine("before");
  EXPECT_EQ(captured.Written(), "before\n");  // outside a batch, at once

  sink.BeginBatch();
  sink.WriteLine("one");
  sink.BeginBatch();  // nested: only the outermost end writes
  sink.WriteLine("two");
  sink.EndBatch();
  EXPECT_EQ(captured.Written(), "before\n");
  sink.EndBatch();
  EXPECT_EQ(captured.Written(), "before\none\ntwo\n");

  sink.BeginBatch();
  sink.WriteLine("held");
  sink.Flush();  // as before the program waits
  EXPECT_EQ(captured.Written(), "before\none\ntwo\nheld\n");
  // Flush empties the batch without closing it, so the EndBatch below is still due.
  sink.WriteLine("after the wait");
  sink.EndBatch();
  sink.WriteLine("after");
  EXPECT_EQ(captured.Written(), "before\none\ntwo\nheld\nafter the wait\nafter\n");
}

TEST(StderrLogSinkTest, WhatABatchStillHoldsIsWrittenWhenTheSinkGoes) {
  testing::TempDir dir;
  CapturedStderr captured(dir / "stderr");
  {
    // The inner scope destroys the sink with its batch still open, and its destructor has to write
    // the held line.
    StderrLogSink sink(/*raw_sjis=*/true);
    sink.BeginBatch();
    sink.WriteLine("last words");
    EXPECT_EQ(captured.Written(), "");
  }
  EXPECT_EQ(captured.Written(), "last words\n");
}

}  // namespace
}  // namespace tovi
