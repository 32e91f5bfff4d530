// The pieces of the IMAP dialogue that read the server's responses and write folder names and
// UID sets.

#include "platform/imap_dialogue.h"

#include <gtest/gtest.h>

#include "platform/imap_session.h"

namespace tovi {
namespace {

TEST(ImapDialogueTest, NumbersAreReadFromTheirItemsOnly) {
  const std::string fetch = "* 12 FETCH (UID 345 RFC822.SIZE 6789 FLAGS (\\Seen))";
  EXPECT_EQ(ImapUntaggedNumber(fetch, "FETCH"), 12);
  // The name must match as a whole item but in any letter case, as the lower-case size lookup
  // shows.
  EXPECT_EQ(ImapNumberAfter(fetch, "UID"), 345);
  EXPECT_EQ(ImapNumberAfter(fetch, "rfc822.size"), 6789);
  EXPECT_EQ(ImapUntaggedNumber(fetch, "EXISTS"), std::nullopt);
  // UIDNEXT begins with UID but is another item, so its 9 must not be taken for a UID.
  EXPECT_EQ(ImapNumberAfter("* OK [UIDNEXT 9] Predicted", "UID"), std::nullopt);
  EXPECT_EQ(ImapNumberAfter("* OK [UIDVALIDITY 1700000001] UIDs valid", "[UIDVALIDITY"),
            1700000001);
  EXPECT_EQ(ImapUntaggedNumber("* 3 EXISTS", "EXISTS"), 3);
  EXPECT_EQ(ImapUntaggedNumber("* 3 EXISTSX", "EXISTS"), std::nullopt);
  // A tagged line gives no number even when the words fit, since only lines opening with a star
  // are untagged.
  EXPECT_EQ(ImapUntaggedNumber("t1 OK 3 EXISTS", "EXISTS"), std::nullopt);
}

TEST(ImapDialogueTest, TheBodyIsTheLiteralOfItsItem) {
  ImapResponse response;
  response.text = "* 1 FETCH (UID 7 BODY[HEADER] {5} BODY[]<0> {4})";
  response.literals = {"head!", "body"};
  // Each entry is the offset just past its literal's marker, in the same order as the literals: 33
  // for {5} and 47 for {4}. The lookup needs them to pair an item with its bytes, and it accepts
  // the <0> after BODY[].
  response.literal_ends = {response.text.find("{5}") + 3, response.text.find("{4}") + 3};
  ASSERT_NE(ImapLiteralOf(response, "BODY[]"), nullptr);
  EXPECT_EQ(*ImapLiteralOf(response, "BODY[]"), "body");
  EXPECT_EQ(*ImapLiteralOf(response, "BODY[HEADER]"), "head!");
  EXPECT_EQ(ImapLiteralOf(response, "BODY[TEXT]"), nullptr);
}

TEST(ImapDialogueTest, FolderNamesAreQuotedAndNonAsciiIsModifiedUtf7) {
  EXPECT_EQ(ImapMailboxArgument("INBOX"), "\"INBOX\"");
  EXPECT_EQ(ImapMailboxArgument("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
  // An ampersand opens an encoded run in modified UTF-7, so a plain one is written as &-.
  EXPECT_EQ(ImapMailboxArgument("Tom & Jerry"), "\"Tom &- Jerry\"");
  // RFC 3501's own example, and Japanese as mail programs write it.
  EXPECT_EQ(ImapMailboxArgument("~peter/mail/台北/日本語"), "\"~peter/mail/&U,BTFw-/&ZeVnLIqe-\"");
  // A quoted string cannot hold a line break, so the name is refused rather than altered.
  EXPECT_EQ(ImapMailboxArgument("line\r\nbreak"), std::nullopt);
}

TEST(ImapDialogueTest, UidSetsJoinRunsIntoRanges) {
  EXPECT_EQ(ImapUidSet({5}), "5");
  // The input may be unsorted and hold duplicates: sorted, the second 4 drops out, 3, 4 and 5
  // become 3:5, and 11 and 12 become 11:12.
  EXPECT_EQ(ImapUidSet({9, 3, 4, 5, 7, 12, 11, 4}), "3:5,7,9,11:12");
}

}  // namespace
}  // namespace tovi
