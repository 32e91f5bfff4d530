/*
 * Uploads a script under its declared title and keeps the server's ownership list in step. Upload
 * gets the title, checks the name and the owner, sends the script, then adds a list line if the
 * name is new. ownership_text_ holds the list as last read or stored, and both the owner lookup
 * and the author check work on it. Each connection is opened for one task and closed before the
 * next, and the fetch and store helpers need it open already.
 */
#include "workshop/upload_session.h"

#include <system_error>

#include "platform/files.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr const char* kAuthorKey = "KPX作者名";

// A line without "=" is returned whole, so it goes through the name check as well.
std::string NameOfLine(const std::string& line) {
  const std::size_t equals = SjisFind(line, "=");
  return equals == std::string::npos ? line : line.substr(0, equals);
}

}  // namespace

UploadSession::UploadSession(Distribution& distribution, ScriptTitleReader& titles)
    : distribution_(distribution),
      titles_(titles),
      author_(distribution.settings().GetText(kAuthorKey)) {}

// opened_ is set before the load, so showing the dialog again does not repeat a failed read;
// Upload does that through list_loaded_.
void UploadSession::Open() {
  if (opened_) return;
  opened_ = true;
  LoadOwnershipList();
}

void UploadSession::Close() { distribution_.settings().SetText(kAuthorKey, author_); }

// The two empty results differ: "" means the server has no list and a first one may be written,
// while nullopt must stop the caller, or a list that was merely unreadable would be overwritten.
std::optional<std::string> UploadSession::FetchOwnershipList() {
  const std::filesystem::path local = distribution_.folder().root() / kOwnershipFile;
  FtpResult result = distribution_.ftp().Retrieve(kOwnershipFile, local);
  if (result == FtpResult::kMissing) return std::string();
  std::optional<std::string> text;
  if (result == FtpResult::kOk) text = ReadWholeFile(local);
  std::error_code ignored;
  // The text is in memory by now, and the copy goes even after a failed transfer, which may have
  // left part of a file.
  std::filesystem::remove(local, ignored);
  if (!text) {
    distribution_.monitor().AddText(
        Sjis("list.csvを受信できませんでした: ") + distribution_.ftp().LastError(), false,
        NaviColour::kErr);
  }
  return text;
}

bool UploadSession::LoadOwnershipList() {
  if (!distribution_.ConnectDistribution()) return false;
  std::optional<std::string> text = FetchOwnershipList();
  distribution_.CloseConnection();
  if (!text) return false;
  // The held text changes only after a successful fetch; a failure leaves the earlier list and
  // list_loaded_ as they were.
  ownership_text_ = *text;
  list_loaded_ = true;
  for (const std::string& line : SplitLines(ownership_text_)) {
    if (!TrimBlanks(line).empty()) {
      AcceptServerFileName(distribution_.monitor(), NameOfLine(line), kOwnershipFile);
    }
  }
  return true;
}

// The "=" must stand right after the name's length: for "a.kpx" the line "A.KPX=Bob" has it at
// index 5 and gives "Bob", while "AB.KPX=Bob" has "X" there and is passed over. The first matching
// line wins.
std::optional<std::string> UploadSession::OwnerOf(const std::string& file_name) const {
  for (const std::string& line : SplitLines(ownership_text_)) {
    if (line.size() > file_name.size() && line[file_name.size()] == '=' &&
        SjisEqualsNoCase(line.substr(0, file_name.size()), file_name)) {
      return line.substr(file_name.size() + 1);
    }
  }
  return std::nullopt;
}

bool UploadSession::CheckAuthor() {
  const bool used = SjisFind(ownership_text_, "=" + author_) != std::string::npos;
  if (used) {
    distribution_.ui().ShowMessage(Sjis("作者名【") + author_ + Sjis("】はすでに使用されています") +
                                   "\r" + Sjis("別の作者名を使用してください"));
  } else {
    distribution_.ui().ShowMessage(Sjis("作者名【") + author_ + Sjis("】は誰も使用していません"));
  }
  return used;
}

