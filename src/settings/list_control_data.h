#pragma once
// The rows of a list control (the script registration list, the forced-deletion rules, the
// favorites) as the settings store keeps them, and their one-value-per-line file form.

#include <string>
#include <vector>

namespace tovi {

struct ListRow {
  std::string caption;             // the first column
  bool checked = false;            // meaningful only for lists with check boxes
  std::vector<std::string> texts;  // the other columns, in order
};

struct ListControlData {
  std::vector<int> column_widths;  // pixels; one per column, so columns = its size
  bool check_boxes = false;
  std::vector<ListRow> rows;

  bool operator==(const ListControlData&) const = default;
};

inline bool operator==(const ListRow& a, const ListRow& b) {
  return a.caption == b.caption && a.checked == b.checked && a.texts == b.texts;
}

// How a list file is laid out: the registration list writes each row's check state after its
// caption, the others do not; the forced-deletion list also reads the older layout that had no
// marker line.
struct ListFileLayout {
  bool check_state_lines = false;
  bool accept_without_marker = false;
};

// The file's lines (marker, counts, widths, rows), texts with CR and LF escaped.
std::vector<std::string> EncodeListFile(const ListControlData& data, ListFileLayout layout);

struct DecodedListFile {
  ListControlData data;
  bool had_marker = false;
  // False when the file ended early or a count did not parse; `data` then holds every row
  // that was read whole.
  bool complete = false;
};

// nullopt-like result: when the marker is missing and the layout does not accept that, `data`
// is empty and had_marker is false.
DecodedListFile DecodeListFile(const std::vector<std::string>& lines, ListFileLayout layout);

// The marker line that opens a list file.
inline constexpr const char* kListFileMarker = "TKpxExtListViewSupport";

}  // namespace tovi
