#pragma once
// The snippets of the workshop's debug panel: a label dragged onto the script editor inserts a
// ready-made line (a condition on the debug value shown beside it, the option setter, the
// category), and the categories the selector "分類" offers.

#include <string>
#include <string_view>
#include <vector>

#include "host/script_context.h"

namespace tovi {

enum class SnippetKind {
  kMailAddress,  // "メールアドレス"
  kSenderName,   // "差出人名"
  kSubject,      // "件名"
  kWebAddress,   // "アドレス"
  kWebTitle,     // "タイトル"
  kMenuCommand,  // "ﾒﾆｭｰ起動用ｺﾏﾝﾄﾞ"
  kKpxOption,    // "KPXオプション"
  kCategory,     // "分類"
};

inline constexpr SnippetKind kSnippetKinds[] = {
    SnippetKind::kMailAddress, SnippetKind::kSenderName, SnippetKind::kSubject,
    SnippetKind::kWebAddress,  SnippetKind::kWebTitle,   SnippetKind::kMenuCommand,
    SnippetKind::kKpxOption,   SnippetKind::kCategory};

// The label's caption and its hint ("" for none), Shift_JIS.
const std::string& SnippetCaption(SnippetKind kind);
const std::string& SnippetHint(SnippetKind kind);

// The lines a drop of the label inserts, from the debug inputs and the selected category.
// A quote in a value is doubled and a line break left out, so that the inserted literal is one
// line that holds the value exactly.
std::vector<std::string> SnippetLines(SnippetKind kind, const WorkshopInputs& inputs,
                                      std::string_view category);

// The 19 categories of "分類", in the selector's order (Shift_JIS).
const std::vector<std::string>& ScriptCategories();

}  // namespace tovi
