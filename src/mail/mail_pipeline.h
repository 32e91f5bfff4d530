#pragma once
// MailPipeline: the one path by which a received text reaches the phone — a mail, a phone
// command's reply, a page of the web patrol, a scheduled script's output. In its fixed order it
// runs the filter scripts, drops unchanged mail that a forced-deletion rule matches, runs the
// built-in filter, adds the detail information, splits, and sends every piece.

#include <string>
#include <string_view>
#include <vector>

#include "mail/mail_sender.h"
#include "mail/relay_steps.h"
#include "model/current_item.h"
#include "model/document.h"
#include "settings/forced_deletion_store.h"
#include "settings/monitor_log.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"
#include "settings/splitter_settings.h"

namespace tovi {

class MailPipeline {
 public:
  MailPipeline(SettingsStore& settings, MonitorLog& monitor, CurrentItem& current,
               MailSender& sender, ForcedDeletion& forced_deletion, Splitter& splitter)
      : settings_(settings),
        monitor_(monitor),
        current_(current),
        sender_(sender),
        forced_deletion_(forced_deletion),
        splitter_(splitter) {}

  void set_script_step(MailScriptStep* step) { script_step_ = step; }

  // MailPipeline. True when every piece was handed to the server or the text was deliberately
  // not sent (dropped by a rule, "メールを送信しない", nothing left to send); false when a piece
  // failed or was cancelled by stop, so that the caller keeps the mail.
  bool Run(std::string_view text);

  Document& document() { return document_; }
  // AppliedScripts: emptied by the caller before each item.
  std::vector<std::string>& applied_scripts() { return applied_scripts_; }
  // OutText: the lines of the piece being sent (the last one, once Run returns).
  const std::vector<std::string>& out_text() const { return out_text_; }

 private:
  // Sends piece k of n; false when it was not handed over.
  bool SendPiece(int k, int n);

  SettingsStore& settings_;
  MonitorLog& monitor_;
  CurrentItem& current_;
  MailSender& sender_;
  ForcedDeletion& forced_deletion_;
  Splitter& splitter_;
  MailScriptStep* script_step_ = nullptr;
  Document document_;
  std::vector<std::string> applied_scripts_;
  std::vector<std::string> out_text_;
};

// The number line of piece k of n: "%2d/%2d]".
std::string PieceNumberLine(int k, int n);

}  // namespace tovi
