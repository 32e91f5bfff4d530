#pragma once
// The help window: the three delivered help books in a browser, each opened at its contents,
// with buttons to go back, forward, to the contents and to the other books. One window serves
// the whole program; opening a book raises it.

#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QTextBrowser>
#include <filesystem>

#include "settings/help_files.h"

namespace tovi::gui {

class HelpWindow : public QMainWindow {
 public:
  // `folder` holds the books (FindHelpFolder).
  explicit HelpWindow(std::filesystem::path folder, QWidget* parent = nullptr);

  // Shows the book at its contents page.
  void Open(HelpBook book);
  // Shows the contents page of the book on display.
  void ShowContents();

  QTextBrowser* browser() { return browser_; }
  HelpBook book() const { return book_; }

 private:
  QUrl BookUrl(HelpBook book) const;

  std::filesystem::path folder_;
  QTextBrowser* browser_ = nullptr;
  HelpBook book_ = HelpBook::kManual;
};

// Opens the book in the program's help window (made on first use, found beside the program or
// in its source tree); says where it looked when the books are not there.
void ShowHelp(HelpBook book, QWidget* parent);

// The workshop's buttons "KPX", "PPA" and "ヘルプ": a button that opens its book.
QPushButton* HelpButton(HelpBook book, QWidget* parent);
// The three in a row, as the workshop shows them.
QHBoxLayout* HelpButtonRow(QWidget* parent);

}  // namespace tovi::gui
