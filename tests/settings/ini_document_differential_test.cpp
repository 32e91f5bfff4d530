/*
 * Keeps two documents in step, IniDocument and the plain list of lines in LinearIni, and requires
 * the same answers from both. RandomIni supplies the starting text and the arguments of each edit
 * from the same small pools, so edits often hit existing names and duplicates are common. A
 * failure prints its seed and step, and the seed repeats the run in the same build.
 */
#include "settings/ini_document.h"

// The settings file's lookups against a copy of the line-by-line search they started as: random
// documents (repeated sections and entries, names differing in ASCII case or by blanks, lines
// that are neither, entries before any section, Shift_JIS names with a backslash trail byte)
// under random reads, writes and removals, compared after every step.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// EntryName compares SjisFind's result with this too, so it has to stay npos.
constexpr std::size_t kNone = std::string::npos;

// The old document: every lookup walks the lines from the top.
class LinearIni {
 public:
  explicit LinearIni(std::string_view content) : lines_(SplitLines(content)) {}

  // Only the first section of that name is searched, and its first matching entry wins. With [A]
  // x=1 followed by another [A] y=2, asking for y in A finds nothing.
  std::optional<std::string> Get(std::string_view section, std::string_view name) const {
    std::size_t head = FindSection(section);
    if (head == kNone) return std::nullopt;
    std::size_t at = FindEntry(head, name);
    if (at == kNone) return std::nullopt;
    std::size_t value_at = 0;
    EntryName(lines_[at], &value_at);
    return lines_[at].substr(value_at);
  }

  void Set(std::string_view section, std::string_view name, std::string_view value) {
    // Name and value are written as passed, without escaping. The name a=b with the value 1 gives
    // a=b=1, which reads back as the entry a with the value b=1.
    std::string line = std::string(name) + "=" + std::string(value);
    std::size_t head = FindSection(section);
    if (head == kNone) {
      // A new section is set off by one blank line, unless the document is empty or already ends
      // in a blank one.
      if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) lines_.emplace_back();
      lines_.push_back("[" + std::string(section) + "]");
      lines_.push_back(std::move(line));
      return;
    }
    std::size_t at = FindEntry(head, name);
    if (at != kNone) {
      // The whole line is replaced, so the caller's spelling of the name and its blanks take the
      // place of the old ones.
      lines_[at] = std::move(line);
    } else {
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(head)),
                    std::move(line));
    }
  }

  void Remove(std::string_view section, std::string_view name) {
    std::size_t head = FindSection(section);
    if (head == kNone) return;
    std::size_t at = FindEntry(head, name);
    // Only the first match goes. If the section holds x=1 and x=2, removing x makes Get return 2
    // afterwards.
    if (at != kNone) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  }

  std::string Serialize() const { return JoinLines(lines_); }

 private:
  // Blanks outside the brackets are dropped and those inside kept, so " [ A ] " names " A " and
  // "[]" names the empty section. The size test comes first because front() and back() need a line
  // that is not empty. The view points into the line and is valid only while that line is
  // unchanged.
  static std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view trimmed = TrimBlanks(line);
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
    return trimmed.substr(1, trimmed.size() - 2);
  }

  // Blanks around the name are dropped, but the value starts right after the first '=': "x = 1"
  // gives x and " 1". Without an '=' value_at is left untouched.
  static std::optional<std::string_view> EntryName(std::string_view line, std::size_t* value_at) {
    std::size_t eq = SjisFind(line, "=");
    if (eq == kNone) return std::nullopt;
    if (value_at) *value_at = eq + 1;
    return TrimBlanks(line.substr(0, eq));
  }

  std::size_t FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      auto name = SectionName(lines_[i]);
      if (name && SjisEqualsNoCase(*name, section)) return i;
    }
    return kNone;
  }

  std::size_t FindEntry(std::size_t head, std::string_view name) const {
    // Section heads are tested before entries, so a line such as "[A=]" ends the scan although it
    // contains an '='.
    for (std::size_t i = head + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
      auto entry = EntryName(lines_[i], nullptr);
      if (entry && SjisEqualsNoCase(*entry, name)) return i;
    }
    return kNone;
  }

  // Gives the index just past the section's last line that is not blank, so an added entry stays
  // above the blank lines before the next head. For "[A]", "x=1", "", "[B]" and head 0 the result
  // is 2.
  std::size_t SectionEnd(std::size_t head) const {
    std::size_t end = head + 1;
    for (std::size_t i = head + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
      if (!TrimBlanks(lines_[i]).empty()) end = i + 1;
    }
    return end;
  }

  std::vector<std::string> lines_;
};

