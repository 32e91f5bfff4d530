#pragma once
// Page "ウェブ" (F6): the browser with its address box and buttons, "開く" that reads the
// address for the phone, the web filter options and the favorites. Every control edits the
// live settings and the live favorites list that the minute tick and the phone read.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "gui/empty_page.h"
#include "gui/setting_binder.h"
#include "web/favorites.h"

namespace tovi::gui {

class BrowserView;

class WebPage : public FramePage {
 public:
  WebPage(Tovi& tovi, RelayAssembly& relay, QWidget* parent = nullptr);

  // Shows the settings and the favorites again (after loading or a reset).
  void Refresh();
  bool HandleKey(int key) override;

  // "開く" on the address box's text.
  void Open();
  void Register();
  void PasteFromBrowser();
  void DeleteSelected();
  // "プロパティ" on the current row.
  void EditSelected();

  // The browser is made on the page's first show, so that a window that never shows the page
  // never starts the engine; nullptr until then or where it is left out.
  BrowserView* browser() { return browser_; }
  // Makes the browser now (tests, screenshots).
  BrowserView* EnsureBrowser();

  QComboBox* address_box() { return address_box_; }
  QComboBox* difference_choice() { return difference_; }
  QPlainTextEdit* phone_text() { return phone_text_; }
  QLineEdit* name_field() { return name_field_; }
  QLineEdit* url_field() { return url_field_; }
  QTreeWidget* favorites() { return favorites_; }
  QProgressBar* progress() { return progress_; }

  // How "お気に入りの編集" is shown; tests and screenshots answer it themselves.
  std::function<void(web::FavoriteEditor&)> run_editor;

 protected:
  void showEvent(class QShowEvent* event) override;
  void hideEvent(class QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildToolbar();
  QWidget* BuildOptions();
  QWidget* BuildFavorites();
  void ConnectBrowser();
  void Browse(const std::string& address);
  void AddToHistory(const QString& address);
  void ShowFavorites();
  void ShowPhoneText();
  void ShowHistoryButtons();
  bool ImagesShown() const;

  Tovi& tovi_;
  RelayAssembly& relay_;
  SettingBinder binder_;
  web::FavoritesList favorites_list_;
  QWidget* browser_area_ = nullptr;
  BrowserView* browser_ = nullptr;
  QComboBox* address_box_ = nullptr;
  QComboBox* difference_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPlainTextEdit* phone_text_ = nullptr;
  QLineEdit* name_field_ = nullptr;
  QLineEdit* url_field_ = nullptr;
  QTreeWidget* favorites_ = nullptr;
};

}  // namespace tovi::gui
