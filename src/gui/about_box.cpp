/*
 * Shows a modal box with the program's name, version text and a short description, and returns
 * once the user has closed it.
 */
#include "gui/about_box.h"

#include <QMessageBox>

#include "gui/qt_text.h"
#include "mail/mail_sender.h"

namespace tovi::gui {

QString VersionText() { return ToQt(kVersionText); }

void ShowAboutBox(QWidget* parent) {
  QMessageBox box(QMessageBox::NoIcon, Caption("バージョン情報"),
                  QStringLiteral("Tovi\n") + VersionText() +
                      Caption("\n\nメールとウェブページを携帯電話に転送します"),
                  QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace tovi::gui
