#pragma once
// The document-editing routines of the script library: searching lines, replacing and deleting,
// cutting blocks between marks, extracting blocks around a keyword, deleting between brackets
// and changing characters in one line. Each returns 0 or the error code of its failure; index
// errors of the line list end the run at once (ScriptError).

#include <cstdint>
#include <functional>
#include <string>

#include "host/script_context.h"
#include "model/document.h"

namespace tovi {

// Error codes the routines report (messages in the host's error table).
enum HostErrorCode : std::int32_t {
  kErrScheduleInterval = 100,
  kErrDeleteFromTop = 101,
  kErrClip = 102,
  kErrClipNext = 103,
  kErrChangeChr = 104,
  kErrDeleteToNull = 105,
  kErrExtract = 106,
  kErrBracketNoDelStr = 107,
  kErrBracketNotOneLine = 108,
  kErrBracketAllNoDelStr = 109,
  kErrDeleteToBottom = 110,
};

class DocumentEditor {
 public:
  // `trace` receives the search traces (empty: none are written).
  DocumentEditor(Document& document, ScriptContext& context,
                 std::function<void(const std::string&)> trace)
      : doc_(document), context_(context), trace_(std::move(trace)) {}

  // The bytes a replacement may make the Document (or a line) hold (0: any).
  void set_size_limit(std::size_t bytes) { size_limit_ = bytes; }

  std::int32_t LineSearch(const std::string& s);
  std::int32_t NextSearch(const std::string& s);

  std::string ReadDocument(std::int64_t ix);
  void WriteDocument(const std::string& s, std::int64_t ix);
  void Replace(const std::string& before, const std::string& after, bool all);
  void DeleteLine(std::int64_t ix);
  void DeleteLines(std::int64_t ix, std::int64_t count);
  void FullToHalfLine(std::int64_t ix);
  std::int32_t Clip(const std::string& sx, const std::string& ex, std::int64_t six,
                    std::int64_t eix, bool next);
  std::int32_t DeleteFromTop(const std::string& s, std::int64_t offset);
  std::int32_t DeleteToBottom(const std::string& s, std::int64_t offset);
  std::int32_t ChangeChr(const std::string& before, const std::string& after, std::int64_t line,
                         bool all);
  std::int32_t DeleteToNull(const std::string& s, std::int64_t offset);
  std::int32_t Extract(const std::string& s, std::int64_t start_offset, std::int64_t end_offset,
                       std::int64_t count, std::int64_t flag);
  std::int32_t DeleteBetweenBranket(const std::string& bra1, const std::string& bra2,
                                    const std::string& del_str);
  std::int32_t DeleteBetweenBranketAll(const std::string& bra1, const std::string& bra2,
                                       const std::string& del_str);

 private:
  std::int32_t SearchFrom(const std::string& s, std::size_t from);
  void Trace(const std::string& s, std::int32_t found);
  // Works on line b for the bracket routines: 0, or `missing_code` when DelStr is absent.
  std::int32_t TreatBracketLine(std::size_t b, const std::string& bra1, const std::string& bra2,
                                const std::string& del_str, std::int32_t missing_code);
  bool Workshop() const { return context_.workshop_run; }

  Document& doc_;
  ScriptContext& context_;
  std::function<void(const std::string&)> trace_;
  std::size_t size_limit_ = 0;
};

// The index error of the line list, ending the run.
[[noreturn]] void ListIndexError(std::int64_t index);

}  // namespace tovi
