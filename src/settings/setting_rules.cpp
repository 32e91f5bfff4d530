/*
 * Describes settings beyond their type: the kind of value allowed, its range or choices, and a
 * line of help. CheckSettingValue finds a setting's row by name and asks whether the typed text
 * fits both the setting's type and the row's rule; AllowedValuesText words the refusal from the
 * same row. The table is constant and its index is built once, so the functions share no changing
 * state. Names and choices are UTF-8 while values arrive in Shift_JIS, so one side is converted
 * before they are compared or joined. NearestKeyNames stands apart and ranks the key table's names
 * by edit distance to a typed one.
 */
#include "settings/setting_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/command_words.h"
#include "text/code_page.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

using enum RuleKind;

// The choices are UTF-8 like the key names, and RuleAllows converts each one to Shift_JIS before
// comparing. The whole text must match, letter case included, so "au" is refused where "AU" is
// accepted. AllowedValuesText lists them in the order given here.
constexpr std::string_view kCarriers[] = {"J-PHONE", "TUKA",       "i-mode", "ASTEL",
                                          "AU",      "Docomo PHS", "H''",    "その他"};
// These strings are the values themselves, not labels for them: what is stored is the text the
// user gave, once it equals one of these. Rewording an entry would therefore make a value that was
// valid until then fail the check.
constexpr std::string_view kLineBreaks[] = {"削除する", "■に置換え", "|に置換え", ".に置換え",
                                            "◆に置換え"};
// Shared by POP-Security, SMTP-Security and DistributionSecurity, so a word added here is at once
// accepted for all three servers.
constexpr std::string_view kSecurity[] = {"none", "starttls", "tls"};
constexpr std::string_view kReceiveProtocols[] = {"pop3", "imap"};
// The largest number a 16-bit port can have, as a double because the bounds of a rule are compared
// as doubles. AllowedValuesText writes 65535 out in its own sentence, so the two must be changed
// together.
constexpr double kPortMax = 65535;

