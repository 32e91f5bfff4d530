// The monitor page: lines and rows of the core's monitor appear in batches, changed rows are
// updated, "ログの消去" and the core's trim clear the views, the layout is stored.

#include "gui/monitor_page.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include "window_fixture.h"

namespace tovi {
namespace {

// SetUp opens the window, so each test starts with a live page. The tests feed the core's monitor
// or move the page's widgets directly, then compare what the views show or what was saved. Added
// lines and rows reach the views in batches, so the tests call Flush before reading them instead
// of waiting.
class MonitorPageTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override { Open(); }
  gui::MonitorPage& page() { return window().monitor_page(); }
};

TEST_F(MonitorPageTest, HundredsOfRowsArriveInBatchesAndChangedRowsFollow) {
  MonitorLog& monitor = tovi().monitor();
  // Rows may already be listed after opening, so positions below count from here.
  const int before = page().event_list()->topLevelItemCount();
  for (int i = 0; i < 500; ++i) monitor.AddRow("SMTP", testing::Sj("メール送信 10 bytes"));
  const std::size_t row = monitor.AddRow(testing::Sj("削除"), "");
  // Changed once before its first Flush and once after, which covers a row still waiting to be
  // shown and one already in the list.
  monitor.SetRowContent(row, testing::Sj("メールNo.1を削除中"));
  page().Flush();
  monitor.SetRowContent(row, testing::Sj("メールNo.2を削除中"));
  page().Flush();
  QTreeWidget* list = page().event_list();
  // 500 SMTP rows and the one deletion row; its two changes add no rows, so it stays at index
  // before + 500.
  ASSERT_EQ(list->topLevelItemCount(), before + 501);
  EXPECT_EQ(list->topLevelItem(before)->text(1), "SMTP");
  EXPECT_EQ(list->topLevelItem(before + 500)->text(2), QString::fromUtf8("メールNo.2を削除中"));
  EXPECT_EQ(list->headerItem()->text(0), QString::fromUtf8("時間"));

  monitor.AddText(testing::Sj("赤い行"), false, NaviColour::kErr);
  page().Flush();
  EXPECT_TRUE(page().text_pane()->toPlainText().endsWith(QString::fromUtf8("赤い行")));

  // No Flush follows: with 501 or more rows against a limit of 100, the list has to be empty as
  // soon as Trim returns.
  monitor.Trim(100);  // more rows than the limit: the list is cleared
  EXPECT_EQ(list->topLevelItemCount(), 0);
  monitor.Clear();
  page().Flush();
  EXPECT_TRUE(page().text_pane()->toPlainText().isEmpty());
}

TEST_F(MonitorPageTest, ColumnWidthsAndPaneHeightAreStoredAtClose) {
  page().event_list()->setColumnWidth(2, 321);
  window().close();
  ASSERT_TRUE(runtime->Shutdown());
  // Column indexes start at 0 but the stored keys count from 1, so column 2 is saved under the key
  // ending in 3.
  EXPECT_EQ(ConfigGet("モニタウインドウ幅3"), "321");
  EXPECT_NE(ConfigGet("動作モニターウインドウ分割高"), "0");
}

TEST_F(MonitorPageTest, RestoringTheWindowSizeSetsThePaneBackTo300Pixels) {
  window().ShowPage(gui::Page::kMonitor);
  window().resize(900, 800);
  window().show();
  // Lets the resize and show take effect first, so that the splitter has its real height when the
  // sizes are set.
  QApplication::processEvents();
  page().splitter()->setSizes({120, 500});
  // Guards the test: if the pane were already at its standard height, the check after
  // RestorePaneHeight would prove nothing.
  ASSERT_LT(page().splitter()->sizes().value(0), gui::kMonitorPaneHeight);
  page().RestorePaneHeight();
  EXPECT_EQ(page().splitter()->sizes().value(0), gui::kMonitorPaneHeight);
}

TEST_F(MonitorPageTest, TheWheelAnywhereOverTheWindowScrollsTheTextPane) {
  window().ShowPage(gui::Page::kMonitor);
  window().show();
  for (int i = 0; i < 300; ++i) tovi().monitor().AddText("line " + std::to_string(i));
  page().Flush();
  QScrollBar* bar = page().text_pane()->verticalScrollBar();
  // 300 lines must overflow the pane, otherwise there would be nothing to scroll.
  ASSERT_GT(bar->maximum(), 0);
  const int bottom = bar->value();
  QWidget* list = page().event_list()->viewport();
  // An angle delta of +120 is one notch of the wheel away from the user, which scrolls up and
  // lowers the bar's value.
  QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list, &wheel);
  EXPECT_LT(bar->value(), bottom);  // scrolled up, although the wheel was over the list
}

}  // namespace
}  // namespace tovi
