/*
 * Builds the mail settings as group boxes in two columns inside a scrolling body. Most controls
 * come from binder_, which ties each one to a settings key, and parts that depend on other
 * settings are shown or hidden in its refresh callbacks. The repeated-string list is not bound:
 * its buttons change the settings and then reload it through ShowRepeatedStrings. The two dialogs
 * run modally on top of the page.
 */
#include "gui/mail_settings_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/address_numbering_dialog.h"
#include "gui/forced_deletion_dialog.h"
#include "gui/form_rows.h"
#include "gui/qt_text.h"
#include "settings/filter_settings.h"
#include "settings/splitter_settings.h"
#include "text/builtin_filter.h"

namespace tovi::gui {
namespace {

// SelectCarrier receives the carrier as text and not as an index, so the spelling here matters as
// much as the order.
const std::vector<const char*> kCarriers = {"J-PHONE", "TUKA",       "i-mode", "ASTEL",
                                            "AU",      "Docomo PHS", "H''",    "その他"};
const std::vector<const char*> kLineBreakChoices = {"削除する", "■に置換え", "|に置換え",
                                                    ".に置換え", "◆に置換え"};

// A check box with a button "設定" beside it that opens the option's dialog.
QWidget* WithSettingsButton(QWidget* option, QPushButton** button) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(option);
  *button = new QPushButton(Caption("設定"));
  layout->addWidget(*button);
  // The stretch comes last, so the button stays next to its option instead of moving to the right
  // edge.
  layout->addStretch(1);
  return row;
}

}  // namespace

MailSettingsPage::MailSettingsPage(Tovi& tovi, RelayAssembly& relay, QWidget* parent)
    : FramePage(parent), tovi_(tovi), relay_(relay), binder_(tovi.settings()) {
  auto* body = new QWidget;
  auto* columns = new QHBoxLayout(body);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  // A braced list is evaluated from left to right, so the groups are built, and their refresh
  // callbacks registered, in the order in which they appear on the page.
  for (QWidget* group : {BuildPhone(), BuildFilters(), BuildRepeatedStrings()}) {
    left->addWidget(group);
  }
  for (QWidget* group : {BuildDetail(), BuildAddresses()}) right->addWidget(group);
  // The stretches take the spare height, so the groups of the shorter column stay at the top at
  // their natural size.
  left->addStretch(1);
  right->addStretch(1);
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Scrolling(body));
  // BuildRepeatedStrings leaves the list empty; this callback fills it from the settings.
  binder_.OnRefresh([this] { ShowRepeatedStrings(); });
}

QWidget* MailSettingsPage::BuildPhone() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("携帯電話", &form);
  // The carrier has its own setter, which gets the whole settings store and so can reach more than
  // this one key.
  AddRow(form, "携帯電話の会社",
         binder_.Choice("携帯電話の会社", kCarriers, [this](const std::string& carrier) {
           SelectCarrier(binder_.settings(), carrier);
         }));
  AddRow(form, "最大文字数", binder_.Text("最大文字数"), "バイト");
  AddRow(form, "最大分割数", binder_.Text("最大分割数"), "通(1～50)");
  jphone_group_ = new QGroupBox(Caption("J-PHONE用の設定"));
  auto* jphone = new QVBoxLayout(jphone_group_);
  jphone->addWidget(binder_.Check("J-PHONE用に最適化", "J-PHONE用の最適化オプション"));
  jphone->addWidget(binder_.Check("全角→半角変換を最適化", "J-PHONE用 全角→半角変換最適化"));
  form->addRow(jphone_group_);
  // Whether the group shows is decided from the settings on refresh and not from the choice
  // control, so it also follows a carrier that was changed elsewhere.
  binder_.OnRefresh([this] { jphone_group_->setVisible(JPhoneGroupShown(binder_.settings())); });
  return group;
}