// One row for each setting that has a rule or a help text, found through FindSettingRule. key_name
// must be spelled exactly as in the key table, odd spellings included, or the row is not found and
// the setting is checked by its type alone. Designated initializers have to follow the order in
// which SettingRule declares its fields. Both ends of a range are allowed values. The unit is
// information for the reader: nothing in the checks converts by it, and the refusal text does not
// print it, so the number typed is already in that unit.
constexpr SettingRule kRules[] = {
    {.key_name = "POPサーバー", .meaning = "host name of the receive (POP3) server"},
    {.key_name = "POPアカウント", .meaning = "account name on the receive server"},
    {.key_name = "POPパスワード", .meaning = "password of the receive account (read from stdin)"},
    {.key_name = "SMTPサーバー", .meaning = "host name of the send (SMTP) server"},
    {.key_name = "SMTPアカウント",
     .meaning = "account of the send server; written as the sender of relayed mail"},
    {.key_name = "メールの削除",
     .caption = "処理したメールは削除",
     .meaning = "delete relayed messages from the server (else keep them and pass over)"},
    {.key_name = "携帯電話のメールアドレス", .meaning = "the phone's address: where mail goes"},
    {.key_name = "メールを送信しない", .meaning = "debug: relay without sending anything"},
    {.key_name = "重要なメールとして送信する",
     .caption = "重要なメールで送信",
     .meaning = "mark relayed mail as important"},
    {.key_name = "メールは１回のみ送信",
     .caption = "1回だけの実行",
     .meaning = "debug: stop after one receive tick"},
    {.key_name = "Tovi起動文字",
     .meaning = "start character of a phone command at the beginning of a mail body"},
    {.key_name = "Toviメールアドレス",
     .meaning = "Tovi's own address, where the phone sends commands"},
    {.key_name = "メール発信時のメールアドレス",
     .meaning = "sender address of mail sent by command"},
    {.key_name = "発信者の名前", .meaning = "sender name of mail sent by command"},
    {.key_name = "動作間隔",
     .kind = kDecimal,
     .minimum = 0.1,
     .maximum = 60,
     .unit = "minutes",
     .meaning = "time between two looks into the mailbox"},
    {.key_name = "POP-PORT",
     .kind = kPort,
     .meaning = "port of the receive server (標準: 110, or 995 with tls)"},
    {.key_name = "SMTP-PORT",
     .kind = kPort,
     .meaning = "port of the send server (標準: 25, or 465 with tls)"},
    {.key_name = "アクセレーション1",
     .kind = kDecimal,
     .minimum = 0,
     .maximum = 1440,
     .unit = "minutes",
     .meaning = "how long the mailbox is polled fast after a phone command"},
    {.key_name = "アクセレーション2",
     .kind = kDecimal,
     .minimum = 1,
     .maximum = 3600,
     .unit = "seconds",
     .meaning = "the fast poll interval"},
    {.key_name = "FormWindowState",
     .kind = kWholeNumber,
     .minimum = 0,
     .maximum = 2,
     .meaning = "window state: 0 normal, 1 minimised, 2 maximised"},
    {.key_name = "ログ削除条件",
     .kind = kWholeNumber,
     .minimum = 1,
     .maximum = 1000000,
     .unit = "lines",
     .meaning = "the monitor is cleared when it holds more lines than this"},
    {.key_name = "Errors-To", .meaning = "value of the Errors-To header, also the envelope sender"},
    {.key_name = "SendBeforeRead",
     .meaning = "log in to a POP3 server before sending (POP before SMTP)"},
    {.key_name = "SendBeforeReadPort",
     .kind = kPort,
     .meaning = "port of the POP-before-SMTP server"},
    {.key_name = "制御用パスワード",
     .meaning = "password of the phone's stop command; empty refuses the command"},
    {.key_name = "携帯電話の会社",
     .kind = kChoice,
     .choices = kCarriers,
     .meaning = "the phone's carrier; setting it sets 最大文字数 from the carrier's limit"},
    {.key_name = "最大文字数",
     .kind = kWholeNumber,
     .minimum = 1,
     .maximum = 100000,
     .unit = "bytes",
     .meaning = "size limit of one phone mail"},
    {.key_name = "最大分割数",
     .kind = kWholeNumber,
     .minimum = 1,
     .maximum = 50,
     .unit = "pieces",
     .meaning = "most pieces one mail is cut into; the rest is cut off"},
    {.key_name = "改行文字",
     .kind = kChoice,
     .choices = kLineBreaks,
     .meaning = "what a line break becomes when 改行コードを削除する is on"},
    {.key_name = "改行コードを削除する",
     .caption = "改行を変換する",
     .meaning = "replace line breaks"},
    // 0 sends without a pause: the offline demo and the tests rely on it.
    {.key_name = "連続送信時のディレイ",
     .kind = kWholeNumber,
     .minimum = 0,
     .maximum = 60,
     .unit = "seconds",
     .meaning = "pause between two sent pieces, so that they arrive in order"},
    {.key_name = "カクリプト名記入時の文字数制限",
     .kind = kWholeNumber,
     .minimum = 0,
     .maximum = 1000,
     .unit = "bytes",
     .meaning = "length limit of script names written into a mail"},
    {.key_name = "添付ファイル文字制限",
     .kind = kWholeNumber,
     .minimum = 0,
     .maximum = 1000,
     .unit = "bytes",
     .meaning = "length limit of attachment names"},
    {.key_name = "タイトル入れ文字制限",
     .kind = kWholeNumber,
     .minimum = 0,
     .maximum = 1000,
     .unit = "bytes",
     .meaning = "length limit of the subject in the mail"},
    {.key_name = "送信者入れ文字制限",
     .kind = kWholeNumber,
     .minimum = 0,
     .maximum = 1000,
     .unit = "bytes",
     .meaning = "length limit of the sender name in the mail"},
    {.key_name = "送信URL文字数制限",
     .kind = kWholeNumber,
     .minimum = 0,
     .maximum = 10000,
     .unit = "bytes",
     .meaning = "length limit of a page address in the detail piece"},
    {.key_name = "メールアカウント名の制限文字数",
     .kind = kWholeNumber,
     .minimum = 1,
     .maximum = 30,
     .unit = "characters",
     .meaning = "length limit of the account part of a numbered sender address"},
    {.key_name = "携帯電話の一行文字数",
     .kind = kWholeNumber,
     .minimum = 1,
     .maximum = 1000,
     .unit = "bytes",
     .meaning = "wrap width of the workshop's filtered-text preview"},
    {.key_name = "POP-Security",
     .kind = kChoice,
     .choices = kSecurity,
     .meaning = "TLS of the receive server: none, starttls (STLS) or tls (TLS from the start)"},
    {.key_name = "SMTP-Security",
     .kind = kChoice,
     .choices = kSecurity,
     .meaning = "TLS of the send server: none, starttls or tls"},
    {.key_name = "SMTP-AuthUser", .meaning = "SMTP AUTH user; empty sends without AUTH"},
    {.key_name = "SMTP-AuthPass", .meaning = "SMTP AUTH password (read from stdin)"},
    {.key_name = "CAFile",
     .meaning = "a PEM file of extra certificate authorities, e.g. for a self-signed server"},
    {.key_name = "AllowedCommandSenders",
     .meaning = "addresses besides the phone's whose mail may carry commands, one a line"},
    {.key_name = "AllowScriptPrograms", .meaning = "let scripts start programs (Exec, Shell)"},
    {.key_name = "ReceiveProtocol",
     .kind = kChoice,
     .choices = kReceiveProtocols,
     .meaning = "how the receive server is read: pop3, or imap (the folder IMAP-Folder)"},
    {.key_name = "IMAP-Folder", .kind = kNonEmpty, .meaning = "the IMAP folder relayed"},
    {.key_name = "IMAP-Idle",
     .meaning = "with imap: the server tells of new mail at once (IDLE); the receive interval "
                "stays as the fallback poll"},
    {.key_name = "IMAP-MarkSeen",
     .meaning = "with imap, when mail stays on the server: mark relayed mail as read"},
    {.key_name = "OAuthTokenCommand",
     .kind = kCommandLine,
     .meaning = "a program (and its arguments, quoted as in a shell, never run by one) whose "
                "output is an OAuth2 access token, asked before each login; empty: passwords"},
    {.key_name = "DistributionPort",
     .kind = kPort,
     .meaning = "port of the script distribution server"},
    {.key_name = "DistributionSecurity",
     .kind = kChoice,
     .choices = kSecurity,
     .meaning = "TLS of the script distribution server: none, starttls or tls"},

    // Basic settings.
    {.key_name = "FormTop", .unit = "pixels", .meaning = "top edge of the main window"},
    {.key_name = "FormLeft", .unit = "pixels", .meaning = "left edge of the main window"},
    {.key_name = "FormHeight", .unit = "pixels", .meaning = "height of the main window"},
    {.key_name = "FormWidth", .unit = "pixels", .meaning = "width of the main window"},
    {.key_name = "ウインドウの位置と大きさを記憶する",
     .meaning = "open the main window where and as large as it was left"},
    {.key_name = "メール発信時のメールアドレス2",
     .meaning = "sender address of identity 2 for mail sent by command"},
    {.key_name = "メール発信時のメールアドレス3",
     .meaning = "sender address of identity 3 for mail sent by command"},
    {.key_name = "メール発信時のメールアドレス4",
     .meaning = "sender address of identity 4 for mail sent by command"},
    {.key_name = "メール発信時のメールアドレス5",
     .meaning = "sender address of identity 5 for mail sent by command"},
    {.key_name = "発信者の名前2", .meaning = "sender name of identity 2 for mail sent by command"},
    {.key_name = "発信者の名前3", .meaning = "sender name of identity 3 for mail sent by command"},
    {.key_name = "発信者の名前4", .meaning = "sender name of identity 4 for mail sent by command"},
    {.key_name = "発信者の名前5", .meaning = "sender name of identity 5 for mail sent by command"},
    {.key_name = "WebNoDownLoad",
     .caption = "自動受信中はWebの画像をダウンロードしない",
     .meaning = "pages read while the relay runs are loaded without their images"},
    {.key_name = "SendBeforeReadPopServer", .meaning = "host of the POP-before-SMTP server"},
    {.key_name = "SendBeforeReadUser", .meaning = "account on the POP-before-SMTP server"},
    {.key_name = "SendBeforeReadPass",
     .meaning = "password of the POP-before-SMTP account (read from stdin)"},
    {.key_name = "終了ボタンでタスクトレイに入れる",
     .caption = "最小化ボタンでタスクトレイに入れる",
     .meaning = "minimising the window hides it in the system tray"},
    {.key_name = "自動登録スクリプトは有効",
     .meaning = "scripts registered automatically (setup, update) start ticked"},
    {.key_name = "起動と同時に動作を開始する",
     .caption = "起動と同時に最小化して動作を開始する",
     .meaning = "start relaying as soon as the program starts (the window minimised)"},
    {.key_name = "MultiRegForMailCmd",
     .caption = "複数の設定を登録する",
     .meaning = "offer the sender identities 2 to 5 besides the first"},

    // Built-in filters, splitter and detail information.
    {.key_name = "改行文字用Visible",
     .meaning = "whether the window shows the 改行文字 choice; follows 改行コードを削除する"},
    {.key_name = "罫線を削除",
     .caption = "罫線を削除する",
     .meaning = "remove box-drawing characters (─ │ ┌ …)"},
    {.key_name = "スペースを削除",
     .caption = "スペース（空白）を削除する",
     .meaning = "remove half-width and full-width spaces"},
    {.key_name = "URLを削除",
     .caption = "URL文字列を削除する",
     .meaning = "remove web addresses: from \"http\" up to the next space or Japanese character"},
    {.key_name = "返信行を削除",
     .caption = ">で始まる行は削除する",
     .meaning = "empty every line that begins with \">\" (quoted lines)"},
    {.key_name = "詳細情報はメール本文に含ませて送信する",
     .meaning = "give the detail information as a header inside the text, not as an extra mail"},
    {.key_name = "詳細情報を記録したメールを追加して送信する",
     .meaning = "give the detail information (title, sender, pieces, scripts) as an extra mail"},
    {.key_name = "メールの先頭に追加", .meaning = "the extra detail mail goes before the pieces"},
    {.key_name = "メールの最後に追加", .meaning = "the extra detail mail goes after the pieces"},
    {.key_name = "エラーが発生しても確認用ダイアログを表示しない",
     .meaning = "show no confirmation box when an error occurs"},
    {.key_name = "繰り返し文字列を削除する",
     .meaning = "remove runs of seven or more equal characters and the strings of "
                "繰り返し文字列の削除リスト"},
    {.key_name = "送信Noを送信者のメールアドレスに割り込ませる",
     .caption = "分割番号をメールアドレスに割込ませる",
     .meaning = "write each piece's number into its sender address, in the domain ドメイン名"},
    {.key_name = "句読点の「。」は削除する",
     .meaning = "remove every 。 (the window switches 句読点変換 off with it)"},
    {.key_name = "適用したスクリプト名を記入する",
     .meaning = "list the scripts that changed the text in the detail information"},
    {.key_name = "リンクを表す文字",
     .meaning = "the mark written before each numbered link of a page"},
    {.key_name = "スクリプト名の表示文字数を制限する",
     .meaning = "cut the script names written into the mail to カクリプト名記入時の文字数制限"},
    {.key_name = "J-PHONE用に最適化",
     .caption = "J-PHONE用の最適化オプション",
     .meaning = "piece size for J-PHONE: 最大文字数 less the sender address and the numbering"},
    {.key_name = "全角→半角変換を最適化",
     .caption = "J-PHONE用 全角→半角変換最適化",
     .meaning = "count pieces by J-PHONE's cost; with J-PHONE用に最適化, short full-width runs "
                "stay full-width"},
    {.key_name = "J-PHONE用の設定を表示する",
     .meaning = "whether the window shows the J-PHONE options; set by choosing the carrier"},
    {.key_name = "汎用全角半角変換",
     .caption = "全角→半角変換",
     .meaning = "full-width letters, digits and signs become half-width"},
    {.key_name = "メール詳細情報を付け加える",
     .caption = "詳細情報を付け加える",
     .meaning = "add the detail header inside the text (sender, subject, attachments)"},
    {.key_name = "TABを削除", .meaning = "remove tabs"},
    {.key_name = "通し番号",
     .caption = "メール本文の先頭に分割した通し番号を入れる",
     .meaning = "begin each piece with its number"},
    {.key_name = "メールを強制削除",
     .caption = "メールの強制削除を有効",
     .meaning = "delete unread the mail a forced-deletion rule names (tovi rules)"},
    {.key_name = "特殊文字削除",
     .caption = "特殊文字を削除する",
     .meaning = "remove mathematical and other special signs (∈ ∪ ∧ √ ♪ …)"},
    {.key_name = "メールアドレス付け替え",
     .caption = "KPXで指定されたメールアドレスに付け替える",
     .meaning = "number pieces into the address a script chose rather than the sender's"},
    {.key_name = "繰り返し文字をまとめる",
     .caption = "繰り返し文字は１つにまとめる",
     .meaning = "a removed run of equal characters leaves one of them"},
    {.key_name = "添付ファイル名",
     .meaning = "write the attachment names into the detail header inside the text"},
    {.key_name = "タイトル入れ",
     .caption = "タイトルを入れる",
     .meaning = "write the subject into the detail header inside the text"},
    {.key_name = "送信者入れ",
     .caption = "送信者名を入れる",
     .meaning = "write the sender name into the detail header inside the text"},
    {.key_name = "顔文字を削除する",
     .meaning = "not supported yet: no filter step reads it (not stored, on at every start)"},
    {.key_name = "かっこ付き形容詞を削除する",
     .caption = "かっこ付き形容詞を削除する(笑）",
     .meaning = "not supported yet: no filter step reads it (not stored, on at every start)"},
    {.key_name = "句読点変換",
     .meaning = "。 becomes ． and 、 becomes ， (not stored, on at every start)"},
    {.key_name = "繰り返し文字列の削除リスト",
     .meaning = "strings removed wherever they stand while 繰り返し文字列を削除する is on"},

    // Web filter and favorites.
    {.key_name = "IFRAMEタグを解析してリンクを生成する",
     .meaning = "kept for the window; no step of the page conversion reads it"},
    {.key_name = "送信するURLの文字数を制限する",
     .meaning = "cut the page address in the detail information to 送信URL文字数制限"},
    {.key_name = "Edit26Visible",
     .meaning = "whether the window shows the field of 送信URL文字数制限"},
    {.key_name = "UpDown4Visible",
     .meaning = "whether the window shows the up-down buttons of 送信URL文字数制限"},
    {.key_name = "Web差分を出力する",
     .caption = "差分を出力する",
     .meaning = "send only the lines of a page that are new since its last visit"},
    {.key_name = "Web差分からフォームを除外",
     .caption = "フォームは差分から除外",
     .meaning = "with 差分を出力する, form lines (⊂) are sent even when unchanged"},
    {.key_name = "自動処理時にウェブ更新なければ送信しない",
     .caption = "自動処理時にウェブの内容に変更がない場合は送信しない",
     .meaning = "a scheduled favorite whose page did not change is not sent"},
    {.key_name = "お気に入り",
     .meaning = "the favorite pages and their schedules; edit with tovi favorites"},

    // Monitor.
    {.key_name = "送信したメールの内容も表示する",
     .caption = "送信したメールの内容を表示する",
     .meaning = "write the text of each sent piece to the monitor"},
    {.key_name = "動作モニターウインドウ分割高",
     .unit = "pixels",
     .meaning = "height of the monitor's text pane"},
    {.key_name = "モニタウインドウ幅1",
     .unit = "pixels",
     .meaning = "width of the first column of the monitor's event list"},
    {.key_name = "モニタウインドウ幅2",
     .unit = "pixels",
     .meaning = "width of the second column of the monitor's event list"},
    {.key_name = "モニタウインドウ幅3",
     .unit = "pixels",
     .meaning = "width of the third column of the monitor's event list"},

    // Script workshop.
    {.key_name = "デバッグ用メールアドレス",
     .meaning = "workshop test input: the mail's sender address (MailAddress)"},
    {.key_name = "デバッグ用メール差出人",
     .meaning = "workshop test input: the mail's sender name (PersonName)"},
    {.key_name = "デバッグ用メール件名",
     .meaning = "workshop test input: the mail's subject (MailSubject)"},
    {.key_name = "デバッグ用URL",
     .meaning = "workshop test input: the page addresses offered (WebURL), one a line"},
    {.key_name = "デバッグ用タイトル",
     .meaning = "workshop test input: the page titles offered (WebTitle), one a line"},
    {.key_name = "デバッグ用の設定ウインドウの大きさ",
     .unit = "pixels",
     .meaning = "width of the workshop's test-input panel"},
    {.key_name = "デバッグKPX実行後画面切替",
     .caption = "実行後画面切替",
     .meaning = "the workshop turns to the result page after a run"},
    {.key_name = "デバッグ用モニタ上段の高さ",
     .unit = "pixels",
     .meaning = "height of the upper pane of the workshop's debug monitor"},
    {.key_name = "スクリプト用エディターのフォントサイズ",
     .unit = "points",
     .meaning = "font size of the script editor"},
    {.key_name = "デバッグ用メニュー起動コマンド",
     .meaning = "workshop test input: the menu command, without start character and @ (Menu)"},
    {.key_name = "KPXオプション", .meaning = "workshop test input: the script option (KPXOption)"},
    {.key_name = "ワードラップしない",
     .caption = "80文字で折り返す",
     .meaning = "the workshop's filtered preview wraps at 80 bytes, not 携帯電話の一行文字数"},
    {.key_name = "KPX実行後に自動的に内蔵フィルターを実行",
     .caption = "KPX実行後に内蔵フィルターを実行",
     .meaning = "the workshop runs the built-in filters on a script's result"},
    {.key_name = "実行時にデバッグ情報を消去",
     .meaning = "the workshop empties its debug output before each run"},
    {.key_name = "KPX作者名",
     .meaning = "author name sent with an uploaded script; left empty, loading fills in the "
                "computer's name"},

    // Address numbering.
    {.key_name = "送信開始番号0",
     .caption = "0から始める",
     .meaning = "numbered addresses count the pieces from 0"},
    {.key_name = "送信開始番号1",
     .caption = "1から始める",
     .meaning = "numbered addresses count the pieces from 1"},
    {.key_name = "ドメイン名",
     .caption = "運用中のドメイン名",
     .meaning = "domain of a mail server of your own, for numbered sender addresses"},
    {.key_name = "メールアカウント名の文字数制限をする",
     .meaning = "cut the part before @ of a numbered address to メールアカウント名の制限文字数"},
    {.key_name = "メールアカウント部のドット削除",
     .caption = "メールアカウント部分のドットを削除する",
     .meaning = "remove the dots of the part before @ of a numbered address"},

    // Settings this program adds.
    {.key_name = "DevelopmentServer",
     .meaning = "distribution server used while development.key is in the program folder"},
    {.key_name = "LocalNetworkServer",
     .meaning = "a distribution server address naming this is warned about at start"},
    {.key_name = "DistributionServer",
     .meaning = "host of the script distribution server (FTP), for scripts update and upload"},
    {.key_name = "DistributionUser", .meaning = "login on the distribution server"},
    {.key_name = "DistributionPassword",
     .meaning = "password on the distribution server (read from stdin)"},
    {.key_name = "DistributionPassive", .meaning = "passive FTP to the distribution server"},
    {.key_name = "CommandPasswordRequired",
     .meaning = "phone commands U, L, G, M and N must carry the control password first"},
    {.key_name = "CommandAuthServId",
     .meaning = "server id whose Authentication-Results must show dkim or dmarc pass for a "
                "command; empty: not checked"},
    {.key_name = "AllowLocalAddresses",
     .meaning = "pages read for phone commands may be on this machine or its networks"},
    {.key_name = "WebHomePage", .meaning = "page of the window browser's HOME button"},
    {.key_name = "WebSearchPage", .meaning = "page of the window browser's 検索 button"},
    {.key_name = "MaxPageBytes",
     .unit = "bytes",
     .meaning = "a web page is read up to this size; 0: no limit"},
    {.key_name = "MaxMailBytes",
     .unit = "bytes",
     .meaning = "largest mail read whole; of a larger one only the start is relayed; 0: no limit"},
    {.key_name = "MaxDownloadBytes",
     .unit = "bytes",
     .meaning = "a larger file from the distribution server is not kept; 0: no limit"},
    {.key_name = "ScriptTimeLimit",
     .unit = "seconds",
     .meaning = "a relay, schedule or registration run of a script stops after this; 0: none"},
    {.key_name = "MaxScriptBytes",
     .unit = "bytes",
     .meaning = "largest string or Document a script may make; 0: no limit"},
};

