/*
 * Finds one parameter in a part's header fields, leaving the RFC 2231 decoding to GMime and
 * converting its UTF-8 result.
 */
#include "mailformat/rfc2231.h"

#include "mailformat/gmime_handles.h"
#include "mailformat/header_block.h"
#include "text/code_page.h"
#include "text/sjis.h"

namespace tovi {

std::string ExtendedParameter(std::string_view part_header, std::string_view name) {
  InitGMime();
  const std::string star = std::string(name) + "*";
  for (const char* field : {"Content-Disposition", "Content-Type"}) {
    const std::string value = HeaderField(part_header, field);
    // Also matches continuations such as "filename*0=", while a field with only a plain
    // "filename=" is passed over unparsed.
    if (SjisFindNoCase(value, star) == std::string::npos) continue;
    std::size_t semicolon = value.find(';');
    if (semicolon == std::string::npos) continue;
    // The list parser takes parameters alone, so the type or disposition before the first
    // semicolon is cut off.
    GRef<GMimeParamList> params(
        g_mime_param_list_parse(nullptr, value.substr(semicolon + 1).c_str()));
    if (!params) continue;
    std::string result;
    if (GMimeParam* param =
            g_mime_param_list_get_parameter(params.get(), std::string(name).c_str())) {
      if (const char* decoded = g_mime_param_get_value(param)) result = Utf8ToSjis(decoded);
    }
    // An empty value from Content-Disposition still lets Content-Type be tried.
    if (!result.empty()) return result;
  }
  return {};
}

}  // namespace tovi
