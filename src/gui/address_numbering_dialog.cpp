/*
 * Lets the user edit how mails are numbered, with an example text that follows the edits. The
 * fields are bound to the settings store, and the example is computed from the store, not from the
 * widgets. The constructor therefore notes the old values before building any field, and done()
 * puts them back unless the dialog was accepted.
 */
#include "gui/address_numbering_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "settings/splitter_settings.h"

namespace tovi::gui {
namespace {

constexpr const char* kDialogFlags[] = {"送信開始番号0", "送信開始番号1",
                                        "メールアカウント名の文字数制限をする",
                                        "メールアカウント部のドット削除"};

}  // namespace

AddressNumberingDialog::AddressNumberingDialog(SettingsStore& settings, Ui& ui, QWidget* parent)
    : QDialog(parent), settings_(settings), ui_(ui), binder_(settings) {
  setWindowTitle(Caption("メールに送信番号を付ける時の設定"));
  saved_domain_ = settings.GetText("ドメイン名");
  saved_limit_ = settings.GetInt("メールアカウント名の制限文字数");
  // Every setting the dialog edits must be noted here or just above and restored in done(), or
  // cancelling would leave its change in place.
  for (const char* key : kDialogFlags) saved_flags_.emplace_back(key, settings.GetBool(key));

  // Widgets are created without a parent; adding their layouts to this one makes the dialog their
  // owner.
  auto* layout = new QVBoxLayout(this);
  auto* notice = new QLabel(
      Caption("この機能を使うには、自分で管理するメールサーバーが必要です。\n"
              "送信者のアドレスが書き換えられるため、届かなかったメールや携帯電話からの返信は、"
              "ここで指定したドメインに届きます。"));
  notice->setWordWrap(true);
  layout->addWidget(notice);
  example_ = new QPlainTextEdit;
  example_->setObjectName("numbering_example");
  example_->setReadOnly(true);
  example_->setMinimumHeight(110);
  layout->addWidget(new QLabel(Caption("例")));
  layout->addWidget(example_);

  auto* form = new QFormLayout;
  form->addRow(Caption("運用中のドメイン名"), binder_.Text("ドメイン名"));
  layout->addLayout(form);
  auto* start = new QGroupBox(Caption("送信番号は"));
  auto* start_layout = new QHBoxLayout(start);
  auto [zero, one] =
      binder_.Exclusive("送信開始番号0", "0から始める", "送信開始番号1", "1から始める");
  start_layout->addWidget(zero);
  start_layout->addWidget(one);
  start_layout->addStretch(1);
  layout->addWidget(start);
  auto* limit_row = new QHBoxLayout;
  limit_row->addWidget(binder_.Check("メールアカウント名の文字数制限をする",
                                     "メールアカウント名の文字数制限をする"));
  limit_row->addStretch(1);
  limit_row->addWidget(new QLabel(Caption("最大文字数")));
  limit_row->addWidget(binder_.Number("メールアカウント名の制限文字数", 1, 30));
  layout->addLayout(limit_row);
  layout->addWidget(
      binder_.Check("メールアカウント部のドット削除", "メールアカウント部分のドットを削除する"));

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(Caption("キャンセル"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Captures only `this`, since the connections below use it long after the constructor's locals
  // are gone.
  auto show_example = [this] {
    example_->setPlainText(MessageText(NumberingExampleText(settings_)));
  };
  binder_.OnRefresh(show_example);
  // The fields are looked up by object name, the same text as their setting key. This works only
  // after their layouts have joined the dialog's, because findChild searches the dialog's
  // descendants.
  connect(findChild<QLineEdit*>(Caption("ドメイン名")), &QLineEdit::textEdited, this, show_example);
  connect(findChild<QSpinBox*>(Caption("メールアカウント名の制限文字数")), &QSpinBox::valueChanged,
          this, show_example);
  // Comes after OnRefresh so that the example is filled in when the dialog opens.
  binder_.Refresh();
  resize(520, sizeHint().height());
}

void AddressNumberingDialog::done(int result) {
  // accept(), reject(), Escape and closing the window all end in done(), so one test here covers
  // every way of cancelling.
  if (result != QDialog::Accepted) {
    settings_.SetText("ドメイン名", saved_domain_);
    settings_.SetInt("メールアカウント名の制限文字数", saved_limit_);
    for (const auto& [key, value] : saved_flags_) settings_.SetBool(key, value);
  }
  // Runs for both outcomes, and after the restore, so it sees the values that will stay.
  CloseNumberingDialog(settings_, ui_);
  QDialog::done(result);
}

}  // namespace tovi::gui
