/*
 * Builds input widgets that are each tied to a settings key. A factory method connects the user's
 * change to a write into the settings and adds a closure to `refreshers_` that copies the stored
 * value back into the widget. Refresh runs these closures and then `rules_`, with `refreshing_`
 * set so that the signals they raise write nothing back. The closures keep `this`, the widget and
 * the `key` pointer, so all three must stay valid as long as signals or Refresh can reach them.
 */
#include "gui/setting_binder.h"

#include <QButtonGroup>

#include "gui/qt_text.h"
#include "text/sjis.h"

namespace tovi::gui {

QString PasswordHint(bool is_set) {
  return is_set ? Caption("(設定済み・変更するときだけ入力)") : Caption("(未設定)");
}

QCheckBox* SettingBinder::Check(const char* key, const char* caption,
                                std::function<void(bool)> on_toggle) {
  auto* box = new QCheckBox(Caption(caption));
  box->setObjectName(Caption(key));
  // `on_toggle` replaces the write. The Refresh afterwards shows what was really stored, so a
  // change the callback did not store flips the box back.
  QObject::connect(box, &QCheckBox::toggled, box, [this, key, on_toggle](bool on) {
    if (refreshing_) return;
    if (on_toggle) {
      on_toggle(on);
    } else {
      settings_.SetBool(key, on);
    }
    Refresh();
  });
  refreshers_.push_back([this, box, key] { box->setChecked(settings_.GetBool(key)); });
  return box;
}

QLineEdit* SettingBinder::Text(const char* key) {
  auto* field = new QLineEdit;
  field->setObjectName(Caption(key));
  // `textEdited` is raised by typing but not by `setText`.
  QObject::connect(field, &QLineEdit::textEdited, field, [this, key](const QString& text) {
    if (!refreshing_) settings_.SetText(key, FromQt(text));
  });
  refreshers_.push_back([this, field, key] {
    QString text = ToQt(settings_.GetText(key));
    // Setting an equal text would still move the cursor to the end.
    if (field->text() != text) field->setText(text);
  });
  return field;
}

QSpinBox* SettingBinder::Number(const char* key, int minimum, int maximum) {
  auto* field = new QSpinBox;
  field->setObjectName(Caption(key));
  // The range comes before the connection: a minimum of 8 moves the initial 0 to 8, and that
  // change must not reach the settings.
  field->setRange(minimum, maximum);
  QObject::connect(field, &QSpinBox::valueChanged, field, [this, key](int value) {
    if (!refreshing_) settings_.SetInt(key, value);
  });
  refreshers_.push_back([this, field, key] { field->setValue(settings_.GetInt(key)); });
  return field;
}

QComboBox* SettingBinder::Choice(const char* key, const std::vector<const char*>& choices,
                                 std::function<void(const std::string&)> on_choose) {
  auto* box = new QComboBox;
  box->setObjectName(Caption(key));
  // The first item added becomes the current one, so filling the box after connecting would store
  // it.
  for (const char* choice : choices) box->addItem(Caption(choice));
  QObject::connect(box, &QComboBox::currentTextChanged, box,
                   [this, key, on_choose](const QString& text) {
                     if (refreshing_) return;
                     if (on_choose) {
                       on_choose(FromQt(text));
                     } else {
                       settings_.SetText(key, FromQt(text));
                     }
                     Refresh();
                   });
  refreshers_.push_back([this, box, key] {
    // A stored text that is none of the choices is shown as no choice, and kept.
    box->setCurrentIndex(box->findText(ToQt(settings_.GetText(key))));
  });
  return box;
}

QLineEdit* SettingBinder::Password(const char* key) {
  auto* field = new QLineEdit;
  field->setObjectName(Caption(key));
  field->setEchoMode(QLineEdit::Password);
  QObject::connect(field, &QLineEdit::editingFinished, field, [this, field, key] {
    // An empty field means no change. It also covers a second signal after the field was cleared
    // below.
    if (field->text().isEmpty()) return;
    settings_.SetText(key, FromQt(field->text()));
    field->clear();
    field->setPlaceholderText(PasswordHint(true));
  });
  refreshers_.push_back([this, field, key] {
    field->setPlaceholderText(PasswordHint(!settings_.GetText(key).empty()));
  });
  return field;
}

std::pair<QRadioButton*, QRadioButton*> SettingBinder::Exclusive(const char* key_a,
                                                                 const char* caption_a,
                                                                 const char* key_b,
                                                                 const char* caption_b) {
  auto* a = new QRadioButton(Caption(caption_a));
  auto* b = new QRadioButton(Caption(caption_b));
  a->setObjectName(Caption(key_a));
  b->setObjectName(Caption(key_b));
  // The group makes the buttons exclusive whatever their parents are, and is deleted with `a`.
  auto* group = new QButtonGroup(a);
  group->addButton(a);
  group->addButton(b);
  auto choose = [this, key_a, key_b](bool first) {
    if (refreshing_) return;
    settings_.SetBool(key_a, first);
    settings_.SetBool(key_b, !first);
    Refresh();
  };
  // A switch toggles both buttons; only the one turned on writes, and it writes both keys before
  // Refresh reads them.
  QObject::connect(a, &QRadioButton::toggled, a, [choose](bool on) {
    if (on) choose(true);
  });
  QObject::connect(b, &QRadioButton::toggled, b, [choose](bool on) {
    if (on) choose(false);
  });
  refreshers_.push_back([this, a, b, key_a, key_b] {
    a->setChecked(settings_.GetBool(key_a));
    // If both settings are true, the first button wins.
    b->setChecked(!settings_.GetBool(key_a) && settings_.GetBool(key_b));
  });
  return {a, b};
}

QPlainTextEdit* SettingBinder::Lines(const char* key) {
  auto* editor = new QPlainTextEdit;
  editor->setObjectName(Caption(key));
  // Lines are stored trimmed and without blank ones: "a ", "" and " b" become "a" and "b". The
  // editor keeps the typed form until the next Refresh.
  QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [this, editor, key] {
    if (refreshing_) return;
    std::vector<std::string> lines;
    for (const QString& line : editor->toPlainText().split(QLatin1Char('\n'))) {
      if (!line.trimmed().isEmpty()) lines.push_back(FromQt(line.trimmed()));
    }
    settings_.SetLines(key, std::move(lines));
  });
  refreshers_.push_back([this, editor, key] {
    QStringList lines;
    for (const std::string& line : settings_.GetLines(key)) lines << ToQt(line);
    QString text = lines.join(QLatin1Char('\n'));
    if (editor->toPlainText() != text) editor->setPlainText(text);
  });
  return editor;
}

// The rules run last, when the widgets already show the stored values. `refreshing_` is a plain
// flag, so a nested Refresh would clear it too early.
void SettingBinder::Refresh() {
  refreshing_ = true;
  for (auto& refresh : refreshers_) refresh();
  for (auto& rule : rules_) rule();
  refreshing_ = false;
}

}  // namespace tovi::gui
