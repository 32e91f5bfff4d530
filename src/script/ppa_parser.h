#pragma once
// TPPAParser: the tokenizer every stage of the interpreter reads text through. A parser is a
// cursor over the tokens of one text with exactly one current token. The text is tokenised once
// at creation; a parser may also be a cursor over a range of the tokens of a larger text (a
// statement or a branch of the program), which gives the same tokens as the joined text of that
// range would, because the program text is normalised and so every token stands apart.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::script {

enum TokenKind : std::uint8_t {
  tkEnd = 0,
  tkSymbol = 1,
  tkString = 2,
  tkInteger = 3,
  tkReal = 4,
  tkComment = 7,
  tkIdent = 8,
  tkOperator = 100,
};

// The words the executor and the evaluators test for, recognised once when a text is
// tokenised (identifiers compared upper-cased).
enum Keyword : std::uint8_t {
  kwNone, kwBegin, kwEnd, kwRepeat, kwUntil, kwCase, kwIf, kwElse, kwThen, kwDo, kwTo, kwDownto,
  kwOf, kwOr, kwXor, kwAnd, kwNot, kwDiv, kwMod, kwShl, kwShr, kwBreak, kwContinue, kwExit,
  kwFor, kwWhile,
};

enum Operator : std::uint8_t { opNone, opAssign, opLessEqual, opNotEqual, opGreaterEqual, opRange };

struct Token {
  TokenKind kind = tkEnd;
  Keyword keyword = kwNone;  // for identifiers
  char symbol = 0;           // the byte of a tkSymbol token; 0 for every other kind
  Operator op = opNone;      // for tkOperator tokens
  std::int64_t int_value = 0;  // a tkInteger literal's value in an Integer expression
  double real_value = 0.0;     // a tkInteger or tkReal literal's value in a Real expression
  bool has_text_value = false;  // a tkString literal whose text_value holds its string
  std::string text_value;
  std::int32_t offset = 0;  // byte offset of the first byte in the tokenised text
  std::string text;         // exactly as written: quotes, '#', '$' and '//' included
  std::string upper;        // text with a-z upper-cased
};

// The tokens of one text, without the closing tkEnd.
struct TokenList {
  std::vector<Token> tokens;
};

// Tokenises the whole text (up to its first NUL byte).
std::shared_ptr<const TokenList> Tokenize(std::string_view text);

// A range [begin, end) of a token list: the form in which the executor hands texts around.
struct TokenSpan {
  const TokenList* list = nullptr;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool empty() const { return begin >= end; }
  bool operator==(const TokenSpan& other) const = default;
  // The text the span stands for: every token's text followed by one space.
  std::string Text() const;
};

class TPPAParser {
 public:
  explicit TPPAParser(std::string_view text);
  explicit TPPAParser(TokenSpan span);

  TokenKind NextToken() {
    if (!AtEnd()) ++position_;
    return Kind();
  }
  TokenKind Kind() const { return AtEnd() ? tkEnd : Current().kind; }
  const std::string& TokenText() const { return AtEnd() ? kEmpty : Current().text; }
  const std::string& TokenUpper() const { return AtEnd() ? kEmpty : Current().upper; }
  std::int32_t TokenOffset() const;
  // Steps past the current token when it reads `upper_word` (given upper-cased).
  bool Accept(std::string_view upper_word);
  bool Is(std::string_view upper_word) const { return TokenUpper() == upper_word; }
  bool Is(Keyword keyword) const { return !AtEnd() && Current().keyword == keyword; }
  bool IsSymbol(char symbol) const { return !AtEnd() && Current().symbol == symbol; }
  bool IsOperator(Operator op) const { return !AtEnd() && Current().op == op; }
  // Steps past the current token when it is the keyword.
  bool Accept(Keyword keyword) {
    if (!Is(keyword)) return false;
    ++position_;
    return true;
  }
  const TokenList* list() const { return span_.list; }
  std::uint32_t span_end() const { return span_.end; }
  // Moves to a position of the same span (one this parser reached before, or its end).
  void Seek(std::uint32_t position) { position_ = position; }
  bool AtEnd() const { return position_ >= span_.end; }
  // The current token; the shared empty tkEnd token at the end.
  const Token& CurrentToken() const { return AtEnd() ? kEndToken : Current(); }

  // The position as an index into the token list, and the spans the executor cuts.
  std::uint32_t position() const { return position_; }
  TokenSpan SpanFrom(std::uint32_t begin) const { return {span_.list, begin, position_}; }
  TokenSpan Rest() const { return {span_.list, position_, span_.end}; }

 private:
  const Token& Current() const { return span_.list->tokens[position_]; }
  static const std::string kEmpty;
  static const Token kEndToken;

  std::shared_ptr<const TokenList> owned_;
  TokenSpan span_;
  std::uint32_t position_ = 0;
};

// Cuts the texts of `count` arguments of a call from the parser's position on, each up to the
// ',' or ')' outside parentheses that ends it; the parser is left on the token after the last.
void ScanArguments(TPPAParser& p, std::size_t count, std::vector<TokenSpan>& texts);

// The program text: each source line tokenised alone, comments dropped, the tokens joined with
// single spaces, blank results dropped, every kept line followed by CR LF.
std::string NormalizeSource(const std::vector<std::string>& source);

}  // namespace tovi::script