// The word a port setting may hold instead of a number, in Shift_JIS so that it can be compared
// directly with a typed value and joined to a Shift_JIS message.
const std::string& StandardPort() { return Sjis("標準"); }

// Writes a bound of a range the way a person would type it, for use in the refusal text.
std::string NumberText(double number) {
  // A whole number is printed without a fraction: 60.0 gives "60". Left to the code below, it
  // would start as "60.000000" and lose its zeros but not its point, giving "60.". The cast needs
  // a number that fits a long long, which the bounds in the table do.
  if (number == std::floor(number)) return std::to_string(static_cast<long long>(number));
  // std::to_string prints six digits after the point, so 0.1 starts as "0.100000" and the loop
  // cuts it back to "0.1". The cut stops at the first digit that is not zero. A bound finer than a
  // millionth would not survive this.
  std::string text = std::to_string(number);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

// Gives "0.1 to 60" for 動作間隔. Only meaningful for a rule whose kind uses the range, which is why
// AllowedValuesText calls it for kWholeNumber and kDecimal alone.
std::string RangeText(const SettingRule& rule) {
  return NumberText(rule.minimum) + " to " + NumberText(rule.maximum);
}

// Both ends belong to the range: with 0.1 to 60, the numbers 0.1 and 60 pass and 60.5 does not. A
// NaN fails both comparisons and so is out of range.
bool InRange(const SettingRule& rule, double number) {
  return number >= rule.minimum && number <= rule.maximum;
}

// Reads only the bounds of the rule, not its kind or name, so that the port case can pass a rule
// made on the spot.
bool WholeNumberAllowed(const SettingRule& rule, std::string_view value) {
  std::optional<int> number = ParseInt(value);
  // The order matters: the optional is tested before it is read. Text that is no number is thereby
  // refused rather than taken as 0, which would pass for settings whose range starts at 0, such as
  // 連続送信時のディレイ. The int converts to double exactly, so the comparison loses nothing.
  return number && InRange(rule, *number);
}

// Tests a Shift_JIS value against its rule alone. The setting's type is tested separately by
// TypeAllows, and CheckSettingValue requires both. A new kind needs a case here and another in
// AllowedValuesText, or it refuses every value without saying what would be accepted.
bool RuleAllows(const SettingRule& rule, std::string_view value) {
  switch (rule.kind) {
    case kAnyValue:
      return true;
    case kWholeNumber:
      return WholeNumberAllowed(rule, value);
    case kDecimal: {
      // Fractions are allowed here, so 0.5 is a valid 動作間隔 (0.1 to 60), while the same 0.5 is
      // refused for アクセレーション2, whose range starts at 1.
      std::optional<double> number = ParseDecimal(value);
      return number && InRange(rule, *number);
    }
    case kPort:
      // The word is tried first, since it is no number and would fail the range test. The bounds
      // come from a temporary rule and not from the table row, so the port rows need no minimum or
      // maximum of their own; one written there would have no effect. Port 0 is refused and 65535
      // is accepted.
      return value == StandardPort() ||
             WholeNumberAllowed({.minimum = 1, .maximum = kPortMax}, value);
    case kChoice:
      // Each choice is converted, not the value, so the comparison is between two Shift_JIS
      // strings byte for byte. An empty list of choices would refuse everything, because any_of
      // over nothing is false.
      return std::any_of(rule.choices.begin(), rule.choices.end(),
                         [&](std::string_view choice) { return value == Sjis(choice); });
    case kNonEmpty:
      // The test is made on the trimmed text, so blanks alone do not count as a name. The value
      // itself is not changed: blanks around a real name pass the check and are still there when
      // it is stored.
      return !TrimBlanks(value).empty();
    case kCommandLine:
      // Only whether the line can be split into words matters here; the words are thrown away. It
      // is converted to UTF-8 first because the second byte of a Shift_JIS character can equal a
      // backslash (表 is 95 5C), while in UTF-8 no byte of a Japanese character can be mistaken for
      // a quotation mark or a backslash.
      return SplitShellWords(SjisToUtf8(value)).has_value();
  }
  // Each case above returns, so this is reached only by a kind that has no case, and such a value
  // is refused rather than let through.
  return false;
}

// Makes sure the text can be parsed as the setting's type. ChangeSetting reads the results of
// ParseBoolWord and ParseInt without testing them again, so a type that is parsed there must be
// tested here with the same parser. Types other than these two are held as text or lines and have
// no form to check.
bool TypeAllows(ValueType type, std::string_view value) {
  if (type == ValueType::kBool) return ParseBoolWord(value).has_value();
  if (type == ValueType::kInt) return ParseInt(value).has_value();
  return true;
}

// Turns UTF-8 into one element per character, so that EditDistance counts a wrong Japanese
// character as one edit and not as up to three wrong bytes. For example あ, the bytes E3 81 82,
// becomes the single value 3042 hex.
std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    // char may be signed; without the cast a lead byte such as E3 would be negative and be taken
    // for ASCII in the comparison below.
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length of the sequence: E3 lies below F0, so the character has three
    // bytes.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Strips the length marker from the lead byte. For three bytes the mask is 7F shifted right by
    // 3, that is 0F, and E3 leaves 3.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    // The second bound keeps the read inside the string when the text ends in the middle of a
    // character. Adding the full length afterwards then moves i past the end, which ends the outer
    // loop.
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      // Each following byte adds its low six bits. For あ: 3 becomes C1 hex after byte 81, and C1
      // becomes 3042 hex after byte 82.
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out.push_back(point);
    i += length;
  }
  return out;
}

