#pragma once
// The Authentication-Results header field (RFC 8601): what a receiving server found when it
// checked a mail's signatures and policies, and which of those fields a command may rely on.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovi {

// One "method=result" of a field with its properties ("header.d" → "example.jp").
struct AuthMethodResult {
  std::string method;  // lower case, without a version ("dkim", "dmarc", "spf")
  std::string result;  // lower case ("pass", "fail", "none", ...)
  std::vector<std::pair<std::string, std::string>> properties;  // "ptype.property" lower case
};

struct AuthResultsField {
  std::string authserv_id;  // as written; empty when not even the id could be read
  bool valid = false;       // the whole field was read; otherwise nothing in it counts
  std::vector<AuthMethodResult> results;  // empty for "none"
};

// Reads one field's value (after "Authentication-Results:", unfolded). Comments in
// parentheses are skipped wherever blanks may stand; values may be quoted. A field of an
// unknown version, or one that breaks the syntax, is not valid.
AuthResultsField ParseAuthenticationResults(std::string_view value);

// True when the field shows dmarc=pass with header.from of `domain`, or dkim=pass with
// header.d (or, lacking it, header.i) of `domain`; domains compared without letter case.
bool ShowsPassFor(const AuthResultsField& field, std::string_view domain);

// True when the topmost field of `authserv_id` (letter case ignored) among `fields` (top
// first) shows a pass for `domain`. Only that one counts: the receiving server adds its
// field above everything the mail brought with it, so any field of that id further down
// came with the mail and may be forged; fields of other ids are ignored.
bool AuthenticatedBy(const std::vector<std::string>& fields, std::string_view authserv_id,
                     std::string_view domain);

}  // namespace tovi
