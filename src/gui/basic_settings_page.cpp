/*
 * Builds the basic settings page from eight group boxes, one per Build function, with the setting
 * keys bound to widgets through binder_. The constructor runs each Build function once and
 * arranges the results in two scrolling columns under the debug box. Some of these functions also
 * store widgets in members, which their signal handlers and refresh hooks use later. Buttons act
 * through tovi_ and relay_; where such an action changes settings behind the fields, the handler
 * calls binder_.Refresh() so that the page shows the new values.
 */
#include "gui/basic_settings_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/form_rows.h"
#include "gui/qt_text.h"

namespace tovi::gui {
namespace {

// Offered for both receiving and sending. The distribution server passes a shorter list of its
// own, without starttls.
const std::vector<const char*> kSecurityChoices = {"none", "starttls", "tls"};
const std::vector<const char*> kProtocolChoices = {"pop3", "imap"};

// Holds setting keys, not the address and name themselves; BuildIdentities binds one field to
// each.
struct Identity {
  const char* address_key;
  const char* name_key;
};
// The first identity's keys carry no digit and the others end in 2 to 5, so they are listed rather
// than formed from the index. BuildIdentities reads rows 0 to 4, so five rows must stay here.
constexpr Identity kIdentities[] = {
    {"メール発信時のメールアドレス", "発信者の名前"},
    {"メール発信時のメールアドレス2", "発信者の名前2"},
    {"メール発信時のメールアドレス3", "発信者の名前3"},
    {"メール発信時のメールアドレス4", "発信者の名前4"},
    {"メール発信時のメールアドレス5", "発信者の名前5"},
};

}  // namespace

// The groups are built before they are placed, and the binder is ready by then because it is
// initialised ahead of the body. The order in each braced list is both the order of building and
// the order from top to bottom.
BasicSettingsPage::BasicSettingsPage(Tovi& tovi, RelayAssembly& relay, QWidget* parent)
    : FramePage(parent), tovi_(tovi), relay_(relay), binder_(tovi.settings()) {
  auto* body = new QWidget;
  auto* columns = new QGridLayout(body);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  for (QWidget* group : {BuildReceive(), BuildSend(), BuildPopBeforeSmtp(), BuildDistribution()}) {
    left->addWidget(group);
  }
  for (QWidget* group : {BuildPhone(), BuildIdentities(), BuildOperation()}) {
    right->addWidget(group);
  }
  // The stretch takes up spare height at the bottom, so the shorter column keeps its groups
  // together at the top.
  left->addStretch(1);
  right->addStretch(1);
  // The debug controls, when debug mode shows them, come first where they are seen.
  columns->addWidget(BuildDebug(), 0, 0, 1, 2);
  // Row 0 belongs to the debug box, which spans both columns. A hidden widget takes no room in a
  // Qt layout, so these columns move up while it is hidden.
  columns->addLayout(left, 1, 0);
  columns->addLayout(right, 1, 1);
  columns->setColumnStretch(0, 1);
  columns->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Scrolling(body));
  // Has to follow BuildDebug, which fills the list. A widget hidden explicitly stays hidden when
  // its parent is shown, so showing the page does not reveal these controls.
  for (QWidget* control : debug_controls_) control->hide();
}

