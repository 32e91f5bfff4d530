/*
 * Splits a typed sender into name and address with the mail parser, but only after finding "@" and
 * getting a Yes.
 */
#include "workshop/sender_split.h"

#include "mail/message_parser.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

std::optional<SenderParts> OfferSenderSplit(Ui& ui, std::string_view typed) {
  if (SjisFind(typed, "@") == std::string_view::npos) return std::nullopt;
  const Question question{
      "",
      Sjis("入力された文字には【メールアドレス】が含まれています\n差出人とメールアドレスを分離して"
           "自動的に入力しますか？"),
      {Choice::kYes, Choice::kNo},
      // Without a window the input stays as it was typed.
      Choice::kNo};
  // Any answer but Yes leaves the input alone. The MailMessage below is only a scratch object:
  // ParseSender writes its results there and two fields are copied out.
  if (ui.Ask(question) != Choice::kYes) return std::nullopt;
  MailMessage mail;
  ParseSender(typed, mail);
  return SenderParts{mail.sender_name, mail.sender_address};
}

}  // namespace tovi
