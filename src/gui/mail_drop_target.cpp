/*
 * Watches drag events of the whole application and takes text that comes from outside it. Text
 * dropped on the window itself goes through Drop; text dropped on a child widget is taken here if
 * it reads as a mail with source text, and is otherwise left to that widget. Both ways end in
 * Apply, which fills the workshop page.
 */
#include "gui/mail_drop_target.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QRadioButton>

#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/script_workshop_page.h"
#include "workshop/mail_drop.h"

namespace tovi::gui {
namespace {

// Text from another program: the window's own drags carry a source.
const QMimeData* OutsideText(QEvent* event) {
  // The cast holds because eventFilter lets through just the enter, move and drop events, which
  // all derive from QDropEvent.
  auto* drop = static_cast<QDropEvent*>(event);
  if (drop->source() || !drop->mimeData() || !drop->mimeData()->hasText()) return nullptr;
  return drop->mimeData();
}

}  // namespace

MailDropTarget::MailDropTarget(MainWindow& window, ScriptWorkshopPage& page, Ui& ui)
    : QObject(&window), window_(window), page_(page), ui_(ui) {
  window_.setAcceptDrops(true);
  qApp->installEventFilter(this);
}

MailDropTarget::~MailDropTarget() { qApp->removeEventFilter(this); }

void MailDropTarget::Apply(const DroppedMail& mail) {
  window_.ShowPage(Page::kWorkshop);
  page_.ShowSubPage(ScriptWorkshopPage::kScript);
  if (!mail.is_mail) return;
  for (QRadioButton* choice : page_.findChildren<QRadioButton*>()) {
    // click() is used because setChecked() would not emit clicked.
    if (choice->text() == Caption("ﾒｰﾙ")) choice->click();
  }
  if (!mail.source_text) return;
  // A header that was not found leaves its input as it was.
  if (mail.sender_name) page_.sender_name_field()->setText(ToQt(*mail.sender_name));
  if (mail.sender_address) page_.sender_address_field()->setText(ToQt(*mail.sender_address));
  if (mail.subject) page_.subject_field()->setText(ToQt(*mail.subject));
  page_.source_pane()->setPlainText(ToQt(*mail.source_text));
  ReportMailDrop(ui_);
}

void MailDropTarget::Drop(const QString& text) { Apply(ReadDroppedMail(FromQt(text))); }

bool MailDropTarget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != &window_) return false;
  const QMimeData* text = OutsideText(event);
  if (!text) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  // Enter and move must be accepted as well, or Qt would not deliver the drop.
  if (widget == &window_) {
    // Nothing under the pointer takes text: the window itself does.
    drop->acceptProposedAction();
    if (type == QEvent::Drop) Drop(text->text());
    return true;
  }
  // Enter and move go on to the child widget, which decides for itself whether it takes text.
  if (type != QEvent::Drop) return false;
  const DroppedMail mail = ReadDroppedMail(FromQt(text->text()));
  if (!mail.source_text) return false;
  drop->acceptProposedAction();
  Apply(mail);
  return true;
}

}  // namespace tovi::gui
