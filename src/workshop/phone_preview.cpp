/*
 * Runs a text through the built-in filter with the current item's switches, then takes both the
 * byte length and the piece count from the filtered text, not from the input.
 */
#include "workshop/phone_preview.h"

#include "settings/filter_settings.h"
#include "settings/splitter_settings.h"

namespace tovi {

PhonePreview PreviewForPhone(std::string_view text, const SettingsStore& settings,
                             CurrentItem& current, MonitorLog& monitor, Ui& ui) {
  PhonePreview preview;
  preview.text = RunBuiltInFilter(text, settings, current.switches);
  preview.length = preview.text.size();
  Splitter splitter(settings, current, monitor, ui);
  splitter.SplitText(preview.text, kPreviewMaxPieces);
  preview.pieces = splitter.PieceCount();
  return preview;
}

}  // namespace tovi
