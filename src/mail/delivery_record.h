#pragma once
// The delivery record: for each message of the mailbox, by the key its server gives it (a POP3
// UIDL; an IMAP folder's UIDVALIDITY/UID would do as well), how far its relaying got. With it a
// message is never relayed twice across restarts, mailbox changes and crashes, and a retried one
// resumes at its first piece that the SMTP server did not accept.
//
// The record is one small text file in the program folder that a person can read: one line per
// message, and each change written at once as a line appended (a later line for a message
// replaces its earlier ones), so that a kill at any moment loses at most the change being
// written. The relay tidies the file back to one line per message at every login.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appending_file.h"

namespace tovi {

enum class DeliveryState {
  kSending,   // begun: the first `accepted` pieces went out, the rest were not tried yet
  kDeferred,  // a temporary failure (connection, 4xx): tried again after a pause
  kRefused,   // refused for good (5xx): tried again only after a settings change or when asked
  kRelayed,   // every piece was accepted, or the mail was deliberately not sent
};

// "sending", "deferred", "refused", "relayed": the words of the file and of `tovi status`.
std::string_view DeliveryStateName(DeliveryState state);

struct DeliveryEntry {
  DeliveryState state = DeliveryState::kSending;
  int accepted = 0;           // pieces the SMTP server accepted, counted from the first
  int pieces = 0;             // pieces of the mail when it was last split; 0 before that
  int failures = 0;           // temporary failures in a row
  std::string settings_mark;  // kRefused: the settings the refusal happened under
  std::string reason;         // the last failure's text (printable ASCII, one line)
};

class DeliveryRecord {
 public:
  // The record kept in `file`; nothing is read before Load.
  explicit DeliveryRecord(std::filesystem::path file) : file_(file), appending_(std::move(file)) {}

  // Reads the file; a missing file is an empty record. False when the file exists but cannot
  // be read (the record is then empty and `error()` says why).
  bool Load();

  // A message's key as a server gives it: 1 to 70 printable ASCII characters, no blank.
  static bool IsValidKey(std::string_view key);

  const DeliveryEntry* Find(std::string_view key) const;
  bool IsRelayed(std::string_view key) const;
  // Pieces already accepted for `key`: where a retry resumes (0 for an unknown message).
  int AcceptedPieces(std::string_view key) const;

  // Each of these writes the record at once; false when the file could not be written (the
  // change is still held in memory, and the next write tries again).
  bool RecordAccepted(const std::string& key, int accepted, int pieces);
  // The last of a mail's `pieces` was accepted: relayed, in one change where RecordAccepted and
  // MarkRelayed would make two.
  bool RecordLastAccepted(const std::string& key, int pieces);
  // Writes nothing for a message recorded relayed already by the last write.
  bool MarkRelayed(const std::string& key);
  bool MarkDeferred(const std::string& key, std::string_view reason);
  bool MarkRefused(const std::string& key, std::string_view settings_mark, std::string_view reason);
  // Puts a refused message back to be tried (`tovi run --retry`, a settings change).
  bool ReleaseRefused(const std::string& key);
  bool Forget(const std::string& key);
  // Drops the entries of messages that are no longer on the server, and tidies the file.
  bool KeepOnly(const std::vector<std::string>& keys_on_server);
  // Rewrites the file with one line per message.
  bool Compact();
  // Compact, when lines were appended since the file last held one line per message.
  bool TidyUp() { return appended_ == 0 || Compact(); }

  const std::map<std::string, DeliveryEntry, std::less<>>& entries() const { return entries_; }
  const std::filesystem::path& file() const { return file_; }
  const std::string& error() const { return error_; }

  // The file's text for the entries held; Parse reads it back (unknown lines are skipped).
  std::string Serialize() const;
  static std::map<std::string, DeliveryEntry, std::less<>> Parse(std::string_view text);

 private:
  static void AppendEntryLine(std::string& out, const std::string& key, const DeliveryEntry& entry);
  DeliveryEntry& EntryFor(const std::string& key);
  static void SetRelayed(DeliveryEntry& entry);
  // Writes the entry of `key` as a line at the end of the file.
  bool Append(const std::string& key);

  std::filesystem::path file_;
  AppendingFile appending_;  // the file as the changes are appended to it
  std::map<std::string, DeliveryEntry, std::less<>> entries_;
  int appended_ = 0;  // lines appended since the file last held one line per message
  std::string line_;  // the line being appended, its room kept from change to change
  std::string error_;
};

}  // namespace tovi
