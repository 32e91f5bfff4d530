/*
 * Turns script text into a list of tokens and moves a cursor over it. Tokenize calls ScanToken
 * until it reports the end and fills in each token's derived values, so later stages test
 * ready-made fields instead of reading letters again. A parser built from text owns its list,
 * while one built from a span borrows the list of another. ScanArguments cuts spans out of such a
 * cursor, and NormalizeSource uses the same tokenizer to rebuild a program line by line.
 */
#include "script/ppa_parser.h"

#include <cstring>

#include "script/conversions.h"
#include "script/script_error.h"

namespace tovi::script {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsIdentStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentPart(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The text is NUL-terminated by the caller's copy, so looking one byte ahead never reads past
// the end: at the last byte the next one is the NUL.
std::size_t ScanExponent(const unsigned char* s, std::size_t i) {
  ++i;  // the E
  // Sign and digits are both optional, so "1E" and "1E+" are still whole tkReal tokens.
  if (s[i] == '+' || s[i] == '-') ++i;
  while (IsDigit(s[i])) ++i;
  return i;
}

// Reads one token starting at `i`; returns its end and sets its kind and start.
std::size_t ScanToken(const unsigned char* s, std::size_t i, std::size_t& start, TokenKind& kind) {
  while (s[i] >= 1 && s[i] <= 32) ++i;
  // Set after the blanks are skipped, so the token's offset and text begin at its first real byte.
  start = i;
  const unsigned char c = s[i];
  if (c == 0) {
    kind = tkEnd;
    return i;
  }
  if (c == '/' && s[i + 1] == '/') {
    kind = tkComment;
    while (s[i] != 0 && s[i] != '\r' && s[i] != '\n') ++i;
    return i;
  }
  if (c == '\'') {
    kind = tkString;
    ++i;
    while (s[i] != 0) {
      if (s[i] == '\'') {
        // A doubled quote stays inside the literal: 'it''s' is one token. An unclosed literal runs
        // to the NUL, across line breaks, and is still a tkString.
        if (s[i + 1] == '\'') {
          i += 2;
          continue;
        }
        return i + 1;
      }
      ++i;
    }
    return i;
  }
  if (c == '$') {
    kind = tkInteger;
    ++i;
    while (IsHexDigit(s[i])) ++i;
    return i;
  }
  // Each character code is a token of its own, so #13#10 gives two tkString tokens.
  if (c == '#') {
    kind = tkString;
    ++i;
    if (s[i] == '$') {
      ++i;
      while (IsHexDigit(s[i])) ++i;
    } else {
      while (IsDigit(s[i])) ++i;
    }
    return i;
  }
  const unsigned char n = s[i + 1];
  if ((c == ':' && n == '=') || (c == '<' && (n == '=' || n == '>')) || (c == '>' && n == '=') ||
      (c == '.' && n == '.')) {
    kind = tkOperator;
    return i + 2;
  }
  if (IsDigit(c)) {
    while (IsDigit(s[i])) ++i;
    // A dot makes the number a tkReal even when neither a digit nor an exponent follows; the dot
    // then stays outside the token. So "1..5" gives the real "1", the operator ".." and the
    // integer "5".
    if (s[i] == '.') {
      kind = tkReal;
      if (IsDigit(s[i + 1])) {
        ++i;
        while (IsDigit(s[i])) ++i;
        if (s[i] == 'E' || s[i] == 'e') i = ScanExponent(s, i);
      } else if (s[i + 1] == 'E' || s[i + 1] == 'e') {
        i = ScanExponent(s, i + 1);
      }
      return i;
    }
    if (s[i] == 'E' || s[i] == 'e') {
      kind = tkReal;
      return ScanExponent(s, i);
    }
    kind = tkInteger;
    return i;
  }
  if (IsIdentStart(c)) {
    kind = tkIdent;
    while (IsIdentPart(s[i])) ++i;
    return i;
  }
  // Everything else is taken one byte at a time, so a character encoded in several non-ASCII bytes
  // gives several tokens.
  kind = tkSymbol;
  return i + 1;
}

// Relies on ScanToken producing only five operators: whatever is not one of the first four must be
// "..".
Operator OperatorOf(const std::string& text) {
  if (text == ":=") return opAssign;
  if (text == "<=") return opLessEqual;
  if (text == "<>") return opNotEqual;
  if (text == ">=") return opGreaterEqual;
  return opRange;
}

Keyword KeywordOf(const std::string& upper) {
  // Views, so that a word of another length is passed over without reading its letters.
  static constexpr std::pair<std::string_view, Keyword> kWords[] = {
      {"BEGIN", kwBegin},   {"END", kwEnd},
      {"REPEAT", kwRepeat}, {"UNTIL", kwUntil},
      {"CASE", kwCase},     {"IF", kwIf},
      {"ELSE", kwElse},     {"THEN", kwThen},
      {"DO", kwDo},         {"TO", kwTo},
      {"DOWNTO", kwDownto}, {"OF", kwOf},
      {"OR", kwOr},         {"XOR", kwXor},
      {"AND", kwAnd},       {"NOT", kwNot},
      {"DIV", kwDiv},       {"MOD", kwMod},
      {"SHL", kwShl},       {"SHR", kwShr},
      {"BREAK", kwBreak},   {"CONTINUE", kwContinue},
      {"EXIT", kwExit},     {"FOR", kwFor},
      {"WHILE", kwWhile},
  };
  for (const auto& [word, keyword] : kWords) {
    if (upper == word) return keyword;
  }
  return kwNone;
}

// A literal whose character code is out of reach keeps no value: reading it fails where it is
// evaluated, as it did before.
void ReadStringValue(Token& token) {
  try {
    token.text_value = DecodeStringToken(token.text);
    // Set only after the decoding has succeeded; a throw leaves it false.
    token.has_text_value = true;
  } catch (const ScriptError&) {
  }
}

}  // namespace

const std::string TPPAParser::kEmpty;
const Token TPPAParser::kEndToken;

std::shared_ptr<const TokenList> Tokenize(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::string copy(text);  // NUL-terminated
  const auto* s = reinterpret_cast<const unsigned char*>(copy.c_str());
  auto list = std::make_shared<TokenList>();
  std::size_t i = 0;
  for (;;) {
    std::size_t start = 0;
    TokenKind kind = tkEnd;
    // Every kind but tkEnd takes at least one byte, so the loop always advances to the NUL.
    i = ScanToken(s, i, start, kind);
    if (kind == tkEnd) break;
    Token token;
    token.kind = kind;
    token.offset = static_cast<std::int32_t>(start);
    token.text.assign(copy, start, i - start);
    token.upper = Upper(token.text);
    if (kind == tkIdent) token.keyword = KeywordOf(token.upper);
    if (kind == tkSymbol) token.symbol = token.text[0];
    if (kind == tkOperator) token.op = OperatorOf(token.text);
    if (kind == tkInteger) token.int_value = IntegerLiteralValue(token.text);
    if (kind == tkInteger || kind == tkReal)
      token.real_value = ParseRealText(token.text).value_or(0.0);
    if (kind == tkString) ReadStringValue(token);
    list->tokens.push_back(std::move(token));
  }
  return list;
}

void ScanArguments(TPPAParser& p, std::size_t count, std::vector<TokenSpan>& texts) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t start = p.position();
    int depth = 0;
    while (!p.AtEnd()) {
      // Tested before the depth changes, so the call's own ')' ends the argument instead of being
      // counted. In "a, f(b, c), d)" the comma between b and c is met at depth 1 and skipped,
      // giving the three spans "a", "f(b, c)" and "d".
      if (depth == 0 && (p.IsSymbol(',') || p.IsSymbol(')'))) break;
      if (p.IsSymbol('(')) ++depth;
      if (p.IsSymbol(')')) --depth;
      p.NextToken();
    }
    texts.push_back(p.SpanFrom(start));
    // Steps over the separator between arguments only. Once the tokens run out, the remaining
    // spans are empty, so `texts` still gains `count` entries.
    if (i + 1 < count) p.NextToken();
  }
}

