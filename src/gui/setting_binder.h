#pragma once
// Controls bound to settings by key name: a control edits the live value at once, and Refresh
// shows the values again after the settings were loaded or the core changed some of them.
// Password fields never show the stored password: they tell whether one is set and take a new
// one.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_store.h"

namespace tovi::gui {

class SettingBinder {
 public:
  explicit SettingBinder(SettingsStore& settings) : settings_(settings) {}

  // A check box; `on_toggle` replaces the plain write where the core decides (it is given the
  // new state and the binder refreshes everything afterwards).
  QCheckBox* Check(const char* key, const char* caption,
                   std::function<void(bool)> on_toggle = nullptr);
  // A text field (text settings, numbers kept as text such as "0.5").
  QLineEdit* Text(const char* key);
  // A number field for an int setting.
  QSpinBox* Number(const char* key, int minimum, int maximum);
  // A choice among fixed texts; `on_choose` replaces the plain write where the core decides.
  QComboBox* Choice(const char* key, const std::vector<const char*>& choices,
                    std::function<void(const std::string&)> on_choose = nullptr);
  // A password field: empty, with a hint that tells whether one is set; a typed password
  // becomes the setting when the field is left or Enter is pressed.
  QLineEdit* Password(const char* key);
  // Two exclusive choices kept as two bool settings: choosing one sets it and clears the other.
  std::pair<QRadioButton*, QRadioButton*> Exclusive(const char* key_a, const char* caption_a,
                                                    const char* key_b, const char* caption_b);
  // A list of lines, one per line of the editor.
  QPlainTextEdit* Lines(const char* key);

  // Shows every bound value again and runs the visibility rules.
  void Refresh();
  // Runs after every refresh: the page's visibility rules.
  void OnRefresh(std::function<void()> rule) { rules_.push_back(std::move(rule)); }

  SettingsStore& settings() { return settings_; }

 private:
  SettingsStore& settings_;
  std::vector<std::function<void()>> refreshers_;
  std::vector<std::function<void()>> rules_;
  bool refreshing_ = false;
};

// The hint a password field shows.
QString PasswordHint(bool is_set);

}  // namespace tovi::gui
