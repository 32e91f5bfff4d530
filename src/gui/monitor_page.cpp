/*
 * Queues what the core's log reports and writes it to the text pane and the event list in batches.
 * Arriving lines, rows and row changes go into three pending vectors and start a single-shot
 * timer; Flush writes them in that order and empties the vectors. A clear empties queue and widget
 * together, so old entries cannot come back with the next batch. A second timer refreshes the
 * counters, and two methods carry column widths and pane height between the widgets and the
 * settings.
 */
#include "gui/monitor_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace tovi::gui {
namespace {

// Batches are written at most this often while mail streams in.
constexpr int kFlushMilliseconds = 50;
// The running time advances while no mail arrives, so the counters need this timer besides the
// refresh at the end of each flush.
constexpr int kCounterMilliseconds = 500;
// Pixels for time, action and content; LoadLayout falls back to them for a stored width of zero or
// less.
constexpr int kDefaultColumnWidths[] = {100, 80, 620};

// kSys leaves the switch for the black at the end, which also covers a value outside the
// enumerators.
QColor ColourOf(NaviColour colour) {
  switch (colour) {
    case NaviColour::kErr:
      return QColor(0xC0, 0x00, 0x00);
    case NaviColour::kMsg:
      return QColor(0x00, 0x00, 0xC0);
    case NaviColour::kServerAction:
      return QColor(0x00, 0x80, 0x00);
    case NaviColour::kSys:
      break;
  }
  return QColor(Qt::black);
}

}  // namespace

// The widgets are built before the page registers with the log and before the first Flush, because
// the callbacks and Flush use them without a null check.
MonitorPage::MonitorPage(Tovi& tovi, QWidget* parent) : FramePage(parent), tovi_(tovi) {
  text_pane_ = new QPlainTextEdit;
  text_pane_->setObjectName("monitor_text");
  text_pane_->setReadOnly(true);
  text_pane_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  event_list_ = new QTreeWidget;
  event_list_->setObjectName("monitor_rows");
  event_list_->setRootIsDecorated(false);
  event_list_->setUniformRowHeights(true);
  event_list_->setHeaderLabels({Caption("時間"), Caption("動作"), Caption("内容")});
  event_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The three widths are the user's and are stored as they are.
  event_list_->header()->setStretchLastSection(false);
  splitter_ = new QSplitter(Qt::Vertical);
  splitter_->addWidget(text_pane_);
  splitter_->addWidget(event_list_);
  // A pane dragged shut would be saved as height 0, which LoadLayout takes for a height that was
  // not stored.
  splitter_->setChildrenCollapsible(false);

  auto* layout = new QVBoxLayout(this);
  // BuildCounters also creates the three labels, so it has to run before anything that reaches
  // ShowCounters, Flush included.
  layout->addWidget(BuildCounters());
  layout->addWidget(splitter_, 1);

  for (QWidget* view : {static_cast<QWidget*>(text_pane_), static_cast<QWidget*>(event_list_)}) {
    // The view emits customContextMenuRequested only under this policy, which also replaces the
    // text pane's built-in edit menu.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& where) { ShowContextMenu(view, where); });
  }
  flush_timer_.setSingleShot(true);
  connect(&flush_timer_, &QTimer::timeout, this, [this] { Flush(); });
  connect(&counter_timer_, &QTimer::timeout, this, [this] { ShowCounters(); });
  counter_timer_.start(kCounterMilliseconds);

  // What the core wrote before the window existed (window creation) is shown first.
  for (const auto& line : tovi_.monitor().lines()) pending_lines_.push_back(line);
  // Taking the rows from the first one on keeps list positions equal to the log's indexes, as
  // OnRowChanged needs.
  for (const auto& row : tovi_.monitor().rows()) pending_rows_.push_back(row);
  tovi_.monitor().AddView(this);
  for (int column = 0; column < 3; ++column) {
    event_list_->setColumnWidth(column, kDefaultColumnWidths[column]);
  }
  splitter_->setSizes({kMonitorPaneHeight, kMonitorPaneHeight});
  Flush();
}

MonitorPage::~MonitorPage() { tovi_.monitor().RemoveView(this); }

QWidget* MonitorPage::BuildCounters() {
  auto* bar = new QWidget;
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  received_ = new QLabel;
  sent_ = new QLabel;
  running_time_ = new QLabel;
  received_->setObjectName("received_count");
  sent_->setObjectName("sent_count");
  running_time_->setObjectName("running_time");
  for (auto [caption, value] : {std::pair{"受信数", received_}, std::pair{"送信数", sent_},
                                std::pair{"稼動時間", running_time_}}) {
    layout->addWidget(new QLabel(Caption(caption)));
    value->setMinimumWidth(60);
    value->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(value);
    layout->addSpacing(16);
  }
  layout->addStretch(1);
  ShowCounters();
  return bar;
}

void MonitorPage::ShowCounters() {
  received_->setText(QString::number(tovi_.state().mail_count_recv));
  sent_->setText(QString::number(tovi_.state().mail_count_send));
  running_time_->setText(ToQt(tovi_.ShowRunningTime()));
}

