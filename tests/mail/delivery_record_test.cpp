// The delivery record: what it keeps of each message, its file read back as written, and a file
// that a person or an older program changed.

#include "mail/delivery_record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/temp_dir.h"

namespace tovi::testing {
namespace {

class DeliveryRecordTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir / "Delivery.txt"; }
  // Reads the file into a second record, so a check made through it shows what is on disk and not
  // what the first record has in memory. EXPECT is used because ASSERT cannot return from a
  // function with a result.
  DeliveryRecord Reloaded() const {
    DeliveryRecord record(file());
    EXPECT_TRUE(record.Load());
    return record;
  }
  TempDir dir;
};

TEST_F(DeliveryRecordTest, AMissingFileIsAnEmptyRecord) {
  DeliveryRecord record(file());
  EXPECT_TRUE(record.Load());
  EXPECT_TRUE(record.entries().empty());
  EXPECT_FALSE(record.IsRelayed("00000001"));
  EXPECT_EQ(record.AcceptedPieces("00000001"), 0);
  // Loading alone does not create the file.
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(DeliveryRecordTest, EveryChangeIsInTheFileAtOnce) {
  DeliveryRecord record(file());
  ASSERT_TRUE(record.Load());
  ASSERT_TRUE(record.RecordAccepted("uid-a", 2, 3));
  EXPECT_EQ(Reloaded().AcceptedPieces("uid-a"), 2);
  EXPECT_EQ(Reloaded().Find("uid-a")->state, DeliveryState::kSending);

  ASSERT_TRUE(record.MarkDeferred("uid-a", "451 4.3.0 try later"));
  ASSERT_TRUE(record.MarkDeferred("uid-a", "451 4.3.0 try later"));
  // The entry is copied because the record returned by Reloaded is gone at the end of this
  // statement, and a kept pointer into it would dangle.
  const DeliveryEntry deferred = *Reloaded().Find("uid-a");
  EXPECT_EQ(deferred.state, DeliveryState::kDeferred);
  // The same reason twice still counts as two failures, and the two pieces accepted earlier stay
  // recorded.
  EXPECT_EQ(deferred.failures, 2);
  EXPECT_EQ(deferred.accepted, 2);
  EXPECT_EQ(deferred.reason, "451 4.3.0 try later");

  ASSERT_TRUE(record.MarkRefused("uid-b", "mark1", "550 no such user"));
  EXPECT_EQ(Reloaded().Find("uid-b")->settings_mark, "mark1");
  ASSERT_TRUE(record.ReleaseRefused("uid-b"));
  // Releasing a refused message puts it back into the sending state.
  EXPECT_EQ(Reloaded().Find("uid-b")->state, DeliveryState::kSending);

  ASSERT_TRUE(record.RecordAccepted("uid-a", 3, 3));
  ASSERT_TRUE(record.MarkRelayed("uid-a"));
  const DeliveryEntry relayed = *Reloaded().Find("uid-a");
  EXPECT_EQ(relayed.state, DeliveryState::kRelayed);
  EXPECT_EQ(relayed.accepted, 3);
  // Relaying clears the failures and the reason but keeps the number of accepted pieces.
  EXPECT_EQ(relayed.failures, 0);
  EXPECT_TRUE(relayed.reason.empty());
  EXPECT_TRUE(Reloaded().IsRelayed("uid-a"));
}

TEST_F(DeliveryRecordTest, MessagesNoLongerOnTheServerAreDropped) {
  DeliveryRecord record(file());
  ASSERT_TRUE(record.Load());
  for (const char* key : {"a", "b", "c"}) record.MarkRelayed(key);
  ASSERT_TRUE(record.KeepOnly({"b", "d"}));
  // Only "b" is left. "d" was never recorded, and naming it in KeepOnly does not create an entry.
  EXPECT_EQ(Reloaded().entries().size(), 1u);
  EXPECT_TRUE(Reloaded().IsRelayed("b"));
  ASSERT_TRUE(record.Forget("b"));
  EXPECT_TRUE(Reloaded().entries().empty());
}

TEST_F(DeliveryRecordTest, TheFileIsOneReadableLinePerMessage) {
  DeliveryRecord record(file());
  ASSERT_TRUE(record.Load());
  record.RecordAccepted("00000001000000aa", 1, 3);
  // A server's text cannot break the line or the fields, whatever it holds.
  record.MarkDeferred("00000001000000aa", "421 closing\r\n\tnow \x81\x40");
  // Changes are appended as bare lines. Compact rewrites the file with its comment lines and one
  // line per message.
  ASSERT_TRUE(record.Compact());
  const std::string text = ReadFile(file());
  // CR, LF and tab each become a blank, which gives three in a row, and the byte 0x81 becomes a
  // question mark while 0x40 is a plain at sign. The two tabs after the failure count enclose the
  // empty settings mark.
  EXPECT_NE(text.find("\n00000001000000aa\tdeferred\t1/3\t1\t\t421 closing   now ?@\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.front(), '#');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);  // two comment lines, one entry
}

TEST_F(DeliveryRecordTest, ChangesAreAppendedAndALineCutByAKillIsNotRead) {
  DeliveryRecord record(file());
  ASSERT_TRUE(record.Load());
  record.RecordAccepted("a", 1, 2);
  record.RecordAccepted("a", 2, 2);
  record.MarkRelayed("a");
  // Each change adds a full line for its key, without comment lines, and the last line for a key
  // wins on loading.
  EXPECT_EQ(ReadFile(file()),
            "a\tsending\t1/2\t0\t\t\na\tsending\t2/2\t0\t\t\n"
            "a\trelayed\t2/2\t0\t\t\n");
  EXPECT_TRUE(Reloaded().IsRelayed("a"));

  // Killed in the middle of a line: that change is lost, the next one is not swallowed by it.
  WriteFile(file(), ReadFile(file()) + "b\tsending\t1");
  DeliveryRecord after_kill(file());
  ASSERT_TRUE(after_kill.Load());
  EXPECT_EQ(after_kill.Find("b"), nullptr);
  ASSERT_TRUE(after_kill.MarkRelayed("c"));
  EXPECT_TRUE(Reloaded().IsRelayed("a"));
  EXPECT_TRUE(Reloaded().IsRelayed("c"));
}

// The last piece's acceptance makes the message relayed in one line; marking it relayed after
// that writes nothing more, unless that line could not be written.
TEST_F(DeliveryRecordTest, TheLastPieceAcceptedIsOneChangeToRelayed) {
  DeliveryRecord record(file());
  ASSERT_TRUE(record.Load());
  ASSERT_TRUE(record.RecordAccepted("a", 1, 2));
  ASSERT_TRUE(record.RecordLastAccepted("a", 2));
  // The message is already relayed and written, so this succeeds without adding a line to the file
  // compared below.
  ASSERT_TRUE(record.MarkRelayed("a"));
  ASSERT_TRUE(record.RecordLastAccepted("b", 1));
  EXPECT_EQ(ReadFile(file()),
            "a\tsending\t1/2\t0\t\t\na\trelayed\t2/2\t0\t\t\n"
            "b\trelayed\t1/1\t0\t\t\n");
  EXPECT_TRUE(Reloaded().IsRelayed("a"));
  EXPECT_EQ(Reloaded().AcceptedPieces("b"), 1);

  // A message deferred before is relayed at its last piece with its failures gone.
  ASSERT_TRUE(record.MarkDeferred("c", "451 later"));
  // No pieces of "c" were recorded before, so the 3 comes from this call alone.
  ASSERT_TRUE(record.RecordLastAccepted("c", 3));
  const DeliveryEntry relayed = *Reloaded().Find("c");
  EXPECT_EQ(relayed.state, DeliveryState::kRelayed);
  EXPECT_EQ(relayed.accepted, 3);
  EXPECT_EQ(relayed.failures, 0);
  EXPECT_TRUE(relayed.reason.empty());

  std::filesystem::create_directories(dir / "gone");
  // The folder is there for Load and is removed afterwards, so the next write has nowhere to go.
  DeliveryRecord unwritable(dir / "gone" / "Delivery.txt");
  ASSERT_TRUE(unwritable.Load());
  std::filesystem::remove(dir / "gone");
  EXPECT_FALSE(unwritable.RecordLastAccepted("d", 1));
  std::filesystem::create_directories(dir / "gone");
  // The failed call left "d" relayed in memory only. Marking it again must notice that its line is
  // still unwritten and write it, with the 1/1 from the failed call.
  ASSERT_TRUE(unwritable.MarkRelayed("d"));
  EXPECT_EQ(ReadFile(dir / "gone" / "Delivery.txt"), "d\trelayed\t1/1\t0\t\t\n");
}

// "good" is read despite its CRLF, and "short" with only three fields. The others fail on a blank
// in the key, a missing count, an unknown state, a count that is no number, or a negative one.
TEST_F(DeliveryRecordTest, LinesThatAreNotEntriesAreSkipped) {
  WriteFile(file(),
            "# a comment\n"
            "good\trelayed\t2/2\t0\t\t\r\n"
            "short\tsending\t1/3\n"
            "\n"
            "bad state\trelayed\t1/1\n"
            "nocount\trelayed\n"
            "unknown\tlost\t1/1\n"
            "badcount\tsending\tx/3\n"
            "negative\tsending\t-1/3\n");
  DeliveryRecord record = Reloaded();
  EXPECT_EQ(record.entries().size(), 2u);
  EXPECT_TRUE(record.IsRelayed("good"));
  EXPECT_EQ(record.AcceptedPieces("short"), 1);
  EXPECT_EQ(record.Find("short")->pieces, 3);
}

TEST_F(DeliveryRecordTest, KeysAreWhatAServerMayGive) {
  struct Case {
    std::string key;
    bool valid;
  };
  // The limit is 70 characters. Blanks, tabs, line breaks and bytes beyond ASCII are refused, the
  // tab and the line break because they separate fields and lines in the file.
  const Case cases[] = {
      {"00000001000000aa", true},    {"1234/5678", true},    {"", false},
      {"with blank", false},         {"tab\there", false},   {std::string(70, 'x'), true},
      {std::string(71, 'x'), false}, {"line\nbreak", false}, {"\x81\x40", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DeliveryRecord::IsValidKey(c.key), c.valid) << c.key;
}

TEST_F(DeliveryRecordTest, AnUnwritableFileKeepsTheChangeAndSaysSo) {
  std::filesystem::create_directories(dir / "gone");
  DeliveryRecord record(dir / "gone" / "Delivery.txt");
  ASSERT_TRUE(record.Load());
  std::filesystem::remove(dir / "gone");
  EXPECT_FALSE(record.MarkRelayed("a"));
  EXPECT_NE(record.error().find("cannot write"), std::string::npos);
  // The change holds in memory although the write failed, so this record still knows the message
  // as relayed. The false result and error() tell the caller that the file does not.
  EXPECT_TRUE(record.IsRelayed("a"));
}

}  // namespace
}  // namespace tovi::testing