QWidget* BasicSettingsPage::BuildReceive() {
  QFormLayout* form;
  // FormGroup sets form through its second argument, so no row can be added before this call.
  QGroupBox* group = FormGroup("受信設定", &form);
  AddRow(form, "受信用メールサーバー名", binder_.Text("POPサーバー"));
  AddRow(form, "ポート", binder_.Text("POP-PORT"), "(標準: 110)");
  AddRow(form, "受信用のメールアカウント", binder_.Text("POPアカウント"));
  AddRow(form, "受信用メールパスワード", binder_.Password("POPパスワード"));
  AddRow(form, "暗号化", binder_.Choice("POP-Security", kSecurityChoices));
  AddRow(form, "受信方式", binder_.Choice("ReceiveProtocol", kProtocolChoices), "(imap: 標準 143)");
  AddRow(form, "IMAPフォルダー", binder_.Text("IMAP-Folder"));
  form->addRow(binder_.Check("IMAP-Idle", "新着をすぐに受信(IMAP IDLE)"));
  form->addRow(binder_.Check("IMAP-MarkSeen", "転送したメールを既読にする(IMAP)"));
  AddRow(form, "OAuth2トークンのコマンド", binder_.Text("OAuthTokenCommand"));
  // The handler passes each change of this box on to the core through tovi_, which the other
  // fields of this group do not do.
  form->addRow(binder_.Check("メールの削除", "処理したメールは削除",
                             [this](bool on) { tovi_.SetDeleteProcessedMail(on); }));
  return group;
}

QWidget* BasicSettingsPage::BuildSend() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("送信設定", &form);
  AddRow(form, "送信用メールサーバー名", binder_.Text("SMTPサーバー"));
  AddRow(form, "ポート", binder_.Text("SMTP-PORT"), "(標準: 25)");
  AddRow(form, "送信用のメールアカウント", binder_.Text("SMTPアカウント"));
  AddRow(form, "暗号化", binder_.Choice("SMTP-Security", kSecurityChoices));
  AddRow(form, "SMTP認証のユーザー名", binder_.Text("SMTP-AuthUser"));
  AddRow(form, "SMTP認証のパスワード", binder_.Password("SMTP-AuthPass"));
  AddRow(form, "追加のCA証明書ファイル", binder_.Text("CAFile"));
  AddRow(form, "Errors-To", binder_.Text("Errors-To"));
  form->addRow(binder_.Check("重要なメールとして送信する", "重要なメールで送信"));
  send_test_ = new QPushButton(Caption("送信"));
  send_test_->setObjectName("send_test");
  connect(send_test_, &QPushButton::clicked, this, [this] {
    // The callback is optional, and calling an empty std::function would throw, hence the test. It
    // runs first, so the monitor page is up before the test starts.
    if (on_show_monitor) on_show_monitor();
    relay_.sender().SendTest();
  });
  AddRow(form, "テストメールを携帯電話に", send_test_);
  // This setting also decides whether the group from BuildPopBeforeSmtp is visible; the refresh
  // hook there reads it.
  form->addRow(binder_.Check("SendBeforeRead", "送信前に受信(Pop Before SMTP)する"));
  return group;
}

QWidget* BasicSettingsPage::BuildPopBeforeSmtp() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("Pop Before SMTP", &form);
  // Kept in a member because the refresh hook below shows or hides the whole group, title
  // included.
  pop_before_smtp_ = group;
  AddRow(form, "POPサーバー名", binder_.Text("SendBeforeReadPopServer"));
  AddRow(form, "ポート", binder_.Text("SendBeforeReadPort"), "(標準: 110)");
  AddRow(form, "アカウント", binder_.Text("SendBeforeReadUser"));
  AddRow(form, "パスワード", binder_.Password("SendBeforeReadPass"));
  // A box that copies rather than holds a value: it shows unchecked again at once.
  auto* same = new QCheckBox(Caption("受信設定と同じ"));
  same->setObjectName("same_as_receive");
  // Reacts to clicked, which a user's action emits and setChecked() does not, so unchecking the
  // box inside the handler cannot start it again.
  connect(same, &QCheckBox::clicked, this, [this, same] {
    same->setChecked(false);
    relay_.sender().CopyReceiveSettings();
    // The copy is made in the core, not in the fields, so they have to be read again to show it.
    binder_.Refresh();
  });
  form->addRow(same);
  binder_.OnRefresh(
      [this] { pop_before_smtp_->setVisible(binder_.settings().GetBool("SendBeforeRead")); });
  return group;
}

