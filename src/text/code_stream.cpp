#include "text/code_stream.h"

#include <algorithm>

namespace tovi {
namespace {

// How much of a piece is joined to the bytes held from the last one at a time: as many as the
// longest character takes (a half-width kana and its sound mark in EUC-JP), so one round
// finishes what was held.
constexpr std::size_t kLongestCharacter = 4;

// DetectCode on a start of the text decides for the whole text once the start covers the
// binary pre-scan (see next_detection_) and the scan has come to a verdict: every test before
// it read only bytes of the start.
bool DetectionIsFinal(CodeKind kind) { return kind != kcAscii && kind != kcEucOrSjis; }

}  // namespace

void CodeConversionStream::Feed(std::string_view piece, std::string& out) {
  if (detected_) {
    FeedDetected(piece, out);
  } else {
    FeedUndetected(piece, out);
  }
}

void CodeConversionStream::FeedUndetected(std::string_view piece, std::string& out) {
  held_.append(piece);
  if (held_.size() <= next_detection_) return;
  const CodeKind kind = DetectCode(held_);
  if (!DetectionIsFinal(kind)) {
    // Tried again only when the text has doubled, so that an undecided text is scanned a few
    // times over in all, not once per piece.
    next_detection_ = held_.size() * 2;
    return;
  }
  detected_ = true;
  step_ = StepFor(kind, target_);
  std::string start = std::move(held_);
  held_.clear();
  FeedDetected(start, out);
}

void CodeConversionStream::FeedDetected(std::string_view piece, std::string& out) {
  // The bytes held from the last piece go first, with enough of this one to finish them.
  while (!held_.empty() && !piece.empty()) {
    const std::size_t held = held_.size();
    const std::size_t taken = std::min(piece.size(), kLongestCharacter);
    held_.append(piece.substr(0, taken));
    const std::size_t used = ConvertStep(step_, held_, false, state_, out);
    if (used < held) {
      held_.erase(0, used);
      piece.remove_prefix(taken);
    } else {
      held_.clear();
      piece.remove_prefix(used - held);
    }
  }
  if (piece.empty()) return;
  const std::size_t used = ConvertStep(step_, piece, false, state_, out);
  held_.assign(piece.substr(used));
}

void CodeConversionStream::Finish(std::string& out) {
  if (!detected_) {
    detected_ = true;
    step_ = StepFor(DetectCode(held_), target_);
  }
  ConvertStep(step_, held_, true, state_, out);
  held_.clear();
}

}  // namespace tovi
