#include "mail/authentication_results.h"

#include <optional>

namespace tovi {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsVisible(char c) { return c > 0x20 && c < 0x7F; }
bool IsKeywordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}
// MIME's token: visible characters other than its specials.
bool IsTokenChar(char c) {
  return IsVisible(c) && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}
// A property value may also be an address or a base64 fragment ("@example.jp", "ab+c/d=").
bool IsPropertyValueChar(char c) {
  return IsVisible(c) && std::string_view(";()\"\\").find(c) == std::string_view::npos;
}

// A cursor over one field value. Every reader skips blanks and comments before what it reads;
// a reader that finds nothing returns nullopt and leaves the cursor where it was.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  // Blanks and comments; false when a comment never ends.
  bool SkipBlanksAndComments() {
    for (;;) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      if (pos_ >= text_.size() || text_[pos_] != '(') return true;
      if (!SkipComment()) return false;
    }
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }
  std::string Run(bool (*accepts)(char)) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && accepts(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }
  // A quoted string's content, or a run of characters `accepts`; nullopt when neither is there
  // (or a quoted string never ends).
  std::optional<std::string> Value(bool (*accepts)(char)) {
    if (Peek('"')) return QuotedString();
    std::string run = Run(accepts);
    if (run.empty()) return std::nullopt;
    return run;
  }

 private:
  bool SkipComment() {
    int depth = 0;
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '\\') {
        ++pos_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        ++pos_;
        return true;
      }
    }
    return false;
  }
  std::optional<std::string> QuotedString() {
    std::string content;
    for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
      if (text_[i] == '\\' && i + 1 < text_.size()) {
        content += text_[++i];
      } else if (text_[i] == '"') {
        pos_ = i + 1;
        return content;
      } else {
        content += text_[i];
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// After the method and result: "reason=value" and "ptype.property=value" items up to the next
// ";". Other "name=value" items (some servers write "action=none") are passed over.
bool ReadProperties(FieldReader& reader, AuthMethodResult& result) {
  for (;;) {
    if (!reader.SkipBlanksAndComments()) return false;
    if (reader.AtEnd() || reader.Peek(';')) return true;
    const std::string type = LowerAscii(reader.Run(&IsKeywordChar));
    if (type.empty() || !reader.SkipBlanksAndComments()) return false;
    std::string property;
    if (reader.Take('.')) {
      if (!reader.SkipBlanksAndComments()) return false;
      property = LowerAscii(reader.Run(&IsKeywordChar));
      if (property.empty() || !reader.SkipBlanksAndComments()) return false;
    }
    if (!reader.Take('=') || !reader.SkipBlanksAndComments()) return false;
    const std::optional<std::string> value = reader.Value(&IsPropertyValueChar);
    if (!value) return false;
    if (!property.empty()) result.properties.emplace_back(type + "." + property, *value);
  }
}

// "method[/version]=result" and its properties; `method` is already read.
bool ReadMethodResult(FieldReader& reader, std::string method, AuthMethodResult& result) {
  result.method = std::move(method);
  if (reader.Take('/')) {
    if (!reader.SkipBlanksAndComments() || reader.Run(&IsKeywordChar).empty() ||
        !reader.SkipBlanksAndComments()) {
      return false;
    }
  }
  if (!reader.Take('=') || !reader.SkipBlanksAndComments()) return false;
  result.result = LowerAscii(reader.Run(&IsKeywordChar));
  return !result.result.empty() && ReadProperties(reader, result);
}

// The ";"-separated results after the id; "none" alone stands for no results.
bool ReadResults(FieldReader& reader, std::vector<AuthMethodResult>& results) {
  bool any = false;
  for (;;) {
    if (!reader.SkipBlanksAndComments()) return false;
    if (reader.AtEnd()) return any;
    if (!reader.Take(';') || !reader.SkipBlanksAndComments()) return false;
    if (reader.AtEnd() || reader.Peek(';')) continue;  // a stray ";" adds nothing
    std::string method = LowerAscii(reader.Run(&IsKeywordChar));
    if (method.empty() || !reader.SkipBlanksAndComments()) return false;
    any = true;
    if (method == "none" && results.empty() && (reader.AtEnd() || reader.Peek(';'))) continue;
    AuthMethodResult result;
    if (!ReadMethodResult(reader, std::move(method), result)) return false;
    results.push_back(std::move(result));
  }
}

// The domain of a property value: an address's part after its last "@", without a final dot.
std::string_view DomainPart(std::string_view value) {
  const std::size_t at = value.rfind('@');
  if (at != std::string_view::npos) value.remove_prefix(at + 1);
  if (!value.empty() && value.back() == '.') value.remove_suffix(1);
  return value;
}

const std::string* Property(const AuthMethodResult& result, std::string_view name) {
  for (const auto& [key, value] : result.properties) {
    if (key == name) return &value;
  }
  return nullptr;
}

bool PropertyIsDomain(const AuthMethodResult& result, std::string_view name,
                      std::string_view domain) {
  const std::string* value = Property(result, name);
  return value && !domain.empty() && EqualsNoCase(DomainPart(*value), DomainPart(domain));
}

bool IsPass(const AuthMethodResult& result, std::string_view domain) {
  if (result.result != "pass") return false;
  if (result.method == "dmarc") return PropertyIsDomain(result, "header.from", domain);
  if (result.method != "dkim") return false;
  if (Property(result, "header.d")) return PropertyIsDomain(result, "header.d", domain);
  return PropertyIsDomain(result, "header.i", domain);
}

}  // namespace

AuthResultsField ParseAuthenticationResults(std::string_view value) {
  AuthResultsField field;
  FieldReader reader(value);
  if (!reader.SkipBlanksAndComments()) return field;
  std::optional<std::string> id = reader.Value(&IsTokenChar);
  if (!id || !reader.SkipBlanksAndComments()) return field;
  field.authserv_id = std::move(*id);
  const std::string version = reader.Run([](char c) { return c >= '0' && c <= '9'; });
  // Only version 1 exists; a field of another version is not understood, so it shows nothing.
  if (!version.empty() && version != "1") return field;
  field.valid = ReadResults(reader, field.results);
  if (!field.valid) field.results.clear();
  return field;
}

bool ShowsPassFor(const AuthResultsField& field, std::string_view domain) {
  if (!field.valid) return false;
  for (const AuthMethodResult& result : field.results) {
    if (IsPass(result, domain)) return true;
  }
  return false;
}

bool AuthenticatedBy(const std::vector<std::string>& fields, std::string_view authserv_id,
                     std::string_view domain) {
  if (authserv_id.empty()) return false;
  for (const std::string& value : fields) {
    const AuthResultsField field = ParseAuthenticationResults(value);
    if (EqualsNoCase(field.authserv_id, authserv_id)) return ShowsPassFor(field, domain);
  }
  return false;
}

}  // namespace tovi
