/*
 * Turns a label of the debug panel into the script lines its drop inserts. SnippetLines picks the
 * form by kind, and the helpers build the line around a value that Literal has made fit for a
 * quoted string. Captions and hints come from one table, kept as source text and converted by Sjis
 * when asked for.
 */
#include "workshop/workshop_snippets.h"

#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr std::string_view kMailHint =
    "ここをドラッグしてメモへドロップすれば動作条件が書かれた命令を自動的に挿入することができます";

struct SnippetLabelText {
  SnippetKind kind;
  std::string_view caption;
  std::string_view hint;
};

// Looked up by kind, so the order is free except for the first entry, which LabelOf returns for a
// kind not in the table.
constexpr SnippetLabelText kLabels[] = {
    {SnippetKind::kMailAddress, "メールアドレス", kMailHint},
    {SnippetKind::kSenderName, "差出人名", kMailHint},
    {SnippetKind::kSubject, "件名", kMailHint},
    {SnippetKind::kWebAddress, "アドレス", ""},
    {SnippetKind::kWebTitle, "タイトル", ""},
    {SnippetKind::kMenuCommand, "ﾒﾆｭｰ起動用ｺﾏﾝﾄﾞ", ""},
    {SnippetKind::kKpxOption, "KPXオプション",
     "ここをドラッグして右側のエリアへドロップすることでKPXOption設定用の命令を挿入できます"},
    {SnippetKind::kCategory, "分類", ""},
};

const SnippetLabelText& LabelOf(SnippetKind kind) {
  for (const SnippetLabelText& label : kLabels) {
    if (label.kind == kind) return label;
  }
  return kLabels[0];
}

// The value inside a quoted literal of one line. CR, LF and the quote are never trail bytes,
// so the value is walked byte by byte.
std::string Literal(std::string_view value) {
  // For example, "it's" followed by CR LF and "ok" becomes "it''sok".
  std::string out;
  for (char c : value) {
    if (c == '\r' || c == '\n') continue;
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// The script goes on only when the variable contains the value: "news" with MailSubject gives "if
// Pos('news',MailSubject)=0 then exit;". The variable is inserted as it is, being a name in the
// script and not a literal.
std::string PosCondition(std::string_view value, std::string_view variable) {
  return "  if Pos('" + Literal(value) + "'," + std::string(variable) + ")=0 then exit;";
}

// The first line leaves the script unless the command matches; the second tests the option and
// ends in "..." for the user to fill in.
std::vector<std::string> MenuLines(const std::string& menu) {
  MenuCall call = SplitMenuCall(menu);
  // An input without a command word gives the run a stand-in word; the snippet names none.
  if (!menu.starts_with(call.command)) call.command.clear();
  return {"  if MenuCheck('" + Literal(call.command) + "')=false then exit;",
          "  if MenuArg(1)='" + Literal(call.option) + "' then ... "};
}

}  // namespace

const std::string& SnippetCaption(SnippetKind kind) { return Sjis(LabelOf(kind).caption); }

const std::string& SnippetHint(SnippetKind kind) { return Sjis(LabelOf(kind).hint); }

// The conditions and the menu lines use the debug inputs, the category line uses only `category`,
// and the option setter has a fixed text with sample options.
std::vector<std::string> SnippetLines(SnippetKind kind, const WorkshopInputs& inputs,
                                      std::string_view category) {
  switch (kind) {
    case SnippetKind::kMailAddress:
      return {PosCondition(inputs.sender_address, "MailAddress")};
    case SnippetKind::kSenderName:
      return {PosCondition(inputs.sender_name, "PersonName")};
    case SnippetKind::kSubject:
      return {PosCondition(inputs.subject, "MailSubject")};
    case SnippetKind::kWebAddress:
      return {PosCondition(inputs.url, "WebURL")};
    case SnippetKind::kWebTitle:
      return {PosCondition(inputs.title, "WebTitle")};
    case SnippetKind::kMenuCommand:
      return MenuLines(inputs.menu);
    case SnippetKind::kKpxOption:
      return {Sjis("  SetKPXOption('オプション1,オプション2,...')")};
    case SnippetKind::kCategory:
      return {"  Category('" + Literal(category) + "');"};
  }
  return {};
}

// The list is converted once, on the first call, and lives until the program ends, so callers may
// keep the reference.
const std::vector<std::string>& ScriptCategories() {
  static const std::vector<std::string> categories = [] {
    std::vector<std::string> sjis;
    for (std::string_view name :
         {"ウェブ", "サークル", "ショッピング", "スポーツ", "ニュース", "パソコン", "ビジネス",
          "ファッション", "レジャー", "レストラン", "教育・研究", "銀行・金融", "芸術", "芸能",
          "趣味", "政治", "登録", "汎用", "旅行"}) {
      sjis.push_back(Sjis(name));
    }
    return sjis;
  }();
  return categories;
}

}  // namespace tovi
