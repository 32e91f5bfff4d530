/*
 * Runs the script selection on the mail text and stores the result in the document too, so both
 * hold the same text.
 */
#include "commands/mail_script_step.h"

#include "model/document.h"

namespace tovi {

std::string SelectionMailStep::RunMailScripts(std::string_view text, Document& document,
                                              std::vector<std::string>& applied_scripts) {
  std::string result = selection_.RunMailScripts(text, applied_scripts);
  document.SetText(result);
  return result;
}

}  // namespace tovi
