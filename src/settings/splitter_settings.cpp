/*
 * Packs stored settings into option structs and passes them, with the current mail and page, to
 * the free functions that do the work. Results go back into the current mail, the shared piece
 * slots, the monitor or a message. SplitText fills the slots and may leave the first one free for
 * the detail piece that AddDetailInfo writes. SelectCarrier and CloseNumberingDialog run the other
 * way and write settings.
 */
#include "settings/splitter_settings.h"

#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr SettingKey kNumberingKey = "送信Noを送信者のメールアドレスに割り込ませる";

}  // namespace

NumberingOptions ReadNumberingOptions(const SettingsStore& settings) {
  NumberingOptions options;
  options.enabled = settings.GetBool(kNumberingKey);
  options.domain = settings.GetText("ドメイン名");
  options.start_at_zero = settings.GetBool("送信開始番号0");
  options.use_forced_address = settings.GetBool("メールアドレス付け替え");
  options.limit_account = settings.GetBool("メールアカウント名の文字数制限をする");
  options.account_limit = settings.GetInt("メールアカウント名の制限文字数");
  options.remove_dots = settings.GetBool("メールアカウント部のドット削除");
  return options;
}

std::string NumberingExampleText(const SettingsStore& settings) {
  static constexpr const char* kSenders[] = {"taro.yamada@example.co.jp", "info@shop.example.com"};
  NumberingOptions options = ReadNumberingOptions(settings);
  // The example shows what numbering would make, whether or not it is switched on yet.
  options.enabled = true;
  options.use_forced_address = false;
  // Only this local copy gets the placeholder; the stored domain stays empty.
  if (options.domain.empty()) options.domain = Sjis("(ドメイン名)");
  std::string text;
  for (const char* sender : kSenders) {
    text += Sjis("送信者: ") + sender + "\r\n";
    // The label counts from 1 even when start_at_zero is on.
    for (int piece = 1; piece <= 2; ++piece) {
      text += Sjis("　") + std::to_string(piece) + Sjis("通目: ") +
              NumberedAddress(piece, sender, "", options).relay_from + "\r\n";
    }
  }
  return text;
}

// SplitText and AddDetailInfo both ask here, so the slot is left free under the same mode that
// fills it.
bool Splitter::ExtraPieceMode() const {
  return settings_.GetBool("詳細情報を記録したメールを追加して送信する");
}

bool Splitter::ExtraPieceFirst() const { return settings_.GetBool("メールの先頭に追加"); }

int Splitter::PieceSize() {
  // The tovi:: prefix is needed because the bare name would find this member instead. The sender
  // address length goes in too, so the size belongs to the current mail and is not kept between
  // calls.
  PieceSizeResult result =
      tovi::PieceSize({settings_.GetText("最大文字数"), settings_.GetBool("J-PHONE用に最適化"),
                       settings_.GetBool("通し番号"), current_.mail.sender_address.size()});
  if (result.fell_back) ui_.ShowMessage(PieceSizeFallbackMessage());
  return result.size;
}

void Splitter::SplitText(std::string_view text) {
  SplitText(text, MaxPiecesFromText(settings_.GetText("最大分割数")));
}

void Splitter::SplitText(std::string_view text, int max_pieces) {
  SplitOptions options;
  options.max_pieces = max_pieces;
  options.jphone_cost = settings_.GetBool("全角→半角変換を最適化");
  // All three must hold: with ExtraPieceFirst off, for instance, no slot is left free.
  options.leave_first_slot = current_.switches.detail_flag && ExtraPieceMode() && ExtraPieceFirst();
  // An empty text ends the split before the size is needed, so its message is not shown.
  if (!text.empty()) options.piece_size = PieceSize();
  tovi::SplitText(text, options, pieces_);
}

bool Splitter::WantsInlineDetail() const {
  return current_.web_url.empty() && current_.switches.detail_flag &&
         settings_.GetBool("詳細情報はメール本文に含ませて送信する") &&
         settings_.GetBool("メール詳細情報を付け加える");
}

std::string Splitter::AddInlineDetail(std::string_view text) {
  InlineDetailOptions options;
  options.attachments = settings_.GetBool("添付ファイル名");
  options.title = settings_.GetBool("タイトル入れ");
  options.title_limit = DetailLimitFromText(settings_.GetText("タイトル入れ文字制限"));
  options.sender = settings_.GetBool("送信者入れ");
  options.sender_limit = DetailLimitFromText(settings_.GetText("送信者入れ文字制限"));
  // Not const, since the call shortens subject and sender_name in place; an AddDetailInfo that
  // runs later sees the shortened values.
  MailMessage& mail = current_.mail;
  return tovi::AddInlineDetail(text, mail.subject, mail.sender_name, mail.attachment_names,
                               options);
}

void Splitter::AddDetailInfo(const std::vector<std::string>& applied_scripts) {
  if (!ExtraPieceMode()) return;
  const MailMessage& mail = current_.mail;
  // Filled by position, and the first three are all text, so a swapped order would still compile.
  // The two lists are passed by address and must stay alive during the call.
  DetailSource source{mail.subject,           mail.sender_name, mail.sender_address,
                      &mail.attachment_names, current_.web_url, current_.web_title,
                      &applied_scripts};
  DetailPieceOptions options;
  options.first = ExtraPieceFirst();
  options.limit_url = settings_.GetBool("送信するURLの文字数を制限する");
  options.url_limit = settings_.GetInt("送信URL文字数制限");
  options.tovi_address = settings_.GetText("Toviメールアドレス");
  options.list_scripts = settings_.GetBool("適用したスクリプト名を記入する");
  tovi::AddDetailInfo(source, options, pieces_);
}

void Splitter::NumberedAddress(int n) {
  NumberingOptions options = ReadNumberingOptions(settings_);
  MailMessage& mail = current_.mail;
  NumberedAddressResult result =
      tovi::NumberedAddress(n, mail.sender_address, mail.forced_address, options);
  // Set even when the domain is missing. The report follows on each such call, so three pieces
  // numbered one by one give three.
  mail.relay_from = result.relay_from;
  if (result.missing_domain) {
    monitor_.AddText(Sjis("ドメイン名が指定されていませんのでメールアドレスは変更できません"));
    monitor_.AddRow("SYS", Sjis("ドメイン未記入"));
  }
}

void SelectCarrier(SettingsStore& settings, std::string_view carrier) {
  std::optional<int> size = CarrierMaxChars(carrier);
  // Leaving before the first write keeps the company, the size and the J-PHONE group in step.
  if (!size) return;
  settings.SetText("携帯電話の会社", carrier);
  // Stored as text because PieceSize reads it with GetText; it replaces whatever size was there.
  settings.SetText("最大文字数", std::to_string(*size));
  // The J-PHONE options mean something only for that carrier's phones.
  settings.SetBool("J-PHONE用の設定を表示する", carrier == Sjis("J-PHONE"));
}

void CloseNumberingDialog(SettingsStore& settings, Ui& ui) {
  NumberingDialogOutcome outcome =
      tovi::CloseNumberingDialog(settings.GetText("ドメイン名"), settings.GetBool(kNumberingKey));
  // Written before the message, so the option is already settled when the message appears.
  settings.SetBool(kNumberingKey, outcome.numbering_on);
  if (outcome.show_message) ui.ShowMessage(NumberingNeedsDomainMessage());
}

}  // namespace tovi
