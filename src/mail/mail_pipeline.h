#pragma once
// MailPipeline: the one path by which a received text reaches the phone — a mail, a phone
// command's reply, a page of the web patrol, a scheduled script's output. In its fixed order it
// runs the filter scripts, drops unchanged mail that a forced-deletion rule matches, runs the
// built-in filter, adds the detail information, splits, and sends every piece.

#include <functional>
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

// Where an earlier attempt at the same mail left off, and who hears of each accepted piece.
struct DeliveryResume {
  int accepted = 0;  // pieces the server accepted before: they are not sent again
  std::function<void(int accepted, int pieces)> on_accepted;
};

// How one attempt at a text went.
struct DeliveryResult {
  bool delivered = true;   // every piece accepted, or deliberately not sent
  bool cancelled = false;  // a second stop cancelled the rest
  int accepted = 0;        // pieces accepted, the earlier attempts' included
  int pieces = 0;
  SendError error;  // when a piece failed
};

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
  bool Run(std::string_view text) { return Deliver(text, {}).delivered; }
  // The same, resuming after the pieces an earlier attempt had sent. After a piece fails, the
  // rest of the text waits for a later attempt.
  DeliveryResult Deliver(std::string_view text, const DeliveryResume& resume);

  MailSender& sender() { return sender_; }
  Document& document() { return document_; }
  // AppliedScripts: emptied by the caller before each item.
  std::vector<std::string>& applied_scripts() { return applied_scripts_; }
  // OutText: the lines of the piece being sent (the last one, once Run returns).
  const std::vector<std::string>& out_text() const { return out_text_; }

 private:
  // Builds piece k of n and, unless an earlier attempt sent it already, sends it.
  SendOutcome SendPiece(int k, int n, bool sent_before, const std::function<void()>& on_accepted);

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
