#pragma once
// GMime set up once per program, and owners for what its calls hand back, so that no early
// return leaks a reference.

#include <gmime/gmime.h>

#include <string>

namespace tovi {

// Safe to call from any thread, any number of times; every module calls it before GMime.
void InitGMime();

// Owns one GObject reference.
template <typename T>
class GRef {
 public:
  explicit GRef(T* object = nullptr) : object_(object) {}
  ~GRef() {
    if (object_) g_object_unref(object_);
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_;
};

// Owns a g_malloc'ed string.
class GText {
 public:
  explicit GText(char* text) : text_(text) {}
  ~GText() { g_free(text_); }
  GText(const GText&) = delete;
  GText& operator=(const GText&) = delete;
  std::string str() const { return text_ ? std::string(text_) : std::string(); }

 private:
  char* text_;
};

// Format options that write CR LF line ends, as the relay reads them.
class FormatOptions {
 public:
  FormatOptions() : options_(g_mime_format_options_new()) {
    g_mime_format_options_set_newline_format(options_, GMIME_NEWLINE_FORMAT_DOS);
  }
  ~FormatOptions() { g_mime_format_options_free(options_); }
  FormatOptions(const FormatOptions&) = delete;
  FormatOptions& operator=(const FormatOptions&) = delete;
  GMimeFormatOptions* get() const { return options_; }

 private:
  GMimeFormatOptions* options_;
};

}  // namespace tovi
