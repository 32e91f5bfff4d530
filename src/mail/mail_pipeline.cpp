/*
 * Turns one text into pieces and sends them in order, stopping at the first that fails or is
 * cancelled. Deliver prepares the text and counts progress; SendPiece builds one piece in
 * `out_text_` and decides whether it goes out. Both work on the shared current item and splitter,
 * so a text has to be split before its pieces are built.
 */
#include "mail/mail_pipeline.h"

#include <algorithm>
#include <charconv>

#include "settings/filter_settings.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

namespace {

// A number as "%2d" prints it: right-aligned in two places, or as long as it is.
void AppendTwoWide(std::string& out, int number) {
  // Sixteen places hold any 32-bit int with its sign, so the conversion's error code is not looked
  // at.
  char digits[16];
  const std::size_t length = std::to_chars(digits, digits + sizeof digits, number).ptr - digits;
  if (length < 2) out += ' ';
  out.append(digits, length);
}

}  // namespace

// Piece 3 of 12 gives " 3/12]"; a number of three digits widens the line.
std::string PieceNumberLine(int k, int n) {
  std::string line;
  AppendTwoWide(line, k);
  line += '/';
  AppendTwoWide(line, n);
  line += ']';
  return line;
}

DeliveryResult MailPipeline::Deliver(std::string_view input, const DeliveryResume& resume) {
  std::string text(input);
  if (script_step_) text = script_step_->RunMailScripts(text, document_, applied_scripts_);

  DeliveryResult result;
  // Tested after the scripts because a mail that one of them applied to is exempt. The result
  // returned here is the default one: delivered, with 0 pieces.
  if (applied_scripts_.empty() && forced_deletion_.IsForcedDeletion()) {
    forced_deletion_.ReportDropped();
    return result;
  }
  current_.switches.menu_command.clear();

  monitor_.AddRow("Filter", Sjis("メールフィルター実行中"));
  text = RunBuiltInFilter(text, settings_, current_.switches);
  if (splitter_.WantsInlineDetail()) text = splitter_.AddInlineDetail(text);

  monitor_.AddRow(Sjis("分割"), Sjis("メールを分割します"));
  splitter_.SplitText(text);
  if (current_.switches.detail_flag) splitter_.AddDetailInfo(applied_scripts_);

  result.pieces = splitter_.PieceCount();
  // The text may split into fewer pieces than last time: with 5 accepted before and 3 now, the
  // count becomes 3 and nothing is sent again.
  result.accepted = std::min(resume.accepted, result.pieces);
  for (int k = 1; k <= result.pieces; ++k) {
    const bool sent_before = k <= result.accepted;
    // The count rises only through this callback, so pieces skipped or withheld by a setting leave
    // it unchanged.
    const SendOutcome outcome = SendPiece(k, result.pieces, sent_before, [&] {
      result.accepted = k;
      if (resume.on_accepted) resume.on_accepted(k, result.pieces);
    });
    if (outcome == SendOutcome::kSent || outcome == SendOutcome::kNotSent) continue;
    // The rest of the mail waits: sent now, it would reach the phone with a gap before it.
    result.delivered = false;
    // If piece 3 of 5 fails, `accepted` stays at 2 and a later attempt given that count starts
    // with piece 3.
    result.cancelled = outcome == SendOutcome::kCancelled;
    if (outcome == SendOutcome::kFailed) result.error = sender_.last_error();
    break;
  }
  return result;
}

SendOutcome MailPipeline::SendPiece(int k, int n, bool sent_before,
                                    const std::function<void()>& on_accepted) {
  const bool detail = current_.switches.detail_flag;
  out_text_.clear();
  if (detail && settings_.GetBool("通し番号")) out_text_.push_back(PieceNumberLine(k, n));
  for (std::string& line : SplitLines(splitter_.piece(k))) out_text_.push_back(std::move(line));
  if (detail) splitter_.NumberedAddress(k);

  MailMessage& mail = current_.mail;
  if (!current_.web_title.empty()) {
    monitor_.AddText("---" + Sjis("【") + current_.web_url + Sjis("の内容を転送中】") + "---");
  } else {
    monitor_.AddText("---" + Sjis("【") + mail.sender_address + Sjis("さんのメールを転送中:") +
                     std::to_string(k) + "/" + std::to_string(n) + Sjis("】") + "---");
  }
  const std::string body = JoinLines(out_text_);
  // Set ahead of the early returns below, and only when empty, so a sender address chosen earlier
  // is kept.
  if (mail.relay_from.empty()) mail.relay_from = mail.sender_address;
  if (sent_before) {
    monitor_.AddText(Sjis("（前回送信済みのため送りません）"));
    return SendOutcome::kSent;
  }
  if (settings_.GetBool("送信したメールの内容も表示する")) monitor_.AddText(body);

  // Returns without calling `on_accepted`; Deliver still goes on to the next piece and reports the
  // mail as delivered.
  if (settings_.GetBool("メールを送信しない")) {
    monitor_.AddText(Sjis("【送信処理中】メールは送信しない設定になっています"), false,
                     NaviColour::kSys);
    return SendOutcome::kNotSent;
  }
  return sender_.Send({.to = settings_.GetText("携帯電話のメールアドレス"),
                       .from = mail.relay_from,
                       .subject = mail.subject,
                       .body = body,
                       .important = true,
                       .more_follow = k < n,
                       .on_accepted = on_accepted});
}

}  // namespace tovi
