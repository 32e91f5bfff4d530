/*
 * Lets the user pick one registered script by name. The button and a double click both end in
 * Load(), which passes the selected row to tovi::ChooseScriptToLoad() and closes the dialog only
 * when that returns a name.
 */
#include "gui/script_load_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "commands/script_dialogs.h"
#include "gui/qt_text.h"

namespace tovi::gui {

ScriptLoadDialog::ScriptLoadDialog(const ScriptRegistry& registry, Ui& ui, QWidget* parent)
    : QDialog(parent), registry_(registry), ui_(ui), list_(new QListWidget) {
  setWindowTitle(Caption("KPXの読み込み"));
  list_->setObjectName("script_names");
  // Added in registry order, so that a list row number is also the entry's index.
  for (const ScriptEntry& entry : registry.Entries()) list_->addItem(ToQt(entry.name));
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(Caption("読み込み"), QDialogButtonBox::AcceptRole);
  buttons->addButton(Caption("キャンセル"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Load(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Load(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(360, 320);
}

void ScriptLoadDialog::Load() {
  std::optional<std::size_t> row;
  // A row can stay current after it was deselected, so both are checked.
  if (list_->currentRow() >= 0 && list_->currentItem()->isSelected()) {
    row = static_cast<std::size_t>(list_->currentRow());
  }
  const LoadChoice choice = tovi::ChooseScriptToLoad(registry_, row);
  if (!choice.name) {
    ui_.ShowMessage(choice.refusal);
    return;
  }
  chosen_ = choice.name;
  accept();
}

}  // namespace tovi::gui
