#pragma once
// "KPXのアップロード": the workshop's script, read-only, with the author field, the check that
// nobody else uses the author's name, and the upload to the distribution server. The rules are
// the core's UploadSession; every server call keeps the window running, and the buttons wait
// while one is under way.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "gui/script_editor.h"
#include "workshop/upload_session.h"

namespace tovi::gui {

class UploadDialog : public QDialog {
 public:
  // `script_text`: the workshop editor's script (Shift_JIS).
  UploadDialog(UploadSession& session, std::string script_text, QWidget* parent = nullptr);

  // The workshop's "KPXをアップロード": the dialog over a server connection of its own.
  static void Run(Tovi& tovi, RelayAssembly& relay, const std::string& script_text,
                  QWidget* parent);

  // The dialog's first show reads the ownership list from the server.
  void OpenSession();
  // "作者名がすでに使われていないかチェック" and "アップロード".
  void CheckAuthor();
  void Upload();

  QLineEdit* author_field() { return author_; }
  ScriptEditor* script_view() { return script_; }
  QPushButton* check_button() { return check_; }
  QPushButton* upload_button() { return upload_; }
  // What the last "アップロード" came to; nullopt before one.
  std::optional<UploadOutcome> outcome() const { return outcome_; }
  bool busy() const { return busy_; }
  // True once the first show has asked the server for the ownership list.
  bool ready() const { return ready_; }
  // Runs `work` once the dialog is ready (at once when it is).
  void WhenReady(std::function<void()> work);

  // Closing while a server call is under way waits for it; the author field becomes the
  // author setting.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void EnableControls(bool on);
  // Runs a server call with the buttons waiting.
  template <typename Work>
  void WhileBusy(Work work);

  UploadSession& session_;
  std::string script_text_;
  QLineEdit* author_ = nullptr;
  ScriptEditor* script_ = nullptr;
  QPushButton* check_ = nullptr;
  QPushButton* upload_ = nullptr;
  QPushButton* close_ = nullptr;
  std::optional<UploadOutcome> outcome_;
  bool opened_ = false;
  bool busy_ = false;
  bool ready_ = false;
  std::vector<std::function<void()>> when_ready_;
};

}  // namespace tovi::gui
