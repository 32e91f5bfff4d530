#pragma once
// The operation monitor: a text pane of free lines, each with a colour class, and an event list
// of rows (time, action, content). Nothing is written to disk; views (the window's widgets, the
// headless log) are told of every change.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_loop.h"
#include "platform/ui.h"

namespace tovi {

// The colour classes, with the values scripts see as Navi_Sys, Navi_Err, Navi_Msg and
// Navi_ServerAction (Windows colour values: $00BBGGRR).
enum class NaviColour : std::int32_t {
  kSys = 0,
  kErr = 0x0000FF,
  kMsg = 0xFF0000,
  kServerAction = 0x008000,
};

struct MonitorRow {
  std::string time_text;  // "mm/dd hh:nn", local time at insertion
  std::string action;
  std::string content;
};

class MonitorView {
 public:
  virtual ~MonitorView() = default;
  virtual void OnText(std::string_view line, NaviColour colour) = 0;
  virtual void OnRow(std::size_t index, const MonitorRow& row) = 0;
  virtual void OnRowChanged(std::size_t index, const MonitorRow& row) = 0;
  virtual void OnTextCleared() = 0;
  virtual void OnRowsCleared() = 0;
  // The lines between these belong together (one relayed mail's); a view may show them at once.
  virtual void OnBatchBegin() {}
  virtual void OnBatchEnd() {}
};

class MonitorLog {
 public:
  MonitorLog(Ui& ui, const EventLoop& clock) : ui_(ui), clock_(clock) {}

  // Appends the text as a new line (a text with line breaks adds several); with `alert` the
  // text is also shown in a modal error box, and this returns when the box is closed.
  void AddText(std::string_view text, bool alert = false, NaviColour colour = NaviColour::kSys);
  // Appends a row stamped with the current time; returns its index for SetRowContent.
  std::size_t AddRow(std::string_view action, std::string_view content);
  void SetRowContent(std::size_t index, std::string_view content);
  // Clears the text pane when it holds more than `limit` lines, and independently the list
  // when it holds more than `limit` rows.
  void Trim(int limit);
  // "ログの消去": clears both views.
  void Clear();

  // The lines and rows added while one lives belong together (see MonitorView::OnBatchBegin).
  class Batch {
   public:
    explicit Batch(MonitorLog& log) : log_(log) {
      for (MonitorView* view : log_.views_) view->OnBatchBegin();
    }
    ~Batch() {
      for (MonitorView* view : log_.views_) view->OnBatchEnd();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    MonitorLog& log_;
  };

  void AddView(MonitorView* view) { views_.push_back(view); }
  // A view that goes away before the monitor (a window closed while the core lives on).
  void RemoveView(MonitorView* view) { std::erase(views_, view); }

  struct TextLine {
    std::string text;
    NaviColour colour;
  };
  const std::vector<TextLine>& lines() const { return lines_; }
  const std::vector<MonitorRow>& rows() const { return rows_; }

 private:
  void ClearText();
  void ClearRows();

  Ui& ui_;
  const EventLoop& clock_;
  std::vector<TextLine> lines_;
  std::vector<MonitorRow> rows_;
  std::vector<MonitorView*> views_;
};

// The trim limit from the setting's text: the integer it holds, 1000 when it is not one.
int MonitorTrimLimit(std::string_view setting_text);

// "mm/dd hh:nn" of a local time.
std::string MonitorTimeText(std::chrono::system_clock::time_point when);

}  // namespace tovi