// Source of random text and arguments, fixed by the seed. Document and the edit steps draw from
// the same pools; with unrelated names nearly every lookup would miss.
class RandomIni {
 public:
  explicit RandomIni(unsigned seed) : random_(seed) {}

  std::string Section() { return Pick(sections_); }
  std::string Name() { return Pick(names_); }
  std::string Value() { return Pick(values_); }

  std::string Document() {
    std::string text;
    // Gives 0 to 13 lines, so the empty document is covered as well.
    const int lines = Below(14);
    for (int i = 0; i < lines; ++i) {
      switch (Below(5)) {
        case 0:
          text += Pick({"[", " [", "["}) + Section() + Pick({"]", "] ", "]"});
          break;
        case 1:
          text += Pick({"", "; comment", "garbage line", " ", "[x", "]"});
          break;
        // Three of the five draws land here, which makes entries the most frequent kind of line.
        default:
          text += Name() + "=" + Value();
      }
      text += Pick({"\r\n", "\n", "\r"});
    }
    return text;
  }

  // Returns 0 to n - 1, so n must be at least 1 and a list given to Pick must not be empty.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  const std::vector<std::string>& sections() const { return sections_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::string Pick(const std::vector<std::string>& from) {
    return from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
  }

  std::mt19937 random_;
  // "表" ends in the backslash byte; "a]b" and "" are names a bracket line can hold too.
  const std::vector<std::string> sections_{"A",        "a",   " A ", "B", Sjis("表\\x"),
                                           Sjis("表"), "a]b", "",    "A="};
  // "[A" with the value "]" makes a line that reads as a section head; a name ending in a lead
  // byte takes the '=' as its trail byte, which leaves a line that is no entry.
  const std::vector<std::string> names_{"x",   "X",        " x ",       "x ", "y",   "",
                                        "a=b", Sjis("表"), Sjis("表="), "[A", "\x95"};
  const std::vector<std::string> values_{"1", "", "two words", "=", "[A]", "]", Sjis("値")};
};

TEST(IniDocumentDifferentialTest, LookupsAndEditsMatchTheLineByLineSearch) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    RandomIni random(seed);
    const std::string text = random.Document();
    IniDocument ini(text);
    LinearIni reference(text);
    const int steps = random.Below(12);
    // The <= makes this 1 to 12 steps, so each seed is compared at least once.
    for (int step = 0; step <= steps; ++step) {
      const std::string section = random.Section();
      const std::string name = random.Name();
      switch (random.Below(4)) {
        case 0: {
          const std::string value = random.Value();
          ini.Set(section, name, value);
          reference.Set(section, name, value);
          break;
        }
        case 1:
          ini.Remove(section, name);
          reference.Remove(section, name);
          break;
        // Half of the draws edit nothing, so lookups are also compared on the text as first parsed
        // and again with no edit in between.
        default:
          break;
      }
      // All 9 by 11 pairs are read, not just the edited one, so an edit that disturbs another
      // entry shows up at once.
      for (const std::string& s : random.sections()) {
        for (const std::string& n : random.names()) {
          ASSERT_EQ(ini.Get(s, n), reference.Get(s, n))
              << "seed " << seed << " step " << step << " [" << s << "] " << n << "\n"
              << reference.Serialize();
        }
      }
      // Lookups cannot see blank lines, stray lines or duplicates hidden by an earlier entry; the
      // full text can.
      ASSERT_EQ(ini.Serialize(), reference.Serialize()) << "seed " << seed << " step " << step;
    }
  }
}

}  // namespace
}  // namespace tovi