// In each Check call the first text is the settings key and the second the caption. They often
// differ: the key "返信行を削除" is shown as ">で始まる行は削除する". A caption can be reworded freely, but a
// changed key would point at another stored value.
QWidget* MailSettingsPage::BuildFilters() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("内蔵フィルター", &form);
  // The setters below run long after this function has returned. They refer to the store itself
  // and not to a local copy, so the store must outlive the page.
  SettingsStore& settings = binder_.settings();
  form->addRow(binder_.Check("返信行を削除", ">で始まる行は削除する"));
  form->addRow(binder_.Check("TABを削除", "TABを削除"));
  form->addRow(binder_.Check("繰り返し文字列を削除する", "繰り返し文字列を削除する"));
  form->addRow(binder_.Check("繰り返し文字をまとめる", "繰り返し文字は１つにまとめる"));
  form->addRow(binder_.Check("罫線を削除", "罫線を削除する"));
  form->addRow(binder_.Check("特殊文字削除", "特殊文字を削除する"));
  form->addRow(binder_.Check("URLを削除", "URL文字列を削除する"));
  form->addRow(binder_.Check("スペースを削除", "スペース（空白）を削除する"));
  // This option and the next both act on 「。」: by their captions one deletes it and the other turns
  // it into 「．」. Each goes through a setter of its own instead of the plain binding.
  form->addRow(binder_.Check("句読点の「。」は削除する", "句読点の「。」は削除する",
                             [&settings](bool on) { SetFullStopDeletionSetting(settings, on); }));
  form->addRow(
      binder_.Check("句読点変換", "句読点変換（「。」→「．」、「、」→「，」）",
                    [&settings](bool on) { SetPunctuationConversionSetting(settings, on); }));
  form->addRow(binder_.Check("汎用全角半角変換", "全角→半角変換"));
  // Created before the row is put together because the refresh callback below needs the pointer;
  // in the row it stands to the right of its check box.
  QComboBox* line_break = binder_.Choice("改行文字", kLineBreakChoices);
  auto* line_break_row = new QWidget;
  auto* row = new QHBoxLayout(line_break_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(binder_.Check("改行コードを削除する", "改行を変換する", [&settings](bool on) {
    SetLineBreakConversionSetting(settings, on);
  }));
  row->addWidget(line_break);
  row->addStretch(1);
  form->addRow(line_break_row);
  binder_.OnRefresh(
      [this, line_break] { line_break->setVisible(LineBreakChoiceShown(binder_.settings())); });
  // Both boxes are bound to their keys like the others; the grey hint tells the user that the
  // options have no support yet.
  for (auto [key, caption] :
       {std::pair{"顔文字を削除する", "顔文字を削除する"},
        std::pair{"かっこ付き形容詞を削除する", "かっこ付き形容詞を削除する(笑）"}}) {
    auto* unsupported = new QWidget;
    auto* layout = new QHBoxLayout(unsupported);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(binder_.Check(key, caption));
    QLabel* hint = Hint(Caption("まだサポートされていません"));
    // Hint turns word wrap on, which could break the short text into several lines beside the
    // check box.
    hint->setWordWrap(false);
    layout->addWidget(hint);
    layout->addStretch(1);
    form->addRow(unsupported);
  }
  return group;
}

QWidget* MailSettingsPage::BuildRepeatedStrings() {
  auto* group = new QGroupBox(Caption("繰り返し文字列の削除リスト"));
  auto* layout = new QGridLayout(group);
  repeated_list_ = new QListWidget;
  repeated_list_->setObjectName("repeated_list");
  repeated_list_->setMinimumHeight(120);
  repeated_field_ = new QLineEdit;
  repeated_field_->setObjectName("repeated_field");
  auto* add = new QPushButton(Caption("追加"));
  auto* remove = new QPushButton(Caption("削除"));
  auto* listing = new QPushButton(Caption("文字一覧"));
  add->setObjectName("repeated_add");
  remove->setObjectName("repeated_remove");
  listing->setObjectName("special_characters");
  // The list spans all four grid rows of column 0, next to the input and the three buttons in rows
  // 0 to 3 of column 1.
  layout->addWidget(repeated_list_, 0, 0, 4, 1);
  layout->addWidget(repeated_field_, 0, 1);
  layout->addWidget(add, 1, 1);
  layout->addWidget(remove, 2, 1);
  layout->addWidget(listing, 3, 1, Qt::AlignTop);
  connect(add, &QPushButton::clicked, this, [this] {
    std::string field = FromQt(repeated_field_->text());
    AddRepeatedStringEntry(binder_.settings(), tovi_.monitor(), field);
    // The input shows whatever AddRepeatedStringEntry leaves in `field`, so that call decides
    // whether the typed text stays, changes or goes.
    repeated_field_->setText(ToQt(field));
    ShowRepeatedStrings();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    // The row number serves as the entry's position, which works because ShowRepeatedStrings adds
    // the entries in stored order. Without a current row Qt gives -1.
    RemoveRepeatedStringEntry(binder_.settings(), repeated_list_->currentRow());
    ShowRepeatedStrings();
  });
  connect(listing, &QPushButton::clicked, this,
          [this] { tovi_.ui().ShowMessage(SpecialCharacterListText()); });
  return group;
}

void MailSettingsPage::ShowRepeatedStrings() {
  // Clearing also drops the current row, so the user has to select an entry again after each
  // change.
  repeated_list_->clear();
  for (const std::string& entry : binder_.settings().GetLines("繰り返し文字列の削除リスト")) {
    repeated_list_->addItem(ToQt(entry));
  }
}

