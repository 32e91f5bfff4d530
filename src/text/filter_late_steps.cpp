#include "text/filter_late_steps.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <utility>

#include "text/half_width.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

using Byte = unsigned char;

// The full-width characters the half-width conversion turns into their single-byte forms, in the
// order of the filter page's documentation. Katakana and spaces are not among them.
constexpr std::string_view kConvertibleFullWidth =
    "０１２３４５６７８９ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺａｂｃｄｅｆｇｈｉｊｋ"
    "ｌｍｎ"
    "ｏｐｑｒｓｔｕｖｗｘｙｚ！”＃＄％＆’（）＝～｛｝＊＿？＜＞，．／［］＠；：＋－｜￥";

// Runs of convertible characters up to this many bytes stay full-width under the J-PHONE
// optimisation (the phone shows them at no extra cost).
constexpr std::size_t kShortRunBytes = 10;

Byte At(std::string_view text, std::size_t i) { return static_cast<Byte>(text[i]); }

// A double-byte character as one number (lead * 256 + trail).
unsigned Code(std::string_view sjis_char) { return At(sjis_char, 0) * 256u + At(sjis_char, 1); }

struct CodeRange {
  unsigned low;
  unsigned high;  // the last code of the range
};
constexpr CodeRange kBoxDrawing = {0x849F, 0x84BE};
constexpr CodeRange kSpecialCharacters[] = {{0x81B8, 0x81BB}, {0x81BE, 0x81BF}, {0x81C0, 0x81CE},
                                            {0x81DA, 0x81E8}, {0x81F0, 0x81F7}, {0x81FC, 0x81FC},
                                            {0x8790, 0x879C}};

bool EndsUrl(Byte b) { return b == ' ' || b > 'z' || IsSjisLeadByte(b); }

class ConvertibleSet {
 public:
  ConvertibleSet() {
    const std::string& sjis = Sjis(kConvertibleFullWidth);
    for (std::size_t i = 0; i + 1 < sjis.size(); i += 2) {
      const unsigned code = Code(sjis.substr(i, 2));
      bits_.set(code);
      // Every character of the set has a one-byte ASCII form.
      half_[code] = HalfWidthForm(At(sjis, i), At(sjis, i + 1)).front();
    }
  }
  bool Contains(unsigned code) const { return bits_.test(code); }
  char HalfWidth(unsigned code) const { return half_[code]; }

 private:
  std::bitset<65536> bits_;
  std::array<char, 65536> half_{};
};

const ConvertibleSet& Convertible() {
  static const ConvertibleSet set;
  return set;
}

// What the late steps may do to a double-byte character. The sets do not overlap. The two that
// come in stretches and that nothing but the half-width conversion looks at come first.
enum class Kind : Byte {
  kPlain,  // left as it is by every step
  kConvertible,
  kBoxDrawing,
  kSpecial,
  kIdeographicSpace,
  kFullStop,
  kComma,
  kNotALeadByte,  // what the table holds for a first byte that is not a lead byte
};

// Only a few lead bytes start characters of any kind but kPlain; each of those has a row of kinds
// by trail byte, and all the others share one row of kPlain, so the table stays small enough for
// the first-level cache. The bytes that are not lead bytes share a row too, so that a stretch's
// copy can ask any two bytes what they are in one look.
class CharacterKinds {
 public:
  // The kinds are set from their sets, in the reverse of the order in which a character would
  // be tested against them, so that a character in two sets would end as the first says; walking
  // all the lead bytes' 15,360 characters through the tests cost 0.9M instructions at every start
  // that filters.
  CharacterKinds() {
    rows_.emplace_back();  // row 0: kPlain throughout
    const std::string& convertible = Sjis(kConvertibleFullWidth);
    for (std::size_t i = 0; i + 1 < convertible.size(); i += 2) {
      Set(Code(convertible.substr(i, 2)), Kind::kConvertible);
    }
    Set(Code(Sjis("、")), Kind::kComma);
    Set(Code(Sjis("。")), Kind::kFullStop);
    Set(Code(Sjis("　")), Kind::kIdeographicSpace);
    for (const CodeRange& range : kSpecialCharacters) SetRange(range, Kind::kSpecial);
    SetRange(kBoxDrawing, Kind::kBoxDrawing);
    // The bytes that are not lead bytes get a row of their own.
    rows_.emplace_back();
    rows_.back().fill(Kind::kNotALeadByte);
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (!IsSjisLeadByte(static_cast<Byte>(byte)))
        row_of_[byte] = static_cast<Byte>(rows_.size() - 1);
    }
  }
  // Any two bytes: kNotALeadByte when the first is not a lead byte.
  Kind Of(Byte lead, Byte trail) const { return rows_[row_of_[lead]][trail]; }

 private:
  void Set(unsigned code, Kind kind) {
    const unsigned lead = code >> 8;
    if (!IsSjisLeadByte(static_cast<Byte>(lead))) return;
    if (row_of_[lead] == 0) {
      row_of_[lead] = static_cast<Byte>(rows_.size());
      rows_.emplace_back();
    }
    rows_[row_of_[lead]][code & 0xFF] = kind;
  }
  void SetRange(CodeRange range, Kind kind) {
    for (unsigned code = range.low; code <= range.high; ++code) Set(code, kind);
  }

  std::array<Byte, 256> row_of_{};
  std::vector<std::array<Kind, 256>> rows_;
};

