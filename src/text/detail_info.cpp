/*
 * Builds the texts that tell the recipient about a relayed mail: header fields put in front of the
 * body, or a separate detail piece stored in Pieces. AddDetailInfo works out the piece's slot and
 * the mail total, which DetailPieceText then prints, so the text must be split before it runs.
 * Numbered sender addresses and the carrier table stand apart from this and keep no state. Labels
 * pass through Sjis, and cuts count bytes of the Shift_JIS text.
 */
#include "text/detail_info.h"

#include <algorithm>
#include <array>

#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr int kDefaultDetailLimit = 10;

// A negative limit becomes 0 first, since the cast to size_t would turn it into a huge length and
// nothing would be cut.
std::string Cut(std::string_view text, int limit) {
  return SjisSafeCut(text, static_cast<std::size_t>(std::max(limit, 0)));
}

void ShortenInPlace(std::string& text, int limit) {
  if (text.size() >= static_cast<std::size_t>(std::max(limit, 0))) text = Cut(text, limit);
}

// The omission mark comes on top of the limit: with a limit of 50, a URL of 50 bytes stays whole,
// while one of 51 is cut and then gets the mark.
std::string AddressLine(std::string_view url, const DetailPieceOptions& options) {
  if (options.limit_url && url.size() > static_cast<std::size_t>(std::max(options.url_limit, 0))) {
    return Cut(url, options.url_limit) + Sjis("...（省略）");
  }
  return std::string(url);
}

// CarrierNames gives the entries in this order. The names are converted by Sjis when used, so
// callers compare and receive Shift_JIS.
constexpr std::array<std::pair<std::string_view, int>, 8> kCarriers = {{
    {"J-PHONE", 384},
    {"TUKA", 314},
    {"i-mode", 500},
    {"ASTEL", 940},
    {"AU", 1840},
    {"Docomo PHS", 3000},
    {"H''", 4840},
    {"その他", 100},
}};

}  // namespace

int DetailLimitFromText(std::string_view text) { return ParseIntOr(text, kDefaultDetailLimit); }

std::string AddInlineDetail(std::string_view text, std::string& subject, std::string& sender_name,
                            const std::vector<std::string>& attachment_names,
                            const InlineDetailOptions& options) {
  // Both strings are shortened even when their header parts are switched off, because the caller
  // goes on using them.
  ShortenInPlace(subject, options.title_limit);
  ShortenInPlace(sender_name, options.sender_limit);
  std::string out(text);
  // Each part goes in front of what is already there, so the steps run in the reverse of the
  // reading order: the sender, added last, comes first.
  if (options.attachments) {
    out = Sjis("【添付ファイル:") + std::string(TrimBlanks(JoinLines(attachment_names))) +
          Sjis("】") + out;
  }
  if (options.title) out = Sjis("【件名:") + Cut(subject, options.title_limit) + Sjis("】") + out;
  if (options.sender) {
    out = Sjis("【送信者:") + Cut(sender_name, options.sender_limit) + Sjis("】") + out;
  }
  return out;
}

std::string DetailPieceText(const DetailSource& source, const DetailPieceOptions& options,
                            int total, bool cut) {
  std::string text = "\n";
  // The web title alone chooses the layout; a page with an empty title would be described as a
  // mail.
  if (!source.web_title.empty()) {
    text += Sjis("【タイトル】") + "\n" + std::string(source.web_title) + "\n";
    text += Sjis("【コマンド受付】") + "\n" + options.tovi_address + "\n";
    text += Sjis("【URL】") + "\n" + AddressLine(source.web_url, options) + "\n";
  } else {
    text += Sjis("【タイトル】") + "\r\n" + std::string(source.subject) + "\r\n";
    text += Sjis("【送信者】") + "\r\n" + std::string(source.sender_name) + " <" +
            std::string(source.sender_address) + ">\r\n";
    if (source.attachment_names && !source.attachment_names->empty()) {
      text += Sjis("【添付ファイル】") + "\n";
      for (const std::string& name : *source.attachment_names) text += name + "\n";
    }
  }
  text += Sjis("【") + std::to_string(total) + Sjis("分割】");
  if (cut) text += "\r\n" + Sjis("これ以降はカットされました");
  if (options.list_scripts) {
    text += "\r\n" + Sjis("【適用KPX】") + "\n";
    // A null list and an empty one both print the "none" entry.
    if (!source.applied_scripts || source.applied_scripts->empty()) {
      text += Sjis("　なし");
    } else {
      for (const std::string& name : *source.applied_scripts) text += name + "\n";
    }
  }
  return text;
}