// The FTP client sends from a file, so the content is written locally first, and nothing is sent
// if that fails. With keep_copy the local file stays even when the transfer fails.
bool UploadSession::StoreText(const std::string& remote_name, const std::string& content,
                              bool keep_copy) {
  const std::filesystem::path local = distribution_.folder().root() / remote_name;
  if (!WriteWholeFile(local, content)) {
    distribution_.monitor().AddText(remote_name + Sjis("を保存できませんでした"), false,
                                    NaviColour::kErr);
    return false;
  }
  const bool stored = distribution_.ftp().Store(local, remote_name) == FtpResult::kOk;
  if (!stored) {
    distribution_.monitor().AddText(
        remote_name + Sjis("を送信できませんでした: ") + distribution_.ftp().LastError(), false,
        NaviColour::kErr);
  }
  if (!keep_copy) {
    std::error_code ignored;
    std::filesystem::remove(local, ignored);
  }
  return stored;
}

bool UploadSession::RecordOwnership(const std::string& file_name) {
  if (!distribution_.ConnectDistribution()) return false;
  // The list is read afresh in this connection: lines that other authors added since the
  // dialog opened stay in it, and a list that cannot be read is never replaced.
  std::optional<std::string> text = FetchOwnershipList();
  bool stored = false;
  if (text) {
    // Without this break, a last line "A.KPX=Bob" would run into the new one as
    // "A.KPX=BobB.KPX=Ann", and the new name would have no line of its own.
    if (!text->empty() && text->back() != '\n' && text->back() != '\r') *text += "\r\n";
    *text += file_name + "=" + author_ + "\r\n";
    stored = StoreText(kOwnershipFile, *text, false);
    // Updated only after the store, so that the held list never shows a line the server did not
    // take.
    if (stored) ownership_text_ = *text;
  }
  distribution_.CloseConnection();
  return stored;
}

UploadOutcome UploadSession::Upload(const std::string& script_text) {
  std::optional<std::string> title = titles_.DeclaredTitle(script_text);
  if (!title) return UploadOutcome::kFailed;
  const std::string file_name = *title + ".KPX";
  // The title names a file here and on the server: it must stay inside both folders.
  if (!AcceptServerFileName(distribution_.monitor(), file_name, Sjis("スクリプトのタイトル"))) {
    return UploadOutcome::kRefused;
  }
  // Without the list an owner could not be told, and the list would be replaced by one line.
  if (!list_loaded_ && !LoadOwnershipList()) return UploadOutcome::kFailed;

  // No owner means a new name, another author's name is refused, and the author's own leads to the
  // overwrite question. Authors are compared exactly, so "bob" does not own a script of "Bob".
  const std::optional<std::string> owner = OwnerOf(file_name);
  if (owner && *owner != author_) {
    distribution_.ui().ShowMessage(
        Sjis("他の方が作られた同名のKPXが存在します\rKPX名を変えてからアップロードしてください"));
    return UploadOutcome::kRefused;
  }
  if (owner) {
    // Without a window nothing is overwritten unless the caller answers yes.
    Question question{"",
                      Sjis("同名のKPXがあります\n上書きしますか？"),
                      {Choice::kOk, Choice::kCancel},
                      Choice::kCancel};
    if (distribution_.ui().Ask(question) != Choice::kOk) return UploadOutcome::kCancelled;
  }

  // Connected only now, so that no connection stays open while the question waits for an answer.
  if (!distribution_.ConnectDistribution()) return UploadOutcome::kFailed;
  const bool stored = StoreText(file_name, script_text, true);
  distribution_.CloseConnection();
  if (!stored) return UploadOutcome::kFailed;

  // A replaced script has its line already. If adding a line fails, the script is on the server
  // but the held list still lacks the name, so another try takes the new-name path again.
  if (!owner && !RecordOwnership(file_name)) {
    distribution_.monitor().AddText(
        file_name + Sjis("はアップロードしましたが、list.csvに作者名を追加できませんでした"), true,
        NaviColour::kErr);
    return UploadOutcome::kFailed;
  }
  distribution_.ui().ShowMessage(owner ? Sjis("サーバー上のKPXを更新しました")
                                       : Sjis("アップロードが完了しました"));
  return owner ? UploadOutcome::kReplaced : UploadOutcome::kUploaded;
}

}  // namespace tovi
