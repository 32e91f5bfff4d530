// The line each label of the debug panel inserts when dropped on the script editor, from the
// debug inputs, and the categories of "分類".

#include "workshop/workshop_snippets.h"

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Checks the script lines built for each snippet kind by passing known debug values to
// SnippetLines and comparing whole lines, quotes and spacing included. Values go in as Shift_JIS
// and results are mostly converted back to UTF-8, so expectations can be written as plain source
// literals. The sample inputs built here serve the table-driven test; the other tests fill their
// own WorkshopInputs to isolate one edge case each. Captions, hints and the category list are
// checked against literal text in the same way.
WorkshopInputs Inputs() {
  WorkshopInputs inputs;
  inputs.sender_address = "shop@example.jp";
  inputs.sender_name = Utf8ToSjis("鈴木一郎");
  inputs.subject = Utf8ToSjis("会議の件");
  // The address carries a CR LF pair and the title a lone LF, so both forms of line break have to
  // be removed.
  inputs.url = "http://example.jp/\r\nnews/";
  inputs.title = Utf8ToSjis("今日の\nニュース");
  // Two blanks, so the expected lines show that only the first one splits: 'NEWS' becomes the
  // command and 'sports today' stays whole as the argument.
  inputs.menu = Utf8ToSjis("NEWS sports today");
  return inputs;
}

// Keeps the order and number of lines, so comparing the resulting vectors also catches an extra or
// absent line.
std::vector<std::string> Utf8(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(SjisToUtf8(line));
  return out;
}

TEST(WorkshopSnippets, EachLabelInsertsItsLineWithTheDebugValue) {
  struct Case {
    SnippetKind kind;
    const char* caption;
    std::vector<std::string> lines;
  };
  // The category row takes its value from the third argument of SnippetLines rather than from the
  // inputs, and the option row expects fixed text that uses neither.
  const Case kCases[] = {
      {SnippetKind::kMailAddress,
       "メールアドレス",
       {"  if Pos('shop@example.jp',MailAddress)=0 then exit;"}},
      {SnippetKind::kSenderName, "差出人名", {"  if Pos('鈴木一郎',PersonName)=0 then exit;"}},
      {SnippetKind::kSubject, "件名", {"  if Pos('会議の件',MailSubject)=0 then exit;"}},
      // The page address and title lose the line breaks of their inputs.
      {SnippetKind::kWebAddress,
       "アドレス",
       {"  if Pos('http://example.jp/news/',WebURL)=0 then exit;"}},
      {SnippetKind::kWebTitle, "タイトル", {"  if Pos('今日のニュース',WebTitle)=0 then exit;"}},
      {SnippetKind::kMenuCommand,
       "ﾒﾆｭｰ起動用ｺﾏﾝﾄﾞ",
       {"  if MenuCheck('NEWS')=false then exit;", "  if MenuArg(1)='sports today' then ... "}},
      {SnippetKind::kKpxOption, "KPXオプション", {"  SetKPXOption('オプション1,オプション2,...')"}},
      {SnippetKind::kCategory, "分類", {"  Category('ニュース');"}},
  };
  // A new snippet kind without a row changes the count and stops the test here, before the loop
  // could pass on an incomplete table.
  ASSERT_EQ(std::size(kCases), std::size(kSnippetKinds));
  for (const Case& c : kCases) {
    EXPECT_EQ(Utf8(SnippetLines(c.kind, Inputs(), Sjis("ニュース"))), c.lines) << c.caption;
    EXPECT_EQ(SjisToUtf8(SnippetCaption(c.kind)), c.caption);
  }
}

TEST(WorkshopSnippets, EmptyInputsGiveEmptyLiterals) {
  const WorkshopInputs empty;
  // A condition on an empty text: the script then always exits, as an empty search never hits.
  EXPECT_EQ(Utf8(SnippetLines(SnippetKind::kMailAddress, empty, "")),
            std::vector<std::string>{"  if Pos('',MailAddress)=0 then exit;"});
  // No command word: the snippet names none rather than the run's stand-in word.
  EXPECT_EQ(Utf8(SnippetLines(SnippetKind::kMenuCommand, empty, "")),
            (std::vector<std::string>{"  if MenuCheck('')=false then exit;",
                                      "  if MenuArg(1)='' then ... "}));
  // With the blank at position 0, nothing precedes the split, so the command is empty rather than
  // 'today'.
  WorkshopInputs blank_first;
  blank_first.menu = " today";
  EXPECT_EQ(SnippetLines(SnippetKind::kMenuCommand, blank_first, "")[0],
            "  if MenuCheck('')=false then exit;");
}

