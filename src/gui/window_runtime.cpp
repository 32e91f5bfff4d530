#include "gui/window_runtime.h"

#include "gui/browser_view.h"
#include "text/sjis_literal.h"

namespace tovi::gui {

WindowRuntime::WindowRuntime(ProgramFolder folder, PlatformParts platform)
    : tovi_(std::make_unique<Tovi>(std::move(folder), loop_, ui_, secrets_)),
      platform_(std::move(platform)) {}

WindowRuntime::~WindowRuntime() {
  // The window holds the assembly's parts and the assembly the core's: undo in reverse.
  window_.reset();
  relay_.reset();
}

std::optional<int> WindowRuntime::Start() {
  if (auto error = tovi_->Create()) {
    ui_.ShowError(*error);
    return 1;
  }
  relay_ = std::make_unique<RelayAssembly>(*tovi_, std::move(platform_));
  window_ = std::make_unique<MainWindow>(*tovi_, *relay_);
  ui_.set_parent(window_.get());
  // Without the folder's lock nothing may run: another program could run beside this one.
  const FirstShowResult shown = tovi_->FirstShow();
  if (shown == FirstShowResult::kSecondInstance || shown == FirstShowResult::kNoLock) return 1;
  if (BrowserSandboxDisabled()) tovi_->monitor().AddText(Sjis(kSandboxDisabledNotice));
  window_->ShowSettings();
  window_->ShowPlaced();
  return std::nullopt;
}

int WindowRuntime::Run() {
  // The window's own close (or "終了" in the tray) ends the program once the relay stopped.
  // The core's loop drives Qt's dispatcher here as it does inside every wait of the relay.
  while (!window_->closed()) {
    loop_.PumpUntil([this] { return window_->closed(); }, Milliseconds(60 * 60 * 1000));
  }
  return Shutdown() ? 0 : 1;
}

bool WindowRuntime::Shutdown() {
  if (shut_down_) return true;
  shut_down_ = true;
  if (window_ && !window_->closed()) window_->StoreWindowSettings();
  if (tovi_->Shutdown()) return true;
  ui_.ShowError(Sjis("設定ファイルを書き込むことができませんでした"));
  return false;
}

}  // namespace tovi::gui
