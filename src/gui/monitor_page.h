#pragma once
// Page "動作モニター": the text pane and the event list fed by the core's MonitorLog, the
// counters 受信数/送信数 and the running time. Lines and rows are appended in batches, so a
// relay of hundreds of mails never holds up the window.

#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/tovi.h"
#include "gui/empty_page.h"
#include "settings/monitor_log.h"

namespace tovi::gui {

class MonitorPage : public FramePage, public MonitorView {
 public:
  explicit MonitorPage(Tovi& tovi, QWidget* parent = nullptr);
  ~MonitorPage() override;

  void OnText(std::string_view line, NaviColour colour) override;
  void OnRow(std::size_t index, const MonitorRow& row) override;
  void OnRowChanged(std::size_t index, const MonitorRow& row) override;
  void OnTextCleared() override;
  void OnRowsCleared() override;

  QWidget* WheelTarget() override { return text_pane_; }

  // The stored pane height and column widths, after the settings were loaded; and back.
  void LoadLayout();
  void SaveLayout();
  // "ウインドウサイズを元に戻す": the text pane back to 300 pixels.
  void RestorePaneHeight();
  // Writes what is waiting into the widgets now (the batch timer does it otherwise).
  void Flush();
  // The counters and the running time as the core holds them.
  void ShowCounters();

  // The context menu's "バージョン情報".
  std::function<void()> on_about;

  QPlainTextEdit* text_pane() { return text_pane_; }
  QSplitter* splitter() { return splitter_; }
  QTreeWidget* event_list() { return event_list_; }
  QLabel* received_label() { return received_; }
  QLabel* sent_label() { return sent_; }
  QLabel* running_time_label() { return running_time_; }

 private:
  QWidget* BuildCounters();
  void ShowContextMenu(QWidget* source, const QPoint& where);
  void ScheduleFlush();

  Tovi& tovi_;
  QSplitter* splitter_;
  QPlainTextEdit* text_pane_;
  QTreeWidget* event_list_;
  QLabel* received_;
  QLabel* sent_;
  QLabel* running_time_;
  QTimer flush_timer_;
  QTimer counter_timer_;
  std::vector<MonitorLog::TextLine> pending_lines_;
  std::vector<MonitorRow> pending_rows_;
  // Row changes that arrive for rows already shown (index into the list).
  std::vector<std::pair<std::size_t, std::string>> pending_changes_;
};

// The height of the text pane that "ウインドウサイズを元に戻す" restores.
inline constexpr int kMonitorPaneHeight = 300;

}  // namespace tovi::gui