const CharacterKinds& Kinds() {
  static const CharacterKinds kinds;
  return kinds;
}

// Turns the convertible characters in text[start, end) half-width where they stand; returns the
// new end.
std::size_t ToHalfWidth(char* text, std::size_t start, std::size_t end) {
  const ConvertibleSet& convertible = Convertible();
  std::size_t half_end = start;
  for (std::size_t k = start; k < end; k += 2) {
    text[half_end++] =
        convertible.HalfWidth(static_cast<Byte>(text[k]) * 256u + static_cast<Byte>(text[k + 1]));
  }
  return half_end;
}

// The steps after the URL step, fed the bytes it keeps: the half-width spaces go, then the
// ideographic space, full stop and comma are deleted or replaced, then runs of convertible
// characters turn half-width. A removed space lets a stray lead byte pair with the byte after it,
// so the bytes are paired again here (`pending_` holds a lead byte waiting for its trail). The
// result is written at `text`, never ahead of what has been fed. A local of the walk, so that its
// state can stay in registers: members of an object the written bytes could alias would be read
// again after every byte.
class CharacterSteps {
 public:
  CharacterSteps(char* text, const BuiltInFilterOptions& options)
      : text_(text),
        delete_ideographic_spaces_(options.delete_spaces),
        drop_spaces_(options.delete_spaces && !options.keep_half_width_spaces),
        delete_full_stops_(options.delete_full_stops),
        convert_punctuation_(options.convert_punctuation),
        half_width_(options.half_width),
        keep_short_full_width_(options.keep_short_full_width) {}

  // The double-byte characters of one `kind`, kPlain or kConvertible, from `read` on (the first
  // one known to be of it), as the URL step keeps them: the steps here leave them as they are,
  // but for the half-width conversion, unless a space comes between a character's bytes or a lead
  // byte before it is waiting. Returns where the stretch ends. Most characters of a Japanese text
  // come in such stretches, so those that follow the first are copied here, without the walk's
  // other tests.
  std::size_t PutStretch(const char* data, std::size_t read, std::size_t size, Kind kind) {
    const Byte lead = static_cast<Byte>(data[read]);
    const Byte trail = static_cast<Byte>(data[read + 1]);
    if (pending_ != 0 || (drop_spaces_ && trail == ' ')) {
      PutByte(lead);
      PutByte(trail);
      return read + 2;
    }
    if (kind != Kind::kConvertible || !half_width_) {
      EndRun();
    } else if (run_start_ == kNoRun) {
      run_start_ = written_;
    }
    do {
      std::memmove(text_ + written_, data + read, 2);  // the two may overlap
      written_ += 2;
      read += 2;
    } while (read + 1 < size && IsPairOf(kind, data[read], data[read + 1]));
    return read;
  }

  // Any other double-byte character the URL step kept, as its two bytes.
  void PutPair(Byte lead, Byte trail) {
    if (pending_ != 0 || (drop_spaces_ && trail == ' ')) {
      PutByte(lead);
      PutByte(trail);
      return;
    }
    PutChar(lead, trail);
  }

  // A byte the URL step kept.
  void PutByte(Byte byte) {
    if (drop_spaces_ && byte == ' ') return;
    if (pending_ != 0) {
      PutChar(std::exchange(pending_, 0), byte);
      return;
    }
    if (IsSjisLeadByte(byte)) {
      pending_ = byte;
      return;
    }
    EndRun();
    Write(byte);
  }

  // The end of the text: a lead byte still waiting stands alone. Returns the result's length.
  std::size_t Finish() {
    if (pending_ != 0) {
      EndRun();
      Write(pending_);
    }
    EndRun();
    return written_;
  }

 private:
  void Write(Byte byte) { text_[written_++] = static_cast<char>(byte); }

  // A character of `kind` whose trail byte is not a space (which the space step may take).
  bool IsPairOf(Kind kind, char lead, char trail) const {
    return trail != ' ' && kinds_.Of(static_cast<Byte>(lead), static_cast<Byte>(trail)) == kind;
  }

