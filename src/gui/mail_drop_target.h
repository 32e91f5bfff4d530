#pragma once
// Text dropped on the main window from a mail program: the workshop's script sub-page comes up,
// and a text the core reads as a mail (workshop/mail_drop.h) fills the mail debug inputs and
// the sample text. A mail dropped on one of the window's text inputs is taken as a mail too;
// any other text dropped there goes into that input as usual.

#include <QObject>
#include <QString>

#include "platform/ui.h"
#include "workshop/mail_drop.h"

namespace tovi::gui {

class MainWindow;
class ScriptWorkshopPage;

class MailDropTarget : public QObject {
 public:
  MailDropTarget(MainWindow& window, ScriptWorkshopPage& page, Ui& ui);
  ~MailDropTarget() override;

  // A text dropped on the window itself.
  void Drop(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the script sub-page and, for a mail, its inputs, filled when a header was found.
  void Apply(const DroppedMail& mail);

  MainWindow& window_;
  ScriptWorkshopPage& page_;
  Ui& ui_;
};

}  // namespace tovi::gui
