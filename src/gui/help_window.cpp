#include "gui/help_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QToolBar>

#include "gui/qt_text.h"

namespace tovi::gui {
namespace {

struct BookCaptions {
  const char* button;  // in the workshop
  const char* title;   // in the help window's bar
};

BookCaptions CaptionsOf(HelpBook book) {
  switch (book) {
    case HelpBook::kLanguage:
      return {"PPA", "スクリプト言語 (PPA)"};
    case HelpBook::kLibrary:
      return {"KPX", "ホストライブラリ (KPX)"};
    case HelpBook::kManual:
      break;
  }
  return {"ヘルプ", "Tovi 操作説明"};
}

// "kpx" of "kpx.html": the names of the book's button and action.
QString FileStem(HelpBook book) {
  const std::string_view file = HelpFileName(book);
  return QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())).section('.', 0, 0);
}

QString FolderList(const std::filesystem::path& executable) {
  QString list;
  for (const auto& folder : HelpFolderCandidates(executable))
    list += "\n" + QString::fromStdString(folder.string());
  return list;
}

}  // namespace

HelpWindow::HelpWindow(std::filesystem::path folder, QWidget* parent)
    : QMainWindow(parent), folder_(std::move(folder)) {
  setObjectName("help_window");
  browser_ = new QTextBrowser;
  browser_->setObjectName("help_browser");
  browser_->setOpenExternalLinks(true);
  setCentralWidget(browser_);

  auto* bar = addToolBar(Caption("ヘルプ"));
  bar->setObjectName("help_bar");
  bar->setMovable(false);
  bar->addAction(Caption("戻る"), browser_, &QTextBrowser::backward);
  bar->addAction(Caption("進む"), browser_, &QTextBrowser::forward);
  bar->addAction(Caption("目次"), this, &HelpWindow::ShowContents);
  bar->addSeparator();
  for (HelpBook book : HelpBooks()) {
    QAction* open =
        bar->addAction(Caption(CaptionsOf(book).title), this, [this, book] { Open(book); });
    open->setObjectName("open_" + FileStem(book));
  }
  connect(browser_, &QTextBrowser::sourceChanged, this,
          [this] { setWindowTitle(browser_->documentTitle()); });
  resize(820, 680);
}

QUrl HelpWindow::BookUrl(HelpBook book) const {
  return QUrl::fromLocalFile(QString::fromStdString((folder_ / HelpFileName(book)).string()));
}

// Each book begins with its title, a short introduction and its contents list.
void HelpWindow::Open(HelpBook book) {
  book_ = book;
  browser_->setSource(BookUrl(book));
  browser_->verticalScrollBar()->setValue(0);
}

void HelpWindow::ShowContents() { Open(book_); }

void ShowHelp(HelpBook book, QWidget* parent) {
  static QPointer<HelpWindow> window;
  const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
  QWidget* owner = parent ? parent->window() : nullptr;
  if (window.isNull()) {
    const auto folder = FindHelpFolder(executable);
    if (!folder) {
      QMessageBox::warning(parent, Caption("ヘルプ"),
                           Caption("ヘルプファイルが見つかりません。次のフォルダを探しました:") +
                               FolderList(executable));
      return;
    }
    // Owned by the window that asks, so that it goes when the program does.
    window = new HelpWindow(*folder, owner);
  } else if (window->parentWidget() != owner) {
    // A modal dialog (the template editor) blocks every window but its own: the help opened
    // from it must be one of its own to be usable.
    window->setParent(owner, window->windowFlags());
  }
  window->Open(book);
  window->show();
  window->raise();
  window->activateWindow();
}

QPushButton* HelpButton(HelpBook book, QWidget* parent) {
  auto* button = new QPushButton(Caption(CaptionsOf(book).button), parent);
  button->setObjectName("help_" + FileStem(book));
  QObject::connect(button, &QPushButton::clicked, button,
                   [button, book] { ShowHelp(book, button->window()); });
  return button;
}

QHBoxLayout* HelpButtonRow(QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (HelpBook book : {HelpBook::kLibrary, HelpBook::kLanguage, HelpBook::kManual})
    row->addWidget(HelpButton(book, parent));
  return row;
}

}  // namespace tovi::gui