TEST(WorkshopSnippets, TheMenuInputSplitsAtTheFirstBlankOfEitherWidth) {
  WorkshopInputs inputs;
  // The full-width blank comes first and takes two bytes in Shift_JIS, both of which must go; the
  // later ASCII blank remains inside '東京 明日'.
  inputs.menu = Utf8ToSjis("天気　東京 明日");
  EXPECT_EQ(Utf8(SnippetLines(SnippetKind::kMenuCommand, inputs, "")),
            (std::vector<std::string>{"  if MenuCheck('天気')=false then exit;",
                                      "  if MenuArg(1)='東京 明日' then ... "}));
  // Without a blank the whole input is the command, and the argument line is still produced with
  // an empty literal.
  inputs.menu = "ECHO";
  EXPECT_EQ(Utf8(SnippetLines(SnippetKind::kMenuCommand, inputs, "")),
            (std::vector<std::string>{"  if MenuCheck('ECHO')=false then exit;",
                                      "  if MenuArg(1)='' then ... "}));
}

TEST(WorkshopSnippets, AQuoteInAValueIsDoubledSoTheLiteralHoldsIt) {
  WorkshopInputs inputs;
  inputs.sender_name = "O'Brien";
  EXPECT_EQ(SnippetLines(SnippetKind::kSenderName, inputs, "")[0],
            "  if Pos('O''Brien',PersonName)=0 then exit;");
  // "ソ" has the trail byte 0x5C and "表" too: double-byte characters pass untouched.
  inputs.subject = Utf8ToSjis("ソフト表'");
  // The value ends in a quote, so its doubled pair is followed by the closing quote of the
  // literal, giving three in a row.
  EXPECT_EQ(SjisToUtf8(SnippetLines(SnippetKind::kSubject, inputs, "")[0]),
            "  if Pos('ソフト表''',MailSubject)=0 then exit;");
}

TEST(WorkshopSnippets, TheCategorySelectorOffersNineteenCategories) {
  const std::vector<std::string> expected = {
      "ウェブ",     "サークル",   "ショッピング", "スポーツ", "ニュース",
      "パソコン",   "ビジネス",   "ファッション", "レジャー", "レストラン",
      "教育・研究", "銀行・金融", "芸術",         "芸能",     "趣味",
      "政治",       "登録",       "汎用",         "旅行"};
  // Vector equality fixes the order of the categories as well as their names.
  EXPECT_EQ(Utf8(ScriptCategories()), expected);
  for (const std::string& category : ScriptCategories()) {
    // Both sides stay in Shift_JIS here: the category is joined to ASCII text, whose bytes are the
    // same in either encoding.
    EXPECT_EQ(SnippetLines(SnippetKind::kCategory, {}, category),
              std::vector<std::string>{"  Category('" + category + "');"});
  }
}

TEST(WorkshopSnippets, TheMailAndOptionLabelsCarryTheirHints) {
  const std::string mail_hint =
      "ここをドラッグしてメモへドロップすれば動作条件が書かれた命令を自動的に挿入することができま"
      "す";
  // The three mail kinds share one hint, so a change to the wording for one of them alone fails
  // here.
  for (SnippetKind kind :
       {SnippetKind::kMailAddress, SnippetKind::kSenderName, SnippetKind::kSubject}) {
    EXPECT_EQ(SjisToUtf8(SnippetHint(kind)), mail_hint);
  }
  EXPECT_EQ(
      SjisToUtf8(SnippetHint(SnippetKind::kKpxOption)),
      "ここをドラッグして右側のエリアへドロップすることでKPXOption設定用の命令を挿入できます");
  EXPECT_EQ(SnippetHint(SnippetKind::kCategory), "");
}

}  // namespace
}  // namespace tovi