// The text is copied into a string, since it is written to the pane after this call has returned.
void MonitorPage::OnText(std::string_view line, NaviColour colour) {
  pending_lines_.push_back({std::string(line), colour});
  ScheduleFlush();
}

void MonitorPage::OnRow(std::size_t index, const MonitorRow& row) {
  pending_rows_.push_back(row);
  ScheduleFlush();
}

// With 10 rows shown and 3 waiting, a change to index 11 replaces waiting row 1, while a change to
// index 4 is queued for the list. For a shown row just the content is carried over; its time and
// action stay as first written.
void MonitorPage::OnRowChanged(std::size_t index, const MonitorRow& row) {
  const std::size_t shown = static_cast<std::size_t>(event_list_->topLevelItemCount());
  if (index >= shown && index - shown < pending_rows_.size()) {
    pending_rows_[index - shown] = row;
  } else {
    pending_changes_.emplace_back(index, row.content);
  }
  ScheduleFlush();
}

void MonitorPage::OnTextCleared() {
  pending_lines_.clear();
  text_pane_->clear();
}

void MonitorPage::OnRowsCleared() {
  pending_rows_.clear();
  // Left in place, these indexes would hit the new rows that take the old positions.
  pending_changes_.clear();
  event_list_->clear();
}

void MonitorPage::ScheduleFlush() {
  // A running timer is not restarted, or a steady stream would keep putting the write off: lines
  // arriving at 0, 20 and 40 ms are written together at about 50.
  if (!flush_timer_.isActive()) flush_timer_.start(kFlushMilliseconds);
}

void MonitorPage::Flush() {
  if (!pending_lines_.empty()) {
    QTextCursor cursor(text_pane_->document());
    cursor.movePosition(QTextCursor::End);
    // The edit block makes the batch one change, so the document is not laid out again for each
    // line.
    cursor.beginEditBlock();
    for (const auto& line : pending_lines_) {
      QTextCharFormat format;
      format.setForeground(ColourOf(line.colour));
      // The break goes before a line, not after it, so the pane has no empty last line.
      if (!text_pane_->document()->isEmpty()) cursor.insertBlock();
      cursor.insertText(ToQt(line.text), format);
    }
    cursor.endEditBlock();
    pending_lines_.clear();
    text_pane_->verticalScrollBar()->setValue(text_pane_->verticalScrollBar()->maximum());
  }
  if (!pending_rows_.empty()) {
    QList<QTreeWidgetItem*> items;
    for (const auto& row : pending_rows_) {
      items << new QTreeWidgetItem({ToQt(row.time_text), ToQt(row.action), ToQt(row.content)});
    }
    event_list_->addTopLevelItems(items);
    event_list_->scrollToItem(items.back());
    pending_rows_.clear();
  }
  for (const auto& [index, content] : pending_changes_) {
    // An index past the end of the list gives no item and is skipped.
    if (auto* item = event_list_->topLevelItem(static_cast<int>(index))) {
      item->setText(2, ToQt(content));
    }
  }
  pending_changes_.clear();
  ShowCounters();
}

void MonitorPage::ShowContextMenu(QWidget* source, const QPoint& where) {
  QMenu menu(this);
  menu.addAction(Caption("ログの消去"), this, [this] { tovi_.monitor().Clear(); });
  menu.addAction(Caption("ウインドウサイズを元に戻す"), this, [this] { RestorePaneHeight(); });
  menu.addSeparator();
  menu.addAction(Caption("バージョン情報"), this, [this] {
    // Calling an empty std::function would throw, so without a handler the entry does nothing.
    if (on_about) on_about();
  });
  menu.exec(source->mapToGlobal(where));
}

void MonitorPage::RestorePaneHeight() {
  // The sizes share the splitter's height less its handle.
  const QList<int> sizes = splitter_->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  // With 700 pixels to share the list gets 400; with 250 the remainder would be negative, so it is
  // held at 1.
  splitter_->setSizes({kMonitorPaneHeight, std::max(total - kMonitorPaneHeight, 1)});
}

void MonitorPage::LoadLayout() {
  SettingsStore& settings = tovi_.settings();
  const char* keys[] = {"モニタウインドウ幅1", "モニタウインドウ幅2", "モニタウインドウ幅3"};
  for (int column = 0; column < 3; ++column) {
    int width = settings.GetInt(keys[column]);
    event_list_->setColumnWidth(column, width > 0 ? width : kDefaultColumnWidths[column]);
  }
  const int height = settings.GetInt("動作モニターウインドウ分割高");
  splitter_->setSizes({height > 0 ? height : kMonitorPaneHeight, kMonitorPaneHeight});
}

// The keys have to match those of LoadLayout, or the stored layout is not found again.
void MonitorPage::SaveLayout() {
  SettingsStore& settings = tovi_.settings();
  const char* keys[] = {"モニタウインドウ幅1", "モニタウインドウ幅2", "モニタウインドウ幅3"};
  for (int column = 0; column < 3; ++column) {
    settings.SetInt(keys[column], event_list_->columnWidth(column));
  }
  settings.SetInt("動作モニターウインドウ分割高", splitter_->sizes().value(0));
}

}  // namespace tovi::gui
