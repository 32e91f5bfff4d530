#include "settings/setting_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "text/code_page.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

using enum RuleKind;

constexpr std::string_view kCarriers[] = {"J-PHONE", "TUKA",       "i-mode", "ASTEL",
                                          "AU",      "Docomo PHS", "H''",    "その他"};
constexpr std::string_view kLineBreaks[] = {"削除する", "■に置換え", "|に置換え", ".に置換え",
                                            "◆に置換え"};
constexpr std::string_view kSecurity[] = {"none", "starttls", "tls"};
constexpr double kPortMax = 65535;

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
    {.key_name = "DistributionPort",
     .kind = kPort,
     .meaning = "port of the script distribution server"},
    {.key_name = "DistributionSecurity",
     .kind = kChoice,
     .choices = kSecurity,
     .meaning = "TLS of the script distribution server: none, starttls or tls"},
};

const std::string& StandardPort() { return Sjis("標準"); }

std::string NumberText(double number) {
  if (number == std::floor(number)) return std::to_string(static_cast<long long>(number));
  std::string text = std::to_string(number);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

std::string RangeText(const SettingRule& rule) {
  return NumberText(rule.minimum) + " to " + NumberText(rule.maximum);
}

bool InRange(const SettingRule& rule, double number) {
  return number >= rule.minimum && number <= rule.maximum;
}

bool WholeNumberAllowed(const SettingRule& rule, std::string_view value) {
  std::optional<int> number = ParseInt(value);
  return number && InRange(rule, *number);
}

bool RuleAllows(const SettingRule& rule, std::string_view value) {
  switch (rule.kind) {
    case kAnyValue:
      return true;
    case kWholeNumber:
      return WholeNumberAllowed(rule, value);
    case kDecimal: {
      std::optional<double> number = ParseDecimal(value);
      return number && InRange(rule, *number);
    }
    case kPort:
      return value == StandardPort() ||
             WholeNumberAllowed({.minimum = 1, .maximum = kPortMax}, value);
    case kChoice:
      return std::any_of(rule.choices.begin(), rule.choices.end(),
                         [&](std::string_view choice) { return value == Sjis(choice); });
  }
  return false;
}

bool TypeAllows(ValueType type, std::string_view value) {
  if (type == ValueType::kBool) return ParseBoolWord(value).has_value();
  if (type == ValueType::kInt) return ParseInt(value).has_value();
  return true;
}

std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out.push_back(point);
    i += length;
  }
  return out;
}

char32_t Folded(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

std::size_t EditDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      std::size_t cost = Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

const SettingRule* FindSettingRule(std::string_view key_name) {
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::string_view, const SettingRule*>;
    for (const auto& rule : kRules) map->emplace(rule.key_name, &rule);
    return map;
  }();
  auto it = index->find(key_name);
  return it == index->end() ? nullptr : it->second;
}

std::optional<bool> ParseBoolWord(std::string_view text) {
  for (const char* yes : {"true", "1", "yes", "on"}) {
    if (SjisEqualsNoCase(text, yes)) return true;
  }
  for (const char* no : {"false", "0", "no", "off"}) {
    if (SjisEqualsNoCase(text, no)) return false;
  }
  return std::nullopt;
}

std::string AllowedValuesText(const KeyItem& item) {
  const SettingRule* rule = FindSettingRule(item.key_name);
  switch (rule ? rule->kind : kAnyValue) {
    case kWholeNumber:
      return "a whole number from " + RangeText(*rule);
    case kDecimal:
      return "a number from " + RangeText(*rule);
    case kPort:
      return "a port from 1 to 65535, or " + StandardPort();
    case kChoice: {
      std::string text = "one of";
      const char* separator = " \"";
      for (std::string_view choice : rule->choices) {
        text += separator + Sjis(choice) + "\"";
        separator = ", \"";
      }
      return text;
    }
    case kAnyValue:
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

std::optional<std::string> CheckSettingValue(const KeyItem& item, std::string_view value) {
  const SettingRule* rule = FindSettingRule(item.key_name);
  if (TypeAllows(item.type, value) && (!rule || RuleAllows(*rule, value))) return std::nullopt;
  return Utf8ToSjis(item.key_name) + ": \"" + std::string(value) + "\" is not allowed; give " +
         AllowedValuesText(item);
}

std::vector<std::string_view> NearestKeyNames(std::string_view name, std::size_t count) {
  const std::u32string wanted = CodePoints(name);
  std::vector<std::pair<std::size_t, std::string_view>> scored;
  for (const KeyItem& item : KeyTable()) {
    if (item.storage != Storage::kStored && item.storage != Storage::kSessionOnly) continue;
    const std::u32string candidate = CodePoints(item.key_name);
    std::size_t distance = EditDistance(wanted, candidate);
    // A name that contains what was typed is close, however long it is.
    if (candidate.find(wanted) != std::u32string::npos && !wanted.empty()) distance = 1;
    if (distance <= std::max<std::size_t>(2, candidate.size() / 2)) {
      scored.emplace_back(distance, item.key_name);
    }
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < scored.size() && i < count; ++i) names.push_back(scored[i].second);
  return names;
}

}  // namespace tovi
