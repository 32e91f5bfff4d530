/*
 * Lets the user set an author name, check it and upload a script through an UploadSession. The
 * first show queues OpenSession, which opens the session and then runs the work that WhenReady had
 * stored. Opening and uploading run inside WhileBusy, which disables the controls and sets busy_;
 * done() refuses to close during that time. Closing stores the author and closes the session.
 */
#include "gui/upload_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/distribution_server.h"
#include "gui/form_rows.h"
#include "gui/qt_text.h"
#include "gui/script_source_dialog.h"

namespace tovi::gui {
namespace {

constexpr const char* kAuthorHint =
    "KPXの作者名を使用し、KPXを無断で変更・削除されないようにします（英数字・漢字OK)";

}  // namespace

UploadDialog::UploadDialog(UploadSession& session, std::string script_text, QWidget* parent)
    : QDialog(parent), session_(session), script_text_(std::move(script_text)) {
  setWindowTitle(Caption("KPXのアップロード"));
  setObjectName("upload_dialog");
  author_ = new QLineEdit(ToQt(session.author()));
  author_->setObjectName("author");
  author_->setToolTip(Caption(kAuthorHint));
  author_->setMinimumWidth(220);
  check_ = new QPushButton(Caption("作者名がすでに使われていないかチェック"));
  check_->setObjectName("check_author");
  connect(check_, &QPushButton::clicked, this, [this] { CheckAuthor(); });
  auto* author_row = new QHBoxLayout;
  author_row->addWidget(author_, 1);
  author_row->addWidget(check_);
  auto* form = new QFormLayout;
  form->addRow(Caption("作者名"), author_row);
  form->addRow(QString(), Hint(Caption(kAuthorHint)));
  // For display only: Upload sends script_text_ itself, not the viewer's text.
  script_ = ScriptViewer(script_text_);
  auto* buttons = new QDialogButtonBox;
  // ActionRole does not close the dialog by itself; Upload() calls accept() when the outcome
  // allows it.
  upload_ = buttons->addButton(Caption("アップロード"), QDialogButtonBox::ActionRole);
  upload_->setObjectName("upload");
  upload_->setDefault(true);
  close_ = buttons->addButton(Caption("閉じる"), QDialogButtonBox::RejectRole);
  connect(upload_, &QPushButton::clicked, this, [this] { Upload(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(script_, 1);
  layout->addWidget(buttons);
  resize(660, 520);
}

void UploadDialog::Run(Tovi& tovi, RelayAssembly& relay, const std::string& script_text,
                       QWidget* parent) {
  std::unique_ptr<ScriptDistribution> server = NewScriptDistribution(tovi, relay);
  UploadSession session = server->NewUploadSession();
  // Declared last and so destroyed first, because the dialog holds a reference to the session.
  UploadDialog dialog(session, script_text, parent);
  dialog.exec();
}

void UploadDialog::EnableControls(bool on) {
  for (QWidget* control : std::initializer_list<QWidget*>{author_, check_, upload_, close_}) {
    control->setEnabled(on);
  }
}

template <typename Work>
void UploadDialog::WhileBusy(Work work) {
  // A call that arrives while another is running is dropped, not queued.
  if (busy_) return;
  busy_ = true;
  EnableControls(false);
  work();
  EnableControls(true);
  busy_ = false;
}

void UploadDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing can happen more than once in a dialog's life, but the session is opened just for the
  // first.
  if (opened_) return;
  opened_ = true;
  // After the first paint, so that the dialog stands while the server is asked.
  QTimer::singleShot(0, this, [this] { OpenSession(); });
}

void UploadDialog::OpenSession() {
  WhileBusy([this] { session_.Open(); });
  // Set before the waiting work runs, so a WhenReady call from inside that work runs at once. The
  // swap keeps the list being walked from changing.
  ready_ = true;
  std::vector<std::function<void()>> waiting;
  waiting.swap(when_ready_);
  for (const auto& work : waiting) work();
}

void UploadDialog::WhenReady(std::function<void()> work) {
  if (ready_) {
    work();
  } else {
    when_ready_.push_back(std::move(work));
  }
}

void UploadDialog::CheckAuthor() {
  session_.set_author(FromQt(author_->text()));
  session_.CheckAuthor();
}

void UploadDialog::Upload() {
  WhileBusy([this] {
    session_.set_author(FromQt(author_->text()));
    outcome_ = session_.Upload(script_text_);
  });
  // Must stand outside WhileBusy, because accept() ends in done(), which ignores calls while busy_
  // is set. Other outcomes leave the dialog open for another try.
  if (outcome_ == UploadOutcome::kUploaded || outcome_ == UploadOutcome::kReplaced) accept();
}

void UploadDialog::done(int result) {
  // OK, cancel, Escape and the window's close button all come through here, so this one test holds
  // them off during a server call.
  if (busy_) return;
  session_.set_author(FromQt(author_->text()));
  session_.Close();
  QDialog::done(result);
}

}  // namespace tovi::gui
