#include "workshop/mail_drop.h"

#include <vector>

#include "mail/message_parser.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"
#include "workshop/editor_text.h"

namespace tovi {
namespace {

constexpr std::size_t kHeaderLines = 4;

// The text after `marker` in `line`; nullopt when the line does not hold it.
std::optional<std::string_view> After(std::string_view line, std::string_view marker) {
  const std::size_t at = SjisFind(line, marker);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + marker.size());
}

// The text after the header lines, of a text whose lines end in LF.
std::string_view AfterHeaderLines(std::string_view text) {
  std::size_t pos = 0;
  for (std::size_t line = 0; line < kHeaderLines; ++line) pos = text.find('\n', pos) + 1;
  return text.substr(pos);
}

}  // namespace

DroppedMail ReadDroppedMail(std::string_view text) {
  DroppedMail drop;
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.size() <= kHeaderLines) return drop;
  drop.is_mail = true;
  if (auto sender = After(lines[0], Sjis("送信者:"))) {
    MailMessage mail;
    ParseSender(TrimBlanks(*sender), mail);
    drop.sender_name = mail.sender_name;
    drop.sender_address = mail.sender_address;
  }
  if (auto subject = After(lines[2], Sjis("件名 :"))) {
    // The mail program writes "件名 : " with a blank before the subject.
    if (subject->starts_with(' ')) subject->remove_prefix(1);
    drop.subject = std::string(*subject);
  }
  if (drop.sender_name || drop.subject) {
    // More than four lines: each of the first four ends in a line break.
    drop.source_text = std::string(AfterHeaderLines(EditorTextOf(text)));
  }
  return drop;
}

void ReportMailDrop(Ui& ui) {
  ui.ShowMessage(Sjis(
      "メールがドロップされました\n\r\n\rメールの内容と、差出人のメールアドレスおよび名前、件名は"
      "\r\n自動的に入力されました"));
}

}  // namespace tovi
