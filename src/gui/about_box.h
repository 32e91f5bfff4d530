#pragma once
// "バージョン情報": the version text of the program in a modal box.

#include <QWidget>

namespace tovi::gui {

// "Version 1.15"
QString VersionText();
void ShowAboutBox(QWidget* parent);

}  // namespace tovi::gui