  // A double-byte character after the space deletion: the punctuation steps, then the half-width
  // conversion.
  void PutChar(Byte lead, Byte trail) {
    unsigned code = lead * 256u + trail;
    switch (kinds_.Of(lead, trail)) {
      case Kind::kIdeographicSpace:
        if (delete_ideographic_spaces_) return;
        break;
      case Kind::kFullStop:
        if (delete_full_stops_) return;
        if (convert_punctuation_) code = full_width_period_;
        break;
      case Kind::kComma:
        if (convert_punctuation_) code = full_width_comma_;
        break;
      default:
        break;
    }
    if (half_width_ && convertible_.Contains(code)) {
      if (run_start_ == kNoRun) run_start_ = written_;
    } else {
      EndRun();
    }
    Write(static_cast<Byte>(code >> 8));
    Write(static_cast<Byte>(code & 0xFF));
  }

  // A run of convertible characters ends: it turns half-width unless it is a short one that
  // stays.
  void EndRun() {
    if (run_start_ == kNoRun) return;
    const std::size_t start = std::exchange(run_start_, kNoRun);
    if (keep_short_full_width_ && written_ - start <= kShortRunBytes) return;
    written_ = ToHalfWidth(text_, start, written_);
  }

  static constexpr std::size_t kNoRun = std::string::npos;

  char* const text_;
  const bool delete_ideographic_spaces_;
  const bool drop_spaces_;
  const bool delete_full_stops_;
  const bool convert_punctuation_;
  const bool half_width_;
  const bool keep_short_full_width_;
  const CharacterKinds& kinds_ = Kinds();
  const ConvertibleSet& convertible_ = Convertible();
  const unsigned full_width_period_ = Code(Sjis("．"));
  const unsigned full_width_comma_ = Code(Sjis("，"));
  Byte pending_ = 0;  // 0 (never a lead byte) for none
  std::size_t written_ = 0;
  std::size_t run_start_ = kNoRun;
};

// The steps after the listed strings in one walk over the text, each reading what the one before
// it left, as if run one after the other: box-drawing and special characters go, then URLs, then
// CharacterSteps. The first two remove whole characters of the text as it stands, so they see
// its characters; "HTTP" may be spelt across a removed character. Nothing grows, so the result
// is written over the text behind the reading position.
}  // namespace

void RunLateSteps(std::string& text, const BuiltInFilterOptions& options) {
  const CharacterKinds& kinds = Kinds();
  const bool delete_box_drawing = options.delete_box_drawing;
  const bool delete_special = options.delete_special;
  const bool delete_urls = options.delete_urls;
  auto removed = [&](Kind kind) {
    return (kind == Kind::kBoxDrawing && delete_box_drawing) ||
           (kind == Kind::kSpecial && delete_special);
  };
  const char* const data = text.data();
  const std::size_t size = text.size();
  auto at = [data](std::size_t i) { return static_cast<Byte>(data[i]); };
  // Whether "TTP" (in either case) follows `from` once the removed characters are gone.
  auto spells_ttp = [&](std::size_t from) {
    for (const char letter : {'t', 't', 'p'}) {
      while (from + 1 < size && IsSjisLeadByte(at(from)) &&
             removed(kinds.Of(at(from), at(from + 1)))) {
        from += 2;
      }
      if (from >= size || (at(from) | 0x20) != letter) return false;
      ++from;
    }
    return true;
  };
  CharacterSteps steps(text.data(), options);
  bool in_url = false;
  for (std::size_t read = 0; read < size;) {
    const Byte byte = at(read);
    if (IsSjisLeadByte(byte) && read + 1 < size) {
      const Byte trail = at(read + 1);
      const Kind kind = kinds.Of(byte, trail);
      if (kind <= Kind::kConvertible) {
        read = steps.PutStretch(data, read, size, kind);
        in_url = false;  // a lead byte ends a URL
        continue;
      }
      read += 2;
      if (!removed(kind)) {
        steps.PutPair(byte, trail);
      } else {
        continue;
      }
      in_url = false;  // a lead byte ends a URL
      continue;
    }
    ++read;
    if (in_url) {
      if (!EndsUrl(byte)) {
        // The rest of the URL's single bytes at once.
        while (read < size && !EndsUrl(at(read))) ++read;
        continue;
      }
      in_url = false;
    }
    if (delete_urls && (byte | 0x20) == 'h' && spells_ttp(read)) {
      in_url = true;
      continue;
    }
    steps.PutByte(byte);
  }
  text.resize(steps.Finish());
}

bool IsConvertibleFullWidth(Byte lead, Byte trail) {
  return Convertible().Contains(lead * 256u + trail);
}

}  // namespace tovi
