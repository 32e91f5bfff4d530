/*
 * Stands in for a mail server with two local folders. A login lists the mailbox once and hands
 * that list to a session, which fetches by number and removes the marked files when it closes.
 * Sending composes the mail and writes it under the next free number in the outbox, which the
 * transport remembers between mails.
 */
#include "platform/folder_transport.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>
#include <vector>

#include "mailformat/message_compose.h"
#include "mailformat/message_decode.h"
#include "platform/files.h"
#include "text/lenient_number.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> MessageFiles(const fs::path& folder, std::error_code& error) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".eml") {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting gives the same files the same message numbers at each
  // login.
  std::sort(files.begin(), files.end());
  return files;
}

// A file's name is its message's unique id, as a server's UIDL would be: printable ASCII, any
// other byte written as %XX.
std::vector<std::string> FileIds(const std::vector<fs::path>& files) {
  std::vector<std::string> ids;
  for (const fs::path& file : files) {
    std::string id;
    for (char c : file.filename().string()) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte > 0x20 && byte < 0x7F && byte != '%') {
        id += c;
      } else {
        // Holds three characters and the closing null: a space becomes "%20", and "%" itself
        // "%25", so an escape cannot be confused with a literal percent sign.
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        id += escaped;
      }
    }
    ids.push_back(id.substr(0, 70));
  }
  return ids;
}

// Works on the list taken at login, so a number keeps its meaning while files come and go in the
// folder.
class FolderPop3Session : public MailboxSession {
 public:
  explicit FolderPop3Session(std::vector<fs::path> files) : files_(std::move(files)) {}
  ~FolderPop3Session() override { Close(); }

  long MessageSize(int number) override {
    const fs::path* file = File(number);
    if (!file) return -1;
    std::error_code error;
    auto size = fs::file_size(*file, error);
    if (error) {
      error_ = file->string() + ": " + error.message();
      return -1;
    }
    return static_cast<long>(size);
  }

  bool Fetch(int number, FetchedMail& mail) override {
    const fs::path* file = File(number);
    if (!file) return false;
    auto raw = ReadWholeFile(*file);
    if (!raw) {
      error_ = "cannot read " + file->string();
      return false;
    }
    mail = DecodeReceivedMail(*raw);
    return true;
  }

  // Only marks the message, which can still be fetched until the session closes. Marking it twice
  // has no further effect.
  bool Delete(int number) override {
    if (!File(number)) return false;
    marked_.insert(number);
    return true;
  }

  // The destructor calls this too; a second call finds both lists empty and does nothing.
  // Afterwards File refuses each number.
  void Close() override {
    for (int number : marked_) {
      std::error_code error;
      // The error is ignored: a file that could not be removed is listed again at the next login.
      fs::remove(files_[number - 1], error);
    }
    marked_.clear();
    files_.clear();
  }

  std::string LastError() const override { return error_; }

 private:
  const fs::path* File(int number) {
    if (number < 1 || number > static_cast<int>(files_.size())) {
      error_ = "no message " + std::to_string(number);
      return nullptr;
    }
    return &files_[number - 1];
  }

  std::vector<fs::path> files_;
  std::set<int> marked_;
  std::string error_;
};

class FolderMailTransport : public MailTransport {
 public:
  FolderMailTransport(fs::path mailbox, fs::path outbox)
      : mailbox_(std::move(mailbox)), outbox_(std::move(outbox)) {}

  MailboxLogin OpenMailbox(const MailServer&, const Credentials&) override {
    MailboxLogin result;
    std::error_code error;
    std::vector<fs::path> files = MessageFiles(mailbox_, error);
    if (error) {
      result.error = mailbox_.string() + ": " + error.message();
      return result;
    }
    result.status = MailboxLogin::Status::kLoggedIn;
    result.count = static_cast<int>(files.size());
    result.uidls = FileIds(files);
    // Moved last, because the count and the ids above are taken from the same list.
    result.session = std::make_unique<FolderPop3Session>(std::move(files));
    return result;
  }

  bool Send(const MailServer&, const Credentials&, const WireMail& mail,
            SendError& error) override {
    std::error_code fs_error;
    fs::create_directories(outbox_, fs_error);
    // The outbox is read once; later mails take the numbers after the highest one found.
    if (next_ == 0) {
      // Numbering starts at 1 in an empty outbox; with 000003.eml and 000007.eml there, the loop
      // ends at 8.
      next_ = 1;
      for (const fs::path& file : MessageFiles(outbox_, fs_error)) {
        next_ = std::max(next_, ParseIntOr(file.stem().string(), 0) + 1);
      }
    }
    // Six digits are a minimum: 7 gives "000007.eml", 1234567 gives "1234567.eml". Even a
    // ten-digit number fits with its ending and the null.
    char name[16];
    std::snprintf(name, sizeof name, "%06d.eml", next_);
    if (!WriteWholeFile(outbox_ / name, ComposeWireMail(mail, std::chrono::system_clock::now()))) {
      error = {.kind = MailFailure::kTemporary,
               .text = "cannot write " + (outbox_ / name).string()};
      // Makes the next Send read the outbox again instead of relying on the remembered number.
      next_ = 0;
      return false;
    }
    ++next_;
    return true;
  }

 private:
  fs::path mailbox_;
  fs::path outbox_;
  int next_ = 0;  // the number of the next mail written; 0: not read yet
};

}  // namespace

std::unique_ptr<MailTransport> MakeFolderMailTransport(fs::path mailbox, fs::path outbox) {
  return std::make_unique<FolderMailTransport>(std::move(mailbox), std::move(outbox));
}

}  // namespace tovi