// Folds the ASCII capitals alone. Full-width letters and all other characters are compared as they
// are.
char32_t Folded(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Levenshtein distance: the fewest insertions, deletions and replacements that turn one string
// into the other, ignoring ASCII case. Instead of the full table it keeps one row, where row[j] is
// the distance between the part of a handled so far and the first j characters of b. If either
// string is empty, the result is the length of the other.
std::size_t EditDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  // Before any character of a is used, reaching the first j characters of b takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // row[0] is about to be overwritten, but its old value is still needed as the diagonal
    // neighbour of the first column.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      std::size_t cost = Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1;
      // row[j] still holds the value of the previous line, row[j - 1] already that of the current
      // one; they stand for deleting and inserting, the diagonal for keeping or replacing. With
      // "ab" and "b" the row starts as 0 1, becomes 1 1 after "a" and 2 1 after "b", so the
      // distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      // The old value saved above, not the new row[j], is the diagonal for the next column.
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// Looks a rule up by its exact UTF-8 key name; nullptr means that the setting has no row, which
// callers treat as no limit beyond the type. The pointer leads into the constant table and stays
// valid for the whole run.
const SettingRule* FindSettingRule(std::string_view key_name) {
  // Built on the first call; the language makes that initialization happen once even if several
  // threads arrive together. The map is deliberately kept on the heap without being freed, so it
  // can still be used while other static objects are destroyed. Its keys are views of the table's
  // literals, so no name is copied.
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::string_view, const SettingRule*>;
    // emplace keeps the entry that is already there, so if a name stood in the table twice, the
    // first row would count.
    for (const auto& rule : kRules) map->emplace(rule.key_name, &rule);
    return map;
  }();
  auto it = index->find(key_name);
  return it == index->end() ? nullptr : it->second;
}

