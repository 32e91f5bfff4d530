// The help window: each book opens at its contents, every link of a contents list leads to a
// place in the book, the bar switches books, and the workshop's buttons open their books.

#include "gui/help_window.h"

#include <QDialog>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <map>

#include "gui/script_workshop_page.h"
#include "window_fixture.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

// The anchors of the document, and the internal links ("#name") in the order they appear.
struct Anchors {
  std::map<QString, QTextBlock> names;  // each with the block it stands in
  std::vector<QString> links;
};

Anchors AnchorsOf(const QTextDocument& document) {
  Anchors anchors;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      for (const QString& name : format.anchorNames()) anchors.names.emplace(name, block);
      if (format.isAnchor() && format.anchorHref().startsWith('#'))
        anchors.links.push_back(format.anchorHref().mid(1));
    }
  }
  return anchors;
}

class HelpWindowTest : public ::testing::Test {
 protected:
  HelpWindowTest() : window(TOVI_HELP_DIR) { window.show(); }

  void ExpectInView(const QTextBlock& block) {
    const QRect place = window.browser()->cursorRect(QTextCursor(block));
    EXPECT_TRUE(window.browser()->viewport()->rect().contains(place.topLeft()))
        << block.text().toStdString();
  }
  gui::HelpWindow window;
};

TEST_F(HelpWindowTest, EveryBookOpensAtItsContentsAndEveryLinkLeadsSomewhere) {
  for (HelpBook book : HelpBooks()) {
    SCOPED_TRACE(std::string(HelpFileName(book)));
    window.Open(book);
    QApplication::processEvents();
    QTextDocument* document = window.browser()->document();
    ASSERT_FALSE(document->isEmpty());
    EXPECT_FALSE(window.windowTitle().isEmpty());
    EXPECT_EQ(window.windowTitle(), document->metaInformation(QTextDocument::DocumentTitle));
    const Anchors anchors = AnchorsOf(*document);
    ASSERT_TRUE(anchors.names.contains("contents"));
    ASSERT_GT(anchors.links.size(), 5u);
    ExpectInView(anchors.names.at("contents"));
    // Following a link shows its place: the block of its anchor comes into view.
    int at_contents = -1;
    int furthest = -1;
    for (const QString& link : anchors.links) {
      ASSERT_TRUE(anchors.names.contains(link)) << link.toStdString();
      window.browser()->setSource(QUrl("#" + link));
      QApplication::processEvents();
      EXPECT_EQ(window.browser()->source().fragment(), link);
      ExpectInView(anchors.names.at(link));
      const int scrolled = window.browser()->verticalScrollBar()->value();
      if (link == "contents") at_contents = scrolled;
      furthest = std::max(furthest, scrolled);
    }
    EXPECT_GT(furthest, at_contents);
    window.ShowContents();
    QApplication::processEvents();
    EXPECT_EQ(window.browser()->verticalScrollBar()->value(), 0);
    ExpectInView(anchors.names.at("contents"));
  }
}

TEST_F(HelpWindowTest, TheBarOpensEachBook) {
  for (HelpBook book : HelpBooks()) {
    window.Open(HelpBook::kManual);
    bool found = false;
    for (QAction* action : window.findChildren<QAction*>()) {
      const QString file = QString::fromUtf8(HelpFileName(book).data());
      if (action->objectName() != "open_" + file.section('.', 0, 0)) continue;
      found = true;
      action->trigger();
    }
    ASSERT_TRUE(found) << HelpFileName(book);
    EXPECT_EQ(window.book(), book);
    EXPECT_TRUE(window.browser()->source().path().endsWith(HelpFileName(book).data()));
  }
}

class HelpButtonsTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override { Open(); }
};

TEST_F(HelpButtonsTest, TheWorkshopsButtonsOpenTheirBooks) {
  window().ShowPage(gui::Page::kWorkshop);
  const std::pair<const char*, HelpBook> kButtons[] = {{"help_kpx", HelpBook::kLibrary},
                                                       {"help_ppa", HelpBook::kLanguage},
                                                       {"help_tovi", HelpBook::kManual}};
  for (auto [name, book] : kButtons) {
    auto* button = Find<QPushButton>(name);
    ASSERT_NE(button, nullptr);
    button->click();
    auto* help = window().findChild<gui::HelpWindow*>();
    ASSERT_NE(help, nullptr) << name;
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->book(), book) << name;
    EXPECT_FALSE(help->browser()->document()->isEmpty());
  }
  EXPECT_EQ(window().findChildren<gui::HelpWindow*>().size(), 1);  // one window for all
}

// A modal dialog blocks the main window and its children: help asked for from the dialog moves
// to it, so that it can be read while the dialog is open.
TEST_F(HelpButtonsTest, HelpOpenedFromAModalDialogBelongsToTheDialog) {
  Find<QPushButton>("help_tovi")->click();
  auto* help = window().findChild<gui::HelpWindow*>();
  ASSERT_NE(help, nullptr);
  QDialog dialog(&window());
  auto* button = gui::HelpButton(HelpBook::kLanguage, &dialog);
  dialog.setModal(true);
  dialog.show();
  button->click();
  EXPECT_EQ(dialog.findChild<gui::HelpWindow*>(), help);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->book(), HelpBook::kLanguage);
  EXPECT_EQ(window().findChildren<gui::HelpWindow*>().size(), 1);  // the dialog's, still one
}

}  // namespace
}  // namespace tovi
