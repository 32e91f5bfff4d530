// The factory values: what "設定ｸﾘｱ" sets, and so what the delivered settings file holds.

#include "settings/settings_store.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// ResetForUpload uses FindKey's result for these names at once, so each must be the exact key name
// of a row in the key table.
constexpr const char* kEmptied[] = {
    "POPサーバー",
    "POPアカウント",
    "POPパスワード",
    "SMTPサーバー",
    "SMTPアカウント",
    "SendBeforeReadPopServer",
    "携帯電話のメールアドレス",
    "Toviメールアドレス",
    "メール発信時のメールアドレス",
    "発信者の名前",
    "Errors-To",
    "デバッグ用メールアドレス",
    "デバッグ用メール差出人",
    "デバッグ用メール件名",
    "デバッグ用URL",
    "デバッグ用タイトル",
    "デバッグ用メニュー起動コマンド",
    "KPXオプション",
    "ドメイン名",
};

// SetBool applies these, so an int row would take 1 and a text row "1". A key in none of the
// tables here keeps its current value when ResetForUpload runs alone.
constexpr const char* kSwitchedOn[] = {
    "メールの削除",
    "ウインドウの位置と大きさを記憶する",
    "エラーが発生しても確認用ダイアログを表示しない",
    "WebNoDownLoad",
    "送信したメールの内容も表示する",
    "改行コードを削除する",
    "罫線を削除",
    "特殊文字削除",
    "スペースを削除",
    "URLを削除",
    "返信行を削除",
    "句読点の「。」は削除する",
    "汎用全角半角変換",
    "TABを削除",
    "繰り返し文字列を削除する",
    "メールを強制削除",
    "メール詳細情報を付け加える",
    "詳細情報を記録したメールを追加して送信する",
    "メールの先頭に追加",
    "タイトル入れ",
    "送信者入れ",
    "適用したスクリプト名を記入する",
    "スクリプト名の表示文字数を制限する",
    "通し番号",
    "J-PHONE用に最適化",
    "全角→半角変換を最適化",
    "デバッグKPX実行後画面切替",
    "KPX実行後に自動的に内蔵フィルターを実行",
    "IFRAMEタグを解析してリンクを生成する",
    "送信するURLの文字数を制限する",
    "Web差分を出力する",
    "自動処理時にウェブ更新なければ送信しない",
    "送信開始番号1",
    "メールアカウント名の文字数制限をする",
    "メールアカウント部のドット削除",
    // Not stored; the reset switches them on as a program start does.
    "顔文字を削除する",
    "かっこ付き形容詞を削除する",
    "句読点変換",
};

constexpr const char* kSwitchedOff[] = {
    "重要なメールとして送信する",
    "SendBeforeRead",
    "メールを送信しない",
    "メールは１回のみ送信",
    "送信Noを送信者のメールアドレスに割り込ませる",
    "メールアドレス付け替え",
    "Web差分からフォームを除外",
    "送信開始番号0",
};

struct FactoryText {
  const char* key;
  const char* value;
};

constexpr FactoryText kTexts[] = {
    {"POP-PORT", "標準"},
    {"SMTP-PORT", "標準"},
    {"動作間隔", "10"},
    {"アクセレーション1", "1"},
    {"アクセレーション2", "10"},
    {"Tovi起動文字", ","},
    {"ログ削除条件", "1000"},
    {"携帯電話の会社", "J-PHONE"},
    {"最大文字数", "351"},
    {"最大分割数", "10"},
    {"改行文字", "削除する"},
    {"タイトル入れ文字制限", "10"},
    {"送信者入れ文字制限", "10"},
    {"リンクを表す文字", "§"},
    {"カクリプト名記入時の文字数制限", "16"},
};

struct FactoryNumber {
  const char* key;
  int value;
};

constexpr FactoryNumber kNumbers[] = {
    {"連続送信時のディレイ", 10},
    {"スクリプト用エディターのフォントサイズ", 11},
    {"送信URL文字数制限", 50},
    {"メールアカウント名の制限文字数", 20},
};

}  // namespace

void SettingsStore::ResetForUpload() {
  for (const char* key : kEmptied) {
    if (FindKey(key)->type == ValueType::kLines) {
      SetLines(key, {});
    } else {
      SetText(key, "");
    }
  }
  for (const char* key : kSwitchedOn) SetBool(key, true);
  for (const char* key : kSwitchedOff) SetBool(key, false);
  // Values are converted to Shift_JIS while keys stay UTF-8. SetText then fits the value to the
  // row's type: "10" becomes the number 10 in an int row and stays text in a text row.
  for (const auto& [key, value] : kTexts) SetText(key, Sjis(value));
  for (const auto& [key, value] : kNumbers) SetInt(key, value);
  // Only the editor texts are cleared; the registration list and the deletion rules keep their
  // content.
  for (auto& text : editor_texts_) text.clear();
}

// The defaults must come first, because ResetForUpload sets only the keys it names and a later
// ResetToDefaults would wipe them. The repeated strings are set separately because the defaults
// leave line lists empty.
void SettingsStore::ResetToFactorySettings() {
  ResetToDefaults();
  ResetForUpload();
  SetLines("繰り返し文字列の削除リスト", FactoryRepeatedStrings());
}

}  // namespace tovi
