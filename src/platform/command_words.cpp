/*
 * Walks the line once with a single cursor, which the quote readers move past whatever they take.
 * Text gathers in one pending word that only a blank or the line's end closes, so touching pieces
 * join: a"b c"d becomes the one word ab cd. A reader that returns false discards the words found
 * so far.
 */
#include "platform/command_words.h"

namespace tovi {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Inside double quotes a backslash escapes only these.
bool EscapableInDoubleQuotes(char c) {
  return c == '"' || c == '\\' || c == '$' || c == '`' || c == '\n';
}

class WordSplitter {
 public:
  explicit WordSplitter(std::string_view line) : line_(line) {}

  std::optional<std::vector<std::string>> Split() {
    while (at_ < line_.size()) {
      const char c = line_[at_++];
      if (IsBlank(c)) {
        EndWord();
      } else if (!(c == '\'' ? SingleQuoted() : c == '"' ? DoubleQuoted() : Plain(c))) {
        return std::nullopt;
      }
    }
    EndWord();
    return std::move(words_);
  }

 private:
  bool Plain(char c) {
    in_word_ = true;
    if (c != '\\') {
      word_ += c;
      return true;
    }
    if (at_ >= line_.size()) return false;
    const char escaped = line_[at_++];
    if (escaped != '\n') word_ += escaped;
    return true;
  }

  bool SingleQuoted() {
    // Set before any text is taken, so that '' still yields an empty argument.
    in_word_ = true;
    const std::size_t end = line_.find('\'', at_);
    if (end == std::string_view::npos) return false;
    word_.append(line_.substr(at_, end - at_));
    at_ = end + 1;
    return true;
  }

  bool DoubleQuoted() {
    in_word_ = true;
    while (at_ < line_.size()) {
      const char c = line_[at_++];
      if (c == '"') return true;
      // Before any other character the backslash is kept as text: "\d" gives \d, while "\$" gives
      // $.
      if (c == '\\' && at_ < line_.size() && EscapableInDoubleQuotes(line_[at_])) {
        if (line_[at_] != '\n') word_ += line_[at_];
        ++at_;
      } else {
        word_ += c;
      }
    }
    return false;
  }

  void EndWord() {
    if (in_word_) words_.push_back(std::move(word_));
    // A moved-from string has no guaranteed content, so it is emptied before the next word.
    word_.clear();
    in_word_ = false;
  }

  std::string_view line_;
  std::size_t at_ = 0;
  std::vector<std::string> words_;
  std::string word_;
  bool in_word_ = false;
};

}  // namespace

std::optional<std::vector<std::string>> SplitShellWords(std::string_view line) {
  return WordSplitter(line).Split();
}

}  // namespace tovi