std::string TokenSpan::Text() const {
  std::string text;
  for (std::uint32_t i = begin; i < end; ++i) {
    text += list->tokens[i].text;
    text += ' ';
  }
  return text;
}

TPPAParser::TPPAParser(std::string_view text) : owned_(Tokenize(text)) {
  // Points into the list held by owned_; a copied parser shares that ownership, so its span stays
  // valid.
  span_ = {owned_.get(), 0, static_cast<std::uint32_t>(owned_->tokens.size())};
  position_ = 0;
}

// owned_ stays null here: the list behind the span must outlive the parser.
TPPAParser::TPPAParser(TokenSpan span) : span_(span), position_(span.begin) {}

std::int32_t TPPAParser::TokenOffset() const {
  if (!AtEnd()) return Current().offset;
  // Guards the `end - 1` below from wrapping round. At the end of a span the result is the byte
  // just past its last token: "END" at offset 10 gives 13.
  if (span_.end == 0 || span_.list->tokens.empty()) return 0;
  const Token& last = span_.list->tokens[span_.end - 1];
  return last.offset + static_cast<std::int32_t>(last.text.size());
}

bool TPPAParser::Accept(std::string_view upper_word) {
  // Compares the text with its quotes, so the string 'end' does not match the word END.
  if (TokenUpper() != upper_word) return false;
  NextToken();
  return true;
}

std::string NormalizeSource(const std::vector<std::string>& source) {
  std::string program;
  for (const std::string& line : source) {
    // Tokenising each line alone keeps an unclosed string from swallowing the lines after it.
    const auto tokens = Tokenize(line);
    std::string normal;
    for (const Token& token : tokens->tokens) {
      if (token.kind == tkComment) continue;
      // For example, "x:=1; // set" becomes "x := 1 ;".
      normal += token.text;
      normal += ' ';
    }
    while (!normal.empty() && static_cast<unsigned char>(normal.back()) <= 32) normal.pop_back();
    // Lines that held only blanks or a comment vanish, so line numbers in the result can differ
    // from those of the source.
    if (normal.empty()) continue;
    program += normal;
    program += "\r\n";
  }
  return program;
}

}  // namespace tovi::script
