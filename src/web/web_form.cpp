/*
 * FormPass walks a page once from front to back, records its input tags in a FormTable and writes
 * marks where they stood; SubmitForm later reads the same table to build a query address. The
 * table outlives the call, and a field's position in it is what its letter means, so fields may
 * not be reordered or dropped between the two. The finder and reader classes remember their last
 * hit, which keeps the walk from searching the same stretch again for every tag.
 */
#include "web/web_form.h"

#include <cstring>

#include "text/sjis.h"
#include "text/sjis_literal.h"
#include "web/text_scan.h"

namespace tovi::web {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of the attribute whose text (ending in "=") ends at `value_start`, inside a tag
// whose content ends at `tag_end`.
std::string ValueAt(std::string_view text, std::size_t value_start, std::size_t tag_end) {
  // A quoted value starts on its opening quote and runs to the next one, blanks included;
  // RemoveQuotes then drops the opening quote. An unquoted value ends at the first blank or quote,
  // so NAME=q SIZE=5 gives "q".
  std::size_t end = value_start;
  if (value_start < tag_end && text[value_start] == '"') {
    ++end;
    while (end < tag_end && text[end] != '"') ++end;
  } else {
    while (end < tag_end && !IsBlank(text[end]) && text[end] != '"') ++end;
  }
  return RemoveQuotes(text.substr(value_start, end - value_start));
}

// The next occurrence of one needle at or after a position that only moves forward, as the
// form walk asks for it once per "<": every stretch of the page is searched at most once.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  // The first occurrence at or after `from`, when it lies wholly before `end`.
  std::size_t FindBefore(std::size_t from, std::size_t end) {
    // A hit at or after `from` is still the nearest one, and an earlier miss holds for every later
    // start. A start before the earlier one must search anew, as the cache knows nothing of that
    // stretch.
    if (searched_ && (found_ == kNpos || found_ >= from) && from >= searched_from_) {
      // The cached answer still holds: nothing lies between the earlier start and it.
    } else {
      found_ = FindNoCaseFrom(text_, needle_, from);
      searched_from_ = from;
      searched_ = true;
    }
    // The end is tested apart from the search, so a hit that belongs to a later tag stays cached
    // until the walk gets there.
    if (found_ == kNpos || found_ + needle_.size() > end) return kNpos;
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  std::size_t found_ = kNpos;
  std::size_t searched_from_ = 0;
  bool searched_ = false;
};

// One attribute of the tags met by the walk, with its value kept for the tags that share it
// (several "<" before one ">").
class AttributeReader {
 public:
  AttributeReader(std::string_view text, std::string_view attribute)
      : text_(text), attribute_length_(attribute.size()), finder_(text, attribute) {}

  std::string Value(std::size_t content_start, std::size_t tag_end) {
    const std::size_t at = finder_.FindBefore(content_start, tag_end);
    if (at == kNpos) return {};
    // Both ends make up the key, since the same attribute position with another tag end could give
    // a longer or shorter value.
    if (at != cached_at_ || tag_end != cached_end_) {
      cached_value_ = ValueAt(text_, at + attribute_length_, tag_end);
      cached_at_ = at;
      cached_end_ = tag_end;
    }
    return cached_value_;
  }

 private:
  std::string_view text_;
  std::size_t attribute_length_;
  ForwardFinder finder_;
  std::size_t cached_at_ = kNpos;
  std::size_t cached_end_ = kNpos;
  std::string cached_value_;
};

// Other types, such as HIDDEN, get no mark but still take up a number. With a hidden field first
// and a text field second, the page shows only "⊂B:入力⊃".
std::string FieldMark(const FormField& field, std::size_t n, bool checked) {
  const std::string letter = FieldLetter(n);
  if (field.type == "TEXT") return Sjis("⊂") + letter + Sjis(":入力⊃");
  if (field.type == "SUBMIT") return Sjis("⊂") + letter + ":" + field.value + Sjis("ボタン⊃");
  if (field.type == "RADIO") return Sjis("⊂") + letter + Sjis(checked ? "●⊃" : "○⊃");
  return {};
}

std::string ActionAddress(std::string_view source, std::size_t action_at,
                          std::string_view web_url) {
  std::size_t end = action_at;
  // The source's last byte is never part of the action.
  while (end + 1 < source.size() && !IsBlank(source[end]) && source[end] != '>') ++end;
  std::string action = RemoveQuotes(source.substr(action_at, end - action_at));
  if (ContainsNoCase(action, "HTTP")) return action;
  // With a page address that ends in "/", the action "/go" would otherwise put two slashes at the
  // joint.
  if (!action.empty() && action[0] == '/') action.erase(0, 1);
  if (!web_url.empty() && web_url.back() == '/') return std::string(web_url) + action;
  return std::string(web_url) + "/" + action;
}

}  // namespace

std::string FieldLetter(std::size_t n) { return std::string(1, static_cast<char>(64 + n)); }