std::span<const SettingRule> SettingRules() { return kRules; }

// Accepts four words for each answer, without regard to case. Other text gives nullopt, not false,
// so that TypeAllows can refuse a typing error instead of switching the setting off.
std::optional<bool> ParseBoolWord(std::string_view text) {
  for (const char* yes : {"true", "1", "yes", "on"}) {
    if (SjisEqualsNoCase(text, yes)) return true;
  }
  for (const char* no : {"false", "0", "no", "off"}) {
    if (SjisEqualsNoCase(text, no)) return false;
  }
  return std::nullopt;
}

// Words the end of a refusal. The rule is asked first because it is narrower than the type; the
// type speaks only when there is no rule or the rule sets no limit. The text has to describe what
// RuleAllows and TypeAllows really accept.
std::string AllowedValuesText(const KeyItem& item) {
  const SettingRule* rule = FindSettingRule(item.key_name);
  // A setting without a row is treated like one whose rule allows anything, which leads to the
  // switch on the type below. The rule may therefore be dereferenced in the other cases, as those
  // are reached only when it exists.
  switch (rule ? rule->kind : kAnyValue) {
    case kWholeNumber:
      return "a whole number from " + RangeText(*rule);
    case kDecimal:
      return "a number from " + RangeText(*rule);
    case kPort:
      return "a port from 1 to 65535, or " + StandardPort();
    case kChoice: {
      std::string text = "one of";
      // The separator carries the opening quotation mark. It starts as a blank and a mark and
      // gains a comma after the first choice, so kSecurity gives: one of "none", "starttls",
      // "tls".
      const char* separator = " \"";
      for (std::string_view choice : rule->choices) {
        text += separator + Sjis(choice) + "\"";
        separator = ", \"";
      }
      return text;
    }
    case kNonEmpty:
      return "any text but an empty one";
    case kCommandLine:
      return "a program and its arguments, with every quotation mark closed (or nothing)";
    case kAnyValue:
      // Leaves this switch to let the type decide.
      break;
  }
  switch (item.type) {
    case ValueType::kBool:
      return "true or false";
    case ValueType::kInt:
      return "a whole number";
    case ValueType::kLines:
      return "any lines";
    case ValueType::kListControl:
      return "rows of tab-separated columns";
    default:
      return "any text";
  }
}