// Must run after the text pieces are stored, as it relies on their count. With text in slots 2 to
// 4, first mode fills slot 1 and returns 4; with text in slots 1 to 3, last mode fills slot 4 and
// also returns 4. When every slot is taken, last mode adds nothing and returns the old count.
int AddDetailInfo(const DetailSource& source, const DetailPieceOptions& options, Pieces& pieces) {
  const int count = pieces.PieceCount();
  // First: slot 1 was left free, so the count already includes it (at least the detail piece
  // itself when the text was empty). Last: one more mail after the text pieces.
  const int slot = options.first ? 1 : count + 1;
  const int total = options.first ? std::max(count, 1) : count + 1;
  if (slot > kPieceSlots) return count;  // no 51st slot
  pieces.set_piece(slot, DetailPieceText(source, options, total, pieces.cut_flag()));
  return total;
}

// Without a closing bracket, everything after the opening one is taken. The result is a view into
// the argument, so it must not outlive that text.
std::string_view BareAddress(std::string_view address) {
  std::size_t open = address.find('<');
  if (open == std::string_view::npos) return address;
  std::size_t close = address.find('>', open + 1);
  if (close == std::string_view::npos) return address.substr(open + 1);
  return address.substr(open + 1, close - open - 1);
}

NumberedAddressResult NumberedAddress(int n, std::string_view sender_address,
                                      std::string_view forced_address,
                                      const NumberingOptions& options) {
  NumberedAddressResult result{std::string(sender_address), false};
  if (!options.enabled) return result;
  if (options.domain.empty()) {
    result.missing_domain = true;
    return result;
  }
  // Pieces count from 1, so piece 1 is numbered 0 when numbering starts at zero.
  const std::string number = std::to_string(options.start_at_zero ? n - 1 : n);
  if (options.use_forced_address && !forced_address.empty()) {
    result.relay_from = number + "." + std::string(forced_address) + "@" + options.domain;
    return result;
  }
  std::string account = SjisReplaceAll(BareAddress(sender_address), "@", "");
  if (options.remove_dots) account = SjisReplaceAll(account, ".", "");
  account = number + "." + account;
  if (options.limit_account) {
    // The limit counts the number and its dot too: 6 leaves "2.user". A limit of 2 leaves "2.",
    // whose final dot is then dropped so that it does not stand before the @.
    if (options.account_limit >= 1) account = Cut(account, options.account_limit);
    if (!account.empty() && account.back() == '.') account.pop_back();
  }
  result.relay_from = account + "@" + options.domain;
  return result;
}

std::optional<int> CarrierMaxChars(std::string_view carrier) {
  for (const auto& [name, size] : kCarriers) {
    if (carrier == Sjis(name)) return size;
  }
  return std::nullopt;
}

std::vector<std::string> CarrierNames() {
  std::vector<std::string> names;
  for (const auto& carrier : kCarriers) names.push_back(Sjis(carrier.first));
  return names;
}

// An empty domain turns numbering off, with the message only if it had been on. A domain that is
// filled in turns numbering on, even if it was off before.
NumberingDialogOutcome CloseNumberingDialog(std::string_view domain, bool numbering_on) {
  if (domain.empty()) return {false, numbering_on};
  return {true, false};
}

const std::string& NumberingNeedsDomainMessage() {
  return Sjis(
      "ドメイン名を指定する必要があります\n\rこの設定を使いたい場合は再度【設定】ボタンを押して設定"
      "してください\n\r現在、設定はToviによって無効にされています");
}

}  // namespace tovi
