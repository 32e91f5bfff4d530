/*
 * Ties each setting's key name to its place in the settings file, its value type and its default,
 * all as compile-time constants. The section constants below are shared by the rows of kTable, so
 * changing one moves every setting that uses it. KeyTable() hands the array out for walks such as
 * the check at load, and FindKey() hands out pointers into it. Being inline, the array is one
 * object for the whole program, so those pointers agree wherever they are used and stay valid
 * until exit.
 */
#pragma once
// The rows of the settings key table. They live in a header so that a key name written in the
// code is found in them while the program is compiled (see SettingKey); read them through
// KeyTable() and FindKey() otherwise.

#include "settings/key_table.h"

namespace tovi::key_table_rows {

using enum ValueType;

// Section names are part of the file format: a changed name makes the values already stored under
// the old one unfindable, and the settings fall back to their defaults. The doubled backslash is
// C++ escaping; the name in the file has one. IniDocument takes Shift_JIS, so callers convert
// section and entry name first, as the check at load does with Sjis().
inline constexpr std::string_view kBasic = "Form1\\基本設定";
// Besides its stored rows this section names three kSessionOnly rows, all with an empty entry
// name. They would share one entry if anything used them to address the file, so code that walks
// the table has to look at the storage before it builds an entry name, as the check at load does.
inline constexpr std::string_view kFilter = "Form1\\内蔵フィルター";
// Holds a single kLines row with entry name 31, which is spread over several entries: 31_ItemCount
// for the number of lines, then 31_Item0, 31_Item1 and so on. A plain read of entry 31 would not
// find the list.
inline constexpr std::string_view kRepeated = "Form1\\繰り返し文字の削除リスト";
// The only kInt row here, 送信URL文字数制限, has its non-empty stored value checked at load; the kBool
// rows are passed over there.
inline constexpr std::string_view kWeb = "Form1\\WEBフィルター";
// The backslash nests nothing: IniDocument compares section names whole, so this is a section of
// its own beside the web filter's, and a search in one does not reach the other. Its one row is a
// list control, stored as 72_c, 72_d0 and so on.
inline constexpr std::string_view kFavorites = "Form1\\WEBフィルター\\お気に入り";
// Used by one row, the switch for showing sent mail; the window's sizes are under the next name.
inline constexpr std::string_view kMonitor = "Form1\\動作モニター";
// Begins with Form, not Form1, and so is a different section from the one above although the rest
// of the name is the same. Entries 73 to 76, the split height and the three column widths, are
// looked for here; giving both constants one spelling would lose the sizes already stored.
inline constexpr std::string_view kMonitorLayout = "Form\\動作モニター";
// Mixes single values with two kLines rows, 37 and 66, whose lines are stored as separate entries
// such as 37_ItemCount and 37_Item0.
inline constexpr std::string_view kScript = "Form1\\スクリプト";
// Also named by the KPX row, whose entry name is the word KPXLines rather than a number. That row
// is kUnused, so its entry in an existing file is neither read nor written.
inline constexpr std::string_view kScriptKpx = "Form1\\スクリプト\\KPX";
// Ends like the built-in filters' section but begins with Form9, so the two are separate in the
// file. Entries 96 to 101 belong here; under the other name they would not be found.
inline constexpr std::string_view kNumbering = "Form9\\内蔵フィルター";
// Entry names here start at 200, while the numbers in the other sections end at 135. The numbers
// have gaps and the rows are not in numeric order, so check the whole group before giving a new
// setting a number: two rows with the same section and entry name would overwrite each other's
// value.
inline constexpr std::string_view kExtended = "Form1\\拡張";

// A row gives key name, section, entry name, type, default text and, when not kStored, the
// storage. Key names must match byte for byte: the full-width １ in メールは１回のみ送信 is not an ASCII 1.
// Among equal key names FindKey() keeps the first row. Entry names follow no pattern: sender
// addresses 2 to 4 are 127 to 129, but address 5 is 134, because 130 to 133 are sender names 2 to
// 5. Defaults are text even for numbers; MaxPageBytes, 8388608, is 8 * 1024 * 1024 bytes.
inline constexpr KeyItem kTable[] = {
    // Basic settings.
    {"POPサーバー", kBasic, "4", kText, ""},
    {"POPアカウント", kBasic, "5", kText, ""},
    {"POPパスワード", kBasic, "6", kProtectedText, ""},
    {"SMTPサーバー", kBasic, "13", kText, ""},
    {"SMTPアカウント", kBasic, "14", kText, ""},
    {"メールの削除", kBasic, "15", kBool, ""},
    {"携帯電話のメールアドレス", kBasic, "17", kText, ""},
    {"メールを送信しない", kBasic, "28", kBool, ""},
    {"重要なメールとして送信する", kBasic, "30", kBool, ""},
    {"FormTop", kBasic, "38", kInt, ""},
    {"FormLeft", kBasic, "39", kInt, ""},
    {"FormHeight", kBasic, "40", kInt, ""},
    {"FormWidth", kBasic, "41", kInt, ""},
    {"ウインドウの位置と大きさを記憶する", kBasic, "42", kBool, ""},
    {"メールは１回のみ送信", kBasic, "45", kBool, ""},
    {"Tovi起動文字", kBasic, "62", kText, "#"},
    {"Toviメールアドレス", kBasic, "64", kText, ""},
    {"メール発信時のメールアドレス", kBasic, "79", kText, ""},
    {"発信者の名前", kBasic, "80", kText, ""},
    {"メール発信時のメールアドレス2", kBasic, "127", kText, ""},
    {"メール発信時のメールアドレス3", kBasic, "128", kText, ""},
    {"メール発信時のメールアドレス4", kBasic, "129", kText, ""},
    {"メール発信時のメールアドレス5", kBasic, "134", kText, ""},
    {"発信者の名前2", kBasic, "130", kText, ""},
    {"発信者の名前3", kBasic, "131", kText, ""},
    {"発信者の名前4", kBasic, "132", kText, ""},
    {"発信者の名前5", kBasic, "133", kText, ""},
    {"動作間隔", kBasic, "84", kText, ""},
    {"POP-PORT", kBasic, "85", kText, ""},
    {"SMTP-PORT", kBasic, "86", kText, ""},
    {"アクセレーション1", kBasic, "87", kText, ""},
    {"アクセレーション2", kBasic, "88", kText, ""},
    {"FormWindowState", kBasic, "89", kInt, ""},
    {"ログ削除条件", kBasic, "91", kText, "1000"},
    {"WebNoDownLoad", kBasic, "92", kBool, ""},
    {"Errors-To", kBasic, "103", kText, ""},
    {"SendBeforeRead", kBasic, "104", kBool, "false"},
    {"SendBeforeReadPopServer", kBasic, "105", kText, ""},
    {"SendBeforeReadUser", kBasic, "123", kText, ""},
    {"SendBeforeReadPass", kBasic, "124", kProtectedText, ""},
    {"SendBeforeReadPort", kBasic, "125", kText, "標準"},
    {"終了ボタンでタスクトレイに入れる", kBasic, "110", kBool, "true"},
    {"自動登録スクリプトは有効", kBasic, "111", kBool, "true"},
    {"制御用パスワード", kBasic, "119", kProtectedText, ""},
    {"起動と同時に動作を開始する", kBasic, "122", kBool, "false"},
    {"MultiRegForMailCmd", kBasic, "126", kBool, "false"},

    // Built-in filters.
    {"携帯電話の会社", kFilter, "1", kText, ""},
    {"最大文字数", kFilter, "2", kText, ""},
    {"最大分割数", kFilter, "3", kText, ""},
    {"改行コードを削除する", kFilter, "7", kBool, ""},
    {"改行文字", kFilter, "8", kText, ""},
    {"改行文字用Visible", kFilter, "9", kBool, ""},
    {"罫線を削除", kFilter, "10", kBool, ""},
    {"スペースを削除", kFilter, "11", kBool, ""},
    {"URLを削除", kFilter, "12", kBool, ""},
    {"返信行を削除", kFilter, "16", kBool, ""},
    {"詳細情報はメール本文に含ませて送信する", kFilter, "18", kBool, ""},
    {"詳細情報を記録したメールを追加して送信する", kFilter, "19", kBool, ""},
    {"メールの先頭に追加", kFilter, "20", kBool, ""},
    {"メールの最後に追加", kFilter, "21", kBool, ""},
    {"エラーが発生しても確認用ダイアログを表示しない", kFilter, "22", kBool, ""},
    {"繰り返し文字列を削除する", kFilter, "23", kBool, ""},
    {"連続送信時のディレイ", kFilter, "24", kInt, ""},
    {"送信Noを送信者のメールアドレスに割り込ませる", kFilter, "25", kBool, ""},
    {"句読点の「。」は削除する", kFilter, "27", kBool, ""},
    {"適用したスクリプト名を記入する", kFilter, "29", kBool, ""},
    {"リンクを表す文字", kFilter, "32", kText, ""},
    {"スクリプト名の表示文字数を制限する", kFilter, "48", kBool, ""},
    {"カクリプト名記入時の文字数制限", kFilter, "49", kText, ""},
    {"J-PHONE用に最適化", kFilter, "54", kBool, ""},
    {"全角→半角変換を最適化", kFilter, "55", kBool, ""},
    {"J-PHONE用の設定を表示する", kFilter, "57", kBool, ""},
    {"汎用全角半角変換", kFilter, "58", kBool, "true"},
    {"メール詳細情報を付け加える", kFilter, "63", kBool, "true"},
    {"TABを削除", kFilter, "65", kBool, "true"},
    {"通し番号", kFilter, "90", kBool, ""},
    {"メールを強制削除", kFilter, "102", kBool, "true"},
    {"特殊文字削除", kFilter, "107", kBool, "true"},
    {"メールアドレス付け替え", kFilter, "108", kBool, "true"},
    {"繰り返し文字をまとめる", kFilter, "112", kBool, "false"},
    {"添付ファイル名", kFilter, "113", kBool, "false"},
    {"タイトル入れ", kFilter, "114", kBool, "false"},
    {"送信者入れ", kFilter, "115", kBool, "false"},
    {"添付ファイル文字制限", kFilter, "116", kText, "10"},
    {"タイトル入れ文字制限", kFilter, "117", kText, "10"},
    {"送信者入れ文字制限", kFilter, "118", kText, "10"},
    // Options of the filter page that are never stored and start switched on.
    {"顔文字を削除する", kFilter, "", kBool, "true", Storage::kSessionOnly},
    {"かっこ付き形容詞を削除する", kFilter, "", kBool, "true", Storage::kSessionOnly},
    {"句読点変換", kFilter, "", kBool, "true", Storage::kSessionOnly},

    {"繰り返し文字列の削除リスト", kRepeated, "31", kLines, ""},

    // Web filter.
    {"IFRAMEタグを解析してリンクを生成する", kWeb, "33", kBool, ""},
    {"送信するURLの文字数を制限する", kWeb, "67", kBool, "true"},
    {"送信URL文字数制限", kWeb, "68", kInt, "50"},
    {"Edit26Visible", kWeb, "69", kBool, "true"},
    {"UpDown4Visible", kWeb, "70", kBool, "true"},
    {"Web差分を出力する", kWeb, "93", kBool, ""},
    {"Web差分からフォームを除外", kWeb, "94", kBool, ""},
    {"自動処理時にウェブ更新なければ送信しない", kWeb, "95", kBool, ""},
    {"お気に入り", kFavorites, "72", kListControl, ""},

    // Monitor.
    {"送信したメールの内容も表示する", kMonitor, "71", kBool, "true"},
    {"動作モニターウインドウ分割高", kMonitorLayout, "73", kInt, ""},
    {"モニタウインドウ幅1", kMonitorLayout, "74", kInt, ""},
    {"モニタウインドウ幅2", kMonitorLayout, "75", kInt, ""},
    {"モニタウインドウ幅3", kMonitorLayout, "76", kInt, ""},

    // Script workshop.
    {"デバッグ用メールアドレス", kScript, "34", kText, ""},
    {"デバッグ用メール差出人", kScript, "35", kText, ""},
    {"デバッグ用メール件名", kScript, "36", kText, ""},
    {"デバッグ用URL", kScript, "37", kLines, ""},
    {"デバッグ用タイトル", kScript, "66", kLines, ""},
    {"デバッグ用の設定ウインドウの大きさ", kScript, "43", kInt, "129"},
    {"デバッグKPX実行後画面切替", kScript, "44", kBool, ""},
    {"デバッグ用モニタ上段の高さ", kScript, "46", kInt, ""},
    {"スクリプト用エディターのフォントサイズ", kScript, "51", kInt, ""},
    {"デバッグ用メニュー起動コマンド", kScript, "81", kText, ""},
    {"KPXオプション", kScript, "82", kText, ""},
    {"携帯電話の一行文字数", kScript, "120", kInt, "20"},
    {"ワードラップしない", kScript, "121", kBool, "true"},
    {"KPX実行後に自動的に内蔵フィルターを実行", kScriptKpx, "59", kBool, "true"},
    {"実行時にデバッグ情報を消去", kScriptKpx, "109", kBool, "true"},
    {"KPX作者名", kScriptKpx, "135", kText, ""},

    // Address numbering, kept for its dialog.
    {"送信開始番号0", kNumbering, "96", kBool, "false"},
    {"送信開始番号1", kNumbering, "97", kBool, "true"},
    {"ドメイン名", kNumbering, "98", kText, ""},
    {"メールアカウント名の文字数制限をする", kNumbering, "99", kBool, "true"},
    {"メールアカウント名の制限文字数", kNumbering, "100", kInt, ""},
    {"メールアカウント部のドット削除", kNumbering, "101", kBool, "false"},

    // Declared and never read.
    {"スクリプト登録ウインドウの大きさ", "Form1\\スクリプト登録", "47", kInt, "", Storage::kUnused},
    {"原文", "Form1\\スクリプト\\原文", "50", kText, "", Storage::kUnused},
    {"フィルター通過後の文", "Form1\\スクリプト\\フィルター通過後", "52", kText, "",
     Storage::kUnused},
    {"KPX", kScriptKpx, "KPXLines", kText, "", Storage::kUnused},
    {"KPX登録", "Form1\\KPX登録", "77", kText, "", Storage::kUnused},
    {"KPX有効", "Form1\\KPX登録\\Enable", "78", kText, "", Storage::kWrittenEmpty},

    // Settings this program adds.
    {"POP-Security", kExtended, "200", kText, "none"},
    {"SMTP-Security", kExtended, "201", kText, "none"},
    {"SMTP-AuthUser", kExtended, "202", kText, ""},
    {"SMTP-AuthPass", kExtended, "203", kProtectedText, ""},
    {"CAFile", kExtended, "204", kText, ""},
    {"AllowedCommandSenders", kExtended, "205", kLines, ""},
    {"AllowScriptPrograms", kExtended, "206", kBool, "false"},
    {"DevelopmentServer", kExtended, "207", kText, "192.168.10.2"},
    {"LocalNetworkServer", kExtended, "208", kText, "192.168.10.3"},
    {"DistributionServer", kExtended, "209", kText, ""},
    {"DistributionPort", kExtended, "210", kText, "標準"},
    {"DistributionUser", kExtended, "211", kText, ""},
    {"DistributionPassword", kExtended, "212", kProtectedText, ""},
    {"DistributionPassive", kExtended, "213", kBool, "true"},
    {"DistributionSecurity", kExtended, "214", kText, "none"},
    // Binding phone commands to more than the From line.
    {"CommandPasswordRequired", kExtended, "215", kBool, "false"},
    {"CommandAuthServId", kExtended, "216", kText, ""},
    {"AllowLocalAddresses", kExtended, "217", kBool, "false"},
    // The web page's HOME and 検索: there is no system start or search page to fall back on.
    {"WebHomePage", kExtended, "230", kText, "about:blank"},
    {"WebSearchPage", kExtended, "231", kText, "https://duckduckgo.com/"},
    // Limits on outside input (bytes; seconds for the script time).
    {"MaxPageBytes", kExtended, "224", kInt, "8388608"},
    {"MaxMailBytes", kExtended, "225", kInt, "16777216"},
    {"MaxDownloadBytes", kExtended, "226", kInt, "1048576"},
    {"ScriptTimeLimit", kExtended, "227", kInt, "10"},
    {"MaxScriptBytes", kExtended, "228", kInt, "33554432"},
    // IMAP as the receive protocol, push by IDLE, and OAuth2 sign-in.
    {"ReceiveProtocol", kExtended, "240", kText, "pop3"},
    {"IMAP-Folder", kExtended, "241", kText, "INBOX"},
    {"IMAP-Idle", kExtended, "242", kBool, "true"},
    {"IMAP-MarkSeen", kExtended, "243", kBool, "false"},
    {"OAuthTokenCommand", kExtended, "244", kText, ""},
};

}  // namespace tovi::key_table_rows