QWidget* BasicSettingsPage::BuildPhone() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("携帯電話とTovi", &form);
  AddRow(form, "携帯電話のメールアドレス", binder_.Text("携帯電話のメールアドレス"));
  AddRow(form, "Toviのメールアドレス", binder_.Text("Toviメールアドレス"));
  QLineEdit* start_character = binder_.Text("Tovi起動文字");
  start_character->setMaximumWidth(60);
  command_hint_ = new QLabel;
  // AddRow takes one widget for the field, so the edit and its hint share this container. Its zero
  // margins keep it in line with the other rows.
  auto* row = new QWidget;
  auto* row_layout = new QHBoxLayout(row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  row_layout->addWidget(start_character);
  row_layout->addWidget(command_hint_, 1);
  AddRow(form, "コマンドの開始文字", row);
  // The signal textEdited reports typing but not text set by code. The hook below covers that
  // second case, so the hint follows the start character both ways, and both take their wording
  // from the core.
  connect(start_character, &QLineEdit::textEdited, this,
          [this] { command_hint_->setText(ToQt(tovi_.CommandCharacterHint())); });
  binder_.OnRefresh([this] { command_hint_->setText(ToQt(tovi_.CommandCharacterHint())); });
  AddRow(form, "制御用パスワード", binder_.Password("制御用パスワード"));
  // Expects one address per line, as the hint under the field tells the user.
  QPlainTextEdit* senders = binder_.Lines("AllowedCommandSenders");
  senders->setMaximumHeight(70);
  AddRow(form, "コマンドを受け付ける\n他のアドレス", senders);
  form->addRow(
      Hint(Caption("携帯電話のメールアドレスと、ここに1行に1つずつ書いたアドレスから"
                   "のメールだけがコマンドとして実行されます")));
  return group;
}

// Puts the five identities on stacked pages, with a row of numbered buttons to switch between
// them. All five pages are built and bound at once, whether or not several identities are in use.
QWidget* BasicSettingsPage::BuildIdentities() {
  auto* group = new QGroupBox(Caption("メール発信時の設定"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(binder_.Check("MultiRegForMailCmd", "複数の設定を登録する"));
  identity_buttons_ = new QWidget;
  auto* buttons = new QHBoxLayout(identity_buttons_);
  buttons->setContentsMargins(0, 0, 0, 0);
  identity_group_ = new QButtonGroup(this);
  identities_ = new QStackedWidget;
  for (int i = 0; i < 5; ++i) {
    auto* button = new QPushButton(QString::number(i + 1));
    button->setObjectName(QString("identity_%1").arg(i + 1));
    button->setCheckable(true);
    button->setMaximumWidth(40);
    // The button's id equals its page's index in the stack, which lets idClicked drive
    // setCurrentIndex directly. Button "3" has id 2 and opens page 2, whose keys end in 3. Adding
    // pages in another order would break this match.
    identity_group_->addButton(button, i);
    buttons->addWidget(button);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    AddRow(form, "PCのメールアドレス", binder_.Text(kIdentities[i].address_key));
    AddRow(form, "送信者の名前", binder_.Text(kIdentities[i].name_key));
    identities_->addWidget(page);
  }
  buttons->addStretch(1);
  connect(identity_group_, &QButtonGroup::idClicked, identities_, &QStackedWidget::setCurrentIndex);
  layout->addWidget(identity_buttons_);
  layout->addWidget(identities_);
  // With several identities off, the buttons disappear, so the stack has to return to page 0 or
  // the user could be left on a page with no way back. The button is then checked to match the
  // page; setChecked() does not emit idClicked, so this causes no further switch.
  binder_.OnRefresh([this] {
    const bool several = binder_.settings().GetBool("MultiRegForMailCmd");
    identity_buttons_->setVisible(several);
    if (!several) identities_->setCurrentIndex(0);
    identity_group_->button(identities_->currentIndex())->setChecked(true);
  });
  return group;
}

QWidget* BasicSettingsPage::BuildOperation() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("動作の設定", &form);
  AddRow(form, "動作間隔", binder_.Text("動作間隔"), "分(0.1～60)");
  AddRow(form, "連続受信モードの時間", binder_.Text("アクセレーション1"), "分間");
  AddRow(form, "連続受信モードの間隔", binder_.Text("アクセレーション2"), "秒");
  // A bounded number field, from 1 to 60, where the neighbouring rows use plain text fields.
  AddRow(form, "連続送信時のディレイ", binder_.Number("連続送信時のディレイ", 1, 60), "秒");
  AddRow(form, "ログ削除条件", binder_.Text("ログ削除条件"), "行を超えたら消去");
  form->addRow(binder_.Check("起動と同時に動作を開始する", "起動と同時に最小化して動作を開始する"));
  // The first argument is the setting key and the second the caption. They differ here, so
  // rewording the caption must leave the key alone, or the stored value would no longer be found.
  form->addRow(
      binder_.Check("終了ボタンでタスクトレイに入れる", "最小化ボタンでタスクトレイに入れる"));
  form->addRow(
      binder_.Check("ウインドウの位置と大きさを記憶する", "ウインドウの位置と大きさを記憶する"));
  form->addRow(binder_.Check("自動登録スクリプトは有効",
                             "自動的に登録されたスクリプトは有効の状態で登録する"));
  form->addRow(binder_.Check("WebNoDownLoad", "自動受信中はWebの画像をダウンロードしない"));
  form->addRow(binder_.Check("送信したメールの内容も表示する", "送信したメールの内容も表示する"));
  form->addRow(binder_.Check("AllowScriptPrograms",
                             "スクリプトからのプログラムの起動(Exec, Shell)を許可する"));
  return group;
}

QWidget* BasicSettingsPage::BuildDistribution() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("スクリプトの配布サーバー", &form);
  AddRow(form, "サーバー", binder_.Text("DistributionServer"));
  AddRow(form, "ポート", binder_.Text("DistributionPort"), "(標準: 21)");
  AddRow(form, "ユーザー名", binder_.Text("DistributionUser"));
  AddRow(form, "パスワード", binder_.Password("DistributionPassword"));
  // Only these two values are offered here, so the shared security list does not fit.
  AddRow(form, "暗号化", binder_.Choice("DistributionSecurity", {"none", "tls"}));
  form->addRow(binder_.Check("DistributionPassive", "パッシブモード"));
  return group;
}

