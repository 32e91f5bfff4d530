#pragma once
// Web forms for a phone that cannot click: the form pass records a page's input fields and
// puts lettered marks in their place ("⊂A:入力⊃"), and SubmitForm turns the phone's filled-in
// letters into the query address of the form's action.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::web {

struct FormField {
  std::string type;  // upper case; "TEXT" when the tag names none
  std::string name;
  std::string value;
};

struct FormTable {
  std::string action;             // absolute; empty until a page with a form was converted
  std::vector<FormField> fields;  // field n (from 1) is fields[n - 1]
};

// The table holds at most this many fields; further input tags pass through as markup.
inline constexpr std::size_t kMaxFormFields = 1000;

// The letter of field n: the character with code 64 + n ("A" for 1, "@" for 0). Only fields
// up to "~" have a one-byte letter the phone can type; FieldHasLetter tells which.
std::string FieldLetter(std::size_t n);
bool FieldHasLetter(std::size_t n);

// The value of one attribute ("NAME=") in a tag's content; empty when the tag lacks it.
std::string AttributeValue(std::string_view tag, std::string_view attribute);

// Records the fields of `source` into `form` and returns the source with each named input tag
// replaced by its mark. Does nothing (the previous page's form stays) when `web_url` is empty
// or the source holds no "ACTION=".
std::string FormPass(std::string_view source, std::string_view web_url, FormTable& form);

struct SubmitResult {
  std::string address;  // the query address to load; empty when `message` is set
  std::string message;  // why nothing can be sent
};

// The G command's argument ("Aパソコン B") applied to the form: typed texts are stored into
// their text fields, and the address lists the hidden fields, then the named ones in order.
SubmitResult SubmitForm(std::string_view argument, FormTable& form);

}  // namespace tovi::web