QWidget* MailSettingsPage::BuildDetail() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("詳細情報", &form);
  form->addRow(binder_.Check("通し番号", "メール本文の先頭に分割した通し番号を入れる"));
  form->addRow(binder_.Check("メール詳細情報を付け加える", "詳細情報を付け加える"));
  // Two check boxes with a key each, built as a pair of which one excludes the other; the position
  // pair below works the same way.
  auto [inside, extra] = binder_.Exclusive(
      "詳細情報はメール本文に含ませて送信する", "詳細情報はメール本文に含ませて送信する",
      "詳細情報を記録したメールを追加して送信する", "詳細情報を記録したメールを追加して送信する");
  form->addRow(inside);
  form->addRow(extra);
  auto [first, last] = binder_.Exclusive("メールの先頭に追加", "メールの先頭に追加",
                                         "メールの最後に追加", "メールの最後に追加");
  auto* where = new QWidget;
  auto* where_layout = new QHBoxLayout(where);
  // The left margin of 24 indents the position pair under the options above it.
  where_layout->setContentsMargins(24, 0, 0, 0);
  where_layout->addWidget(first);
  where_layout->addWidget(last);
  where_layout->addStretch(1);
  form->addRow(where);
  // One row of the table below: the option's key, its caption, and the key of the byte limit shown
  // at the right end of the same row.
  struct Limited {
    const char* key;
    const char* caption;
    const char* limit_key;
  };
  for (auto [key, caption, limit_key] :
       {Limited{"タイトル入れ", "タイトルを入れる", "タイトル入れ文字制限"},
        Limited{"送信者入れ", "送信者名を入れる", "送信者入れ文字制限"},
        Limited{"添付ファイル名", "添付ファイル名", "添付ファイル文字制限"}}) {
    QLineEdit* limit = binder_.Text(limit_key);
    limit->setMaximumWidth(60);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(binder_.Check(key, caption));
    layout->addStretch(1);
    layout->addWidget(limit);
    layout->addWidget(new QLabel(Caption("バイト")));
    form->addRow(row);
  }
  form->addRow(binder_.Check("適用したスクリプト名を記入する", "適用したスクリプト名を記入する"));
  QLineEdit* name_limit = binder_.Text("カクリプト名記入時の文字数制限");
  name_limit->setMaximumWidth(60);
  auto* limit_label = new QLabel(Caption("最大"));
  auto* unit_label = new QLabel(Caption("バイト"));
  auto* name_row = new QWidget;
  auto* name_layout = new QHBoxLayout(name_row);
  name_layout->setContentsMargins(0, 0, 0, 0);
  name_layout->addWidget(
      binder_.Check("スクリプト名の表示文字数を制限する", "スクリプト名の表示文字数を制限する"));
  name_layout->addStretch(1);
  // The list type is spelled out because the parts are labels and a line edit; a plain braced list
  // of different pointer types would not compile.
  for (QWidget* part : std::initializer_list<QWidget*>{limit_label, name_limit, unit_label}) {
    name_layout->addWidget(part);
  }
  form->addRow(name_row);
  // The pointers are captured by value, as the local variables are gone by the time of a refresh.
  // The check box is left out of the list, so the user can turn the limit back on.
  binder_.OnRefresh([this, limit_label, name_limit, unit_label] {
    const bool limited = binder_.settings().GetBool("スクリプト名の表示文字数を制限する");
    for (QWidget* part : std::initializer_list<QWidget*>{limit_label, name_limit, unit_label}) {
      part->setVisible(limited);
    }
  });
  AddRow(form, "リンクを表す文字", binder_.Text("リンクを表す文字"));
  form->addRow(binder_.Check("エラーが発生しても確認用ダイアログを表示しない",
                             "エラーが発生しても確認用ダイアログを表示しない"));
  return group;
}

QWidget* MailSettingsPage::BuildAddresses() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("送信者と強制削除", &form);
  QPushButton* numbering_button;
  // WithSettingsButton writes the button pointer, so this call must come before the pointer is
  // named and connected.
  form->addRow(WithSettingsButton(binder_.Check("送信Noを送信者のメールアドレスに割り込ませる",
                                                "分割番号をメールアドレスに割込ませる"),
                                  &numbering_button));
  numbering_button->setObjectName("numbering_settings");
  connect(numbering_button, &QPushButton::clicked, this, [this] { OpenNumberingDialog(); });
  form->addRow(
      binder_.Check("メールアドレス付け替え", "KPXで指定されたメールアドレスに付け替える"));
  QPushButton* deletion_button;
  form->addRow(WithSettingsButton(binder_.Check("メールを強制削除", "メールの強制削除を有効"),
                                  &deletion_button));
  deletion_button->setObjectName("forced_deletion_settings");
  connect(deletion_button, &QPushButton::clicked, this, [this] { OpenForcedDeletionDialog(); });
  return group;
}

void MailSettingsPage::OpenForcedDeletionDialog() {
  // The dialog works on the relay's forced-deletion object and not on the settings store, so no
  // refresh follows it.
  ForcedDeletionDialog dialog(relay_.forced_deletion(), tovi_.ui(), this);
  dialog.exec();
}

void MailSettingsPage::OpenNumberingDialog() {
  AddressNumberingDialog dialog(binder_.settings(), tovi_.ui(), this);
  dialog.exec();
  // The dialog is given the same settings store as this page, so the controls are read again in
  // case it changed a value they show.
  binder_.Refresh();
}

}  // namespace tovi::gui