QWidget* BasicSettingsPage::BuildDebug() {
  auto* group = new QGroupBox(Caption("デバッグ"));
  auto* layout = new QHBoxLayout(group);
  QCheckBox* no_send = binder_.Check("メールを送信しない", "メールを送信しない");
  QCheckBox* once = binder_.Check("メールは１回のみ送信", "1回だけの実行");
  auto* skip_detail = new QPushButton(Caption("初期値を設定"));
  skip_detail->setObjectName("skip_detail");
  connect(skip_detail, &QPushButton::clicked, this, [this] { tovi_.SkipDetailForNextItem(); });
  auto* reset = new QPushButton(Caption("設定ｸﾘｱ"));
  reset->setObjectName("reset_for_upload");
  connect(reset, &QPushButton::clicked, this, [this] {
    // A false result ends the handler without touching any page. Otherwise this page's fields are
    // refreshed first, and then the callback lets the other pages follow.
    if (!tovi_.ResetForUploadAsked()) return;
    binder_.Refresh();
    if (on_settings_reset) on_settings_reset();
  });
  // The list type is spelled out because check boxes and push buttons are different pointer types,
  // from which no common type could be deduced.
  for (QWidget* control : std::initializer_list<QWidget*>{no_send, once, skip_detail, reset}) {
    layout->addWidget(control);
  }
  layout->addStretch(1);
  // The group alone is enough, since hiding or showing it does the same for the controls inside.
  debug_controls_ = {group};
  return group;
}

// Undoes the hiding done at the end of the constructor; nothing in this class hides the controls
// again.
void BasicSettingsPage::ShowDebugControls() {
  for (QWidget* control : debug_controls_) control->show();
}

}  // namespace tovi::gui
