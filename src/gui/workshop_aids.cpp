/*
 * Feeds the workshop page's editor: a template replaces its text, and a snippet label is turned
 * into lines built from the page's input fields. Those fields are read when the lines are asked
 * for, so nothing is cached here. A sender name the user typed may also be split into name and
 * address, with a flag linking two signals of that field. The category selector exists only once
 * TemplateAndCategoryRows has run.
 */
#include "gui/workshop_aids.h"

#include <QFormLayout>
#include <QHBoxLayout>

#include "gui/qt_text.h"
#include "gui/script_workshop_page.h"
#include "gui/snippet_label.h"
#include "workshop/sender_split.h"

namespace tovi::gui {
namespace {

std::string TextOf(const QLineEdit* field) { return FromQt(field->text()); }
std::string TextOf(const QPlainTextEdit* field) { return FromQt(field->toPlainText()); }

}  // namespace

WorkshopAids::WorkshopAids(Tovi& tovi, ScriptWorkshopPage& page)
    : QObject(&page), tovi_(tovi), page_(page), templates_(tovi.folder(), tovi.ui()) {
  editor_drops_ = new EditorDropTarget(
      *page.editor(), [this](SnippetKind kind) { return SnippetLinesOf(kind); }, tovi.ui());
  icon_list_ = new ScriptIconList(tovi.folder().script_dir(), tovi.ui());
  icon_list_->hide();
  QLineEdit* name = page.sender_name_field();
  // Only what the user typed is offered to be split, never a text the program put there.
  connect(name, &QLineEdit::textEdited, this, [this] { sender_name_typed_ = true; });
  // editingFinished comes on Enter as well as on loss of focus and does not tell who changed the
  // text, so the handler relies on the flag set above.
  connect(name, &QLineEdit::editingFinished, this, &WorkshopAids::SplitTypedSender);
}

QWidget* WorkshopAids::TemplateAndCategoryRows() {
  // Made without a parent: the layout or widget it is placed in takes it over.
  auto* rows = new QWidget;
  // Two short rows rather than one long one: the panel may be narrowed a long way.
  auto* layout = new QFormLayout(rows);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  auto* load = new QPushButton(Caption("読込"));
  auto* edit = new QPushButton(Caption("修正"));
  load->setObjectName("load_template");
  edit->setObjectName("edit_template");
  connect(load, &QPushButton::clicked, this, &WorkshopAids::LoadTemplate);
  connect(edit, &QPushButton::clicked, this, &WorkshopAids::EditTemplate);
  buttons->addWidget(load);
  buttons->addWidget(edit);
  buttons->addStretch();
  layout->addRow(Caption("テンプレート"), buttons);
  category_ = new QComboBox;
  category_->setObjectName("category");
  for (const std::string& category : ScriptCategories()) category_->addItem(ToQt(category));
  layout->addRow(new SnippetLabel(SnippetKind::kCategory), category_);
  return rows;
}

void WorkshopAids::LoadTemplate() {
  if (const std::optional<std::string> text = templates_.LoadIntoEditor()) {
    // setPlainText also clears the undo history, so undo cannot bring the replaced text back.
    // Without a template text the editor stays as it is.
    page_.editor()->setPlainText(ToQt(*text));
  }
}

void WorkshopAids::EditTemplate() {
  TemplateEditDialog::Edit(templates_, page_.editor()->font(), page_.window());
}

void WorkshopAids::AddIconListEntries(QMenu& menu) {
  QMenu* views = menu.addMenu(Caption("画面上部にKPX一覧を表示する"));
  for (ScriptListView view : kScriptListViews) {
    // The lambda holds its own copy of view, since the loop variable is gone by the time the entry
    // is chosen.
    views->addAction(ToQt(ScriptListViewCaption(view)), this, [this, view] { ShowIconList(view); });
  }
  menu.addAction(Caption("画面上部のKPX一覧を消す"), this, [this] { HideIconList(); });
}

std::vector<std::string> WorkshopAids::SnippetLinesOf(SnippetKind kind) const {
  WorkshopInputs inputs;
  inputs.sender_address = TextOf(page_.sender_address_field());
  inputs.sender_name = TextOf(page_.sender_name_field());
  inputs.subject = TextOf(page_.subject_field());
  inputs.url = TextOf(page_.url_field());
  inputs.title = TextOf(page_.title_field());
  inputs.menu = TextOf(page_.menu_field());
  // Before TemplateAndCategoryRows has run there is no selector, and the category is then an empty
  // text.
  return SnippetLines(kind, inputs, FromQt(category_ ? category_->currentText() : QString()));
}

void WorkshopAids::SplitTypedSender() {
  if (!sender_name_typed_) return;
  // Reset first: the question takes the focus, which finishes the editing once more.
  sender_name_typed_ = false;
  QLineEdit* name = page_.sender_name_field();
  // Without parts both fields stay as they are, and the question is not asked again until the user
  // types in the name. setText does not emit textEdited, so the name written here does not count
  // as typed.
  if (const auto parts = OfferSenderSplit(tovi_.ui(), FromQt(name->text()))) {
    name->setText(ToQt(parts->name));
    page_.sender_address_field()->setText(ToQt(parts->address));
  }
}

}  // namespace tovi::gui
