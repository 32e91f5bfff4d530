#pragma once
// The splitter and the detail information as the relay runs them: sizes, modes and limits read
// from the settings at the moment of use, the current item's mail and page, and the piece
// slots that the pipeline and the workshop preview share.

#include <string>
#include <string_view>
#include <vector>

#include "model/current_item.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/settings_store.h"
#include "text/detail_info.h"
#include "text/splitter.h"

namespace tovi {

class Splitter {
 public:
  Splitter(const SettingsStore& settings, CurrentItem& current, MonitorLog& monitor, Ui& ui)
      : settings_(settings), current_(current), monitor_(monitor), ui_(ui) {}

  // PieceSize; shows the fallback message each time the size falls back to 10.
  int PieceSize();
  // SplitText of the filtered text into the slots, at most 最大分割数 pieces.
  void SplitText(std::string_view text);
  // The same with another maximum (the workshop's preview), the setting left as it is.
  void SplitText(std::string_view text, int max_pieces);
  int PieceCount() const { return pieces_.PieceCount(); }
  bool CutFlag() const { return pieces_.cut_flag(); }
  const std::string& piece(int k) const { return pieces_.piece(k); }
  const Pieces& pieces() const { return pieces_; }

  // True when the pipeline adds the header inside the text: a mail (no WebURL), the detail
  // flag on, the inside-the-text mode and メール詳細情報を付け加える on.
  bool WantsInlineDetail() const;
  // AddInlineDetail: also shortens the current mail's Subject and SenderName.
  std::string AddInlineDetail(std::string_view text);
  // AddDetailInfo: in extra-piece mode writes the detail piece; does nothing otherwise.
  void AddDetailInfo(const std::vector<std::string>& applied_scripts);
  // NumberedAddress: sets the current mail's RelayFrom for piece n; a missing domain is
  // written to the monitor.
  void NumberedAddress(int n);

 private:
  bool ExtraPieceMode() const;
  bool ExtraPieceFirst() const;

  const SettingsStore& settings_;
  CurrentItem& current_;
  MonitorLog& monitor_;
  Ui& ui_;
  Pieces pieces_;
};

// The address-numbering settings as NumberedAddress takes them.
NumberingOptions ReadNumberingOptions(const SettingsStore& settings);
// The numbering dialog's read-only example: sample senders and the numbered addresses of their
// first two pieces under the current settings (a placeholder stands for an empty domain).
std::string NumberingExampleText(const SettingsStore& settings);

// Choosing a carrier writes its size into 最大文字数 and shows the J-PHONE group only for
// J-PHONE (an unknown carrier changes nothing).
void SelectCarrier(SettingsStore& settings, std::string_view carrier);

// The address-numbering dialog has closed: the numbering option follows the domain, with the
// message when it had to be switched off.
void CloseNumberingDialog(SettingsStore& settings, Ui& ui);

}  // namespace tovi