// Nullopt means that the value may be stored; otherwise the result is a complete sentence for the
// user. Nothing is changed here, so it can also serve to test a value without setting it.
std::optional<std::string> CheckSettingValue(const KeyItem& item, std::string_view value) {
  const SettingRule* rule = FindSettingRule(item.key_name);
  // Both tests must pass, and a setting without a rule needs only the first.
  if (TypeAllows(item.type, value) && (!rule || RuleAllows(*rule, value))) return std::nullopt;
  // The key name is converted because the value is already Shift_JIS and one message must not mix
  // encodings. For 動作間隔 set to 0 it reads: 動作間隔: "0" is not allowed; give a number from 0.1 to 60.
  return Utf8ToSjis(item.key_name) + ": \"" + std::string(value) + "\" is not allowed; give " +
         AllowedValuesText(item);
}

// Suggests up to count key names for a name that was not found, nearest first; the list is empty
// when nothing is close enough. The name is expected in UTF-8, like the key table. The views
// returned point to the table's names and are not copies.
std::vector<std::string_view> NearestKeyNames(std::string_view name, std::size_t count) {
  const std::u32string wanted = CodePoints(name);
  std::vector<std::pair<std::size_t, std::string_view>> scored;
  for (const KeyItem& item : KeyTable()) {
    // Only settings that are stored or last for the session are suggested; rows with another kind
    // of storage are passed over.
    if (item.storage != Storage::kStored && item.storage != Storage::kSessionOnly) continue;
    const std::u32string candidate = CodePoints(item.key_name);
    std::size_t distance = EditDistance(wanted, candidate);
    // A name that contains what was typed is close, however long it is.
    if (candidate.find(wanted) != std::u32string::npos && !wanted.empty()) distance = 1;
    // Longer names tolerate more errors: up to half their length, but at least two. FormTop has 7
    // characters and allows 3 edits. FormWindowState has 15 and allows 7, so a typed "Form", 11
    // edits away, is kept only because the containment test above set its distance to 1. An empty
    // name is kept out of that test, as it is contained in everything.
    if (distance <= std::max<std::size_t>(2, candidate.size() / 2)) {
      scored.emplace_back(distance, item.key_name);
    }
  }
  // Only the distance is compared, and the stable sort leaves equally close names in the order of
  // the key table, so the same typing error gives the same suggestions each time.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < scored.size() && i < count; ++i) names.push_back(scored[i].second);
  return names;
}

}  // namespace tovi