// "~" has code 126, so field 62 is the last with a letter. Later fields are recorded without a
// mark.
bool FieldHasLetter(std::size_t n) { return 64 + n <= '~'; }

std::string AttributeValue(std::string_view tag, std::string_view attribute) {
  const std::size_t at = FindNoCaseFrom(tag, attribute, 0);
  if (at == kNpos) return {};
  return ValueAt(tag, at + attribute.size(), tag.size());
}

std::string FormPass(std::string_view source, std::string_view web_url, FormTable& form) {
  if (web_url.empty()) return std::string(source);
  const std::size_t action_at = FindNoCaseFrom(source, "ACTION=", 0);
  if (action_at == kNpos) return std::string(source);
  // The form is touched only from here on, after both early returns, which is what keeps the
  // previous page's form. The 7 steps over "ACTION=".
  form.action = ActionAddress(source, action_at + 7, web_url);
  form.fields.clear();

  ForwardFinder input(source, "INPUT");
  ForwardFinder checked(source, "CHECKED");
  AttributeReader type(source, "TYPE=");
  AttributeReader name(source, "NAME=");
  AttributeReader value(source, "VALUE=");
  std::string out;
  out.reserve(source.size());
  std::size_t tag_end = 0;  // the ">" that closes the tag at hand (or the text's end)
  std::size_t pos = 0;
  while (pos < source.size()) {
    // Checked before each step, so once the table is full the rest of the page is copied in one
    // piece.
    if (form.fields.size() >= kMaxFormFields) {
      out.append(source.substr(pos));
      break;
    }
    if (source[pos] != '<') {
      const void* lt = std::memchr(source.data() + pos, '<', source.size() - pos);
      const std::size_t end = lt ? static_cast<const char*>(lt) - source.data() : source.size();
      out.append(source.substr(pos, end - pos));
      pos = end;
      continue;
    }
    // Several "<" may come before one ">", and they share this end. It is looked for again only
    // when the walk has passed it; without a ">" the tag runs to the end of the text.
    if (tag_end <= pos) {
      const void* gt = std::memchr(source.data() + pos, '>', source.size() - pos);
      tag_end = gt ? static_cast<const char*>(gt) - source.data() : source.size();
    }
    const std::size_t content = pos + 1;
    // Only the "<" is copied here; the next turn copies what follows as plain text, up to the next
    // "<".
    if (input.FindBefore(content, tag_end) == kNpos) {
      out += source[pos++];
      continue;
    }
    FormField field;
    field.type = SjisToUpper(type.Value(content, tag_end));
    if (field.type.empty()) field.type = "TEXT";
    field.name = name.Value(content, tag_end);
    field.value = value.Value(content, tag_end);
    form.fields.push_back(field);
    // Taken after the push, so numbering starts at 1 and fits FieldLetter.
    const std::size_t n = form.fields.size();
    if (FieldHasLetter(n)) {
      out += FieldMark(field, n, checked.FindBefore(content, tag_end) != kNpos);
    }
    // A field without a name keeps its markup behind the mark, while a named tag is skipped
    // through its ">". Both have taken a number by now.
    if (field.name.empty()) {
      out += source[pos++];
    } else {
      pos = tag_end < source.size() ? tag_end + 1 : source.size();
    }
  }
  return out;
}

SubmitResult SubmitForm(std::string_view argument, FormTable& form) {
  if (form.action.empty()) {
    return {"", Sjis("フォームを送信するにはウェブページを読み込む必要があります。")};
  }
  std::string address = form.action + "?";
  for (const FormField& field : form.fields) {
    if (field.type == "HIDDEN") address += "&" + field.name + "=" + field.value;
  }
  std::size_t start = 0;
  // The last item sets `start` to one past the size, which ends the loop. Doubled blanks give
  // empty items, which are skipped.
  while (start <= argument.size()) {
    std::size_t blank = argument.find(' ', start);
    if (blank == kNpos) blank = argument.size();
    const std::string_view item = argument.substr(start, blank - start);
    start = blank + 1;
    if (item.empty()) continue;
    // The cast keeps bytes from 0x80 up from turning negative. "B" is 66, so k is 2 and means
    // fields[1].
    const int k = static_cast<unsigned char>(item[0]) - 64;
    if (k < 1 || static_cast<std::size_t>(k) > form.fields.size()) {
      return {"", Sjis("フォームを指定する記号が大きすぎます。\n記号はAから") +
                      FieldLetter(form.fields.size()) + Sjis("までです。")};
    }
    FormField& field = form.fields[k - 1];
    // Only text fields take what was typed; other types send their recorded value. A bare letter
    // empties its text field, and the stored text stays for the next submission.
    if (field.type == "TEXT") field.value = std::string(item.substr(1));
    address += "&" + field.name + "=" + field.value;
  }
  return {address, ""};
}

}  // namespace tovi::web
