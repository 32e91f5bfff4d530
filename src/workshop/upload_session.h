#pragma once
// The upload of a script to the distribution server, for as long as its dialog is open: the
// author field, the ownership list "list.csv" (file name "=" author, one line per uploaded
// script, only ever added to), the author check and the upload itself.

#include <optional>
#include <string>

#include "workshop/distribution.h"
#include "workshop/distribution_parts.h"

namespace tovi {

enum class UploadOutcome {
  kUploaded,   // a new name: stored, and its line added to "list.csv"
  kReplaced,   // the author's own script replaced on the server
  kRefused,    // another author owns the name, or the name is not a plain file name
  kCancelled,  // the overwrite question was answered Cancel
  kFailed,     // no title, no connection, or a transfer failed (reported on the monitor)
};

class UploadSession {
 public:
  // The author field starts with the author setting.
  UploadSession(Distribution& distribution, ScriptTitleReader& titles);

  // The dialog's first show: reads the server's "list.csv" into the ownership list. When the
  // server cannot be reached the list stays empty (and is read again before an upload).
  void Open();
  // The dialog closes: the author field becomes the author setting.
  void Close();

  const std::string& author() const { return author_; }
  void set_author(std::string author) { author_ = std::move(author); }

  // "作者名がすでに使われていないかチェック": true (and the used message) when the ownership
  // list's text contains "=" + author anywhere, so an author that begins another's name counts
  // as used.
  bool CheckAuthor();

  // "アップロード" of the script text.
  UploadOutcome Upload(const std::string& script_text);

  // The ownership list's text as last read from the server (Shift_JIS lines).
  const std::string& ownership_text() const { return ownership_text_; }

 private:
  // Retrieves "list.csv" over the open connection into the program folder, reads it and
  // removes the local copy. "" when the server has none; nullopt (reported) when it failed.
  std::optional<std::string> FetchOwnershipList();
  // Connects, fetches and closes; false when the list could not be had.
  bool LoadOwnershipList();
  // The author that the list gives for the file name (compared without regard to case).
  std::optional<std::string> OwnerOf(const std::string& file_name) const;
  // Stores `content` on the open connection under `remote_name` through a copy in the program
  // folder; `keep_copy` leaves that copy there.
  bool StoreText(const std::string& remote_name, const std::string& content, bool keep_copy);
  // Adds the new name's line to a fresh copy of the server's list and stores it.
  bool RecordOwnership(const std::string& file_name);

  Distribution& distribution_;
  ScriptTitleReader& titles_;
  std::string author_;
  std::string ownership_text_;
  bool opened_ = false;
  bool list_loaded_ = false;
};

}  // namespace tovi
