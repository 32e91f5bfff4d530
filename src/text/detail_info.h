#pragma once
// The detail information that tells the phone user what was relayed (title, sender,
// attachments, number of pieces, whether text was cut, which scripts were applied), either as a
// short header inside the text or as an extra piece, and the numbered sender address written
// on each piece.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/splitter.h"

namespace tovi {

// AddInlineDetail's settings.
struct InlineDetailOptions {
  bool attachments = false;  // 添付ファイル名
  bool title = false;        // タイトル入れ
  int title_limit = 10;      // タイトル入れ文字制限
  bool sender = false;       // 送信者入れ
  int sender_limit = 10;     // 送信者入れ文字制限
};

// タイトル入れ文字制限 and 送信者入れ文字制限 as stored: 10 when not a number.
int DetailLimitFromText(std::string_view text);

// The header inside the text: "【送信者:…】【件名:…】【添付ファイル:…】" in front of `text`, each
// part behind its setting. `subject` and `sender_name` are themselves shortened to their limits
// (double-byte safe), as the relayed pieces carry the shortened subject.
std::string AddInlineDetail(std::string_view text, std::string& subject, std::string& sender_name,
                            const std::vector<std::string>& attachment_names,
                            const InlineDetailOptions& options);

// What the detail piece describes.
struct DetailSource {
  std::string_view subject;
  std::string_view sender_name;
  std::string_view sender_address;
  const std::vector<std::string>* attachment_names = nullptr;
  std::string_view web_url;    // WebURL
  std::string_view web_title;  // WebTitle: not empty exactly when the text is a web page
  const std::vector<std::string>* applied_scripts = nullptr;  // AppliedScripts
};

struct DetailPieceOptions {
  bool first = true;           // メールの先頭に追加 (else メールの最後に追加)
  bool limit_url = true;       // 送信するURLの文字数を制限する
  int url_limit = 50;          // 送信URL文字数制限
  std::string tovi_address{};  // Toviメールアドレス
  bool list_scripts = true;    // 適用したスクリプト名を記入する
};

// The text of the detail piece for a relay of `total` mails.
std::string DetailPieceText(const DetailSource& source, const DetailPieceOptions& options,
                            int total, bool cut);

// AddDetailInfo in extra-piece mode: writes the detail piece into slot 1 (first; SplitText
// left it free) or after the last piece. Returns the total number of mails.
int AddDetailInfo(const DetailSource& source, const DetailPieceOptions& options, Pieces& pieces);

// NumberedAddress's settings.
struct NumberingOptions {
  bool enabled = false;        // 送信Noを送信者のメールアドレスに割り込ませる
  std::string domain{};        // ドメイン名
  bool start_at_zero = false;  // 送信開始番号0
  bool use_forced_address = true;  // メールアドレス付け替え
  bool limit_account = true;       // メールアカウント名の文字数制限をする
  int account_limit = 0;           // メールアカウント名の制限文字数; below 1: no cut
  bool remove_dots = false;        // メールアカウント部のドット削除
};

struct NumberedAddressResult {
  std::string relay_from;
  bool missing_domain = false;  // numbering is on but ドメイン名 is empty: the caller logs it
};

// The sender address for piece n.
NumberedAddressResult NumberedAddress(int n, std::string_view sender_address,
                                      std::string_view forced_address,
                                      const NumberingOptions& options);

// The address inside "<" ">" when present, else the whole text.
std::string_view BareAddress(std::string_view address);

// The carrier table: 最大文字数 for a 携帯電話の会社 item text; nullopt for an unknown text.
std::optional<int> CarrierMaxChars(std::string_view carrier);
// The carrier item texts in table order.
std::vector<std::string> CarrierNames();

// The address-numbering dialog's closing rule.
struct NumberingDialogOutcome {
  bool numbering_on;
  bool show_message;  // show NumberingNeedsDomainMessage()
};
NumberingDialogOutcome CloseNumberingDialog(std::string_view domain, bool numbering_on);
const std::string& NumberingNeedsDomainMessage();

}  // namespace tovi
