/*
 * Turns the program's arguments into options, flags and positional words, and converts text
 * between the outside encoding and the Shift_JIS used inside. The constructor takes out --sjis and
 * --home itself; Parse then sorts the remaining words against an option table, and only after it
 * do option lookups and RefuseOptionsOutside have anything to work on. Wrong usage is thrown as a
 * UsageError. With --sjis text passes unchanged both ways, otherwise the outside is UTF-8.
 */
#include "cli/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "text/code_page.h"

namespace tovi::cli {
namespace {

// Whole files are read with one read of the size the file has (then on until end of file, should
// it have grown); a stream iterator into a growing string was most of a conversion's time.
std::optional<std::string> ReadFileBytes(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::string content;
  // A pipe or device has no usable size, so it starts from an empty buffer and grows in the loop.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    content.resize(static_cast<std::size_t>(status.st_size));
  }
  std::size_t filled = 0;
  for (;;) {
    // A full buffer grows even when the whole file is in, because only a read of 0 bytes shows the
    // end: a 100-byte file fills 100, grows to 65536, reads 0 and is cut back to 100. A
    // 200000-byte file grows to 400000.
    if (filled == content.size()) content.resize(std::max<std::size_t>(64 << 10, filled * 2));
    const ssize_t n = ::read(fd, content.data() + filled, content.size() - filled);
    // A signal that interrupts the read before any byte arrives is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      if (n < 0) return std::nullopt;
      content.resize(filled);
      return content;
    }
    filled += static_cast<std::size_t>(n);
  }
}

// Standard input through stdio, which holds whatever an earlier line read left buffered.
std::string ReadStandardInput() {
  std::string content;
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(std::max<std::size_t>(64 << 10, filled * 2));
    const std::size_t n = std::fread(content.data() + filled, 1, content.size() - filled, stdin);
    filled += n;
    if (n == 0) break;
  }
  content.resize(filled);
  return content;
}

}  // namespace

CommandLine::CommandLine(int argc, char** argv) : executable_(argc > 0 ? argv[0] : "tovi") {
  std::error_code error;
  // The link names the running binary even when the shell found it through PATH and argv[0] is a
  // bare name; argv[0] remains the fallback when the link cannot be read.
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) executable_ = self;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--sjis") {
      sjis_ = true;
    } else if (word == "--home" || word.rfind("--home=", 0) == 0) {
      // Both --home /data and --home=/data give /data, 7 being the length of "--home=". The last
      // one given wins.
      if (word == "--home") {
        if (i + 1 >= argc) throw UsageError("--home needs a folder");
        home_ = argv[++i];
      } else {
        home_ = word.substr(7);
      }
    } else {
      words_.push_back(std::move(word));
    }
  }
}

namespace {

const OptionInfo* FindOption(OptionTable options, std::string_view name) {
  for (const OptionInfo& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const OptionInfo* FindShortOption(OptionTable options, char name) {
  for (const OptionInfo& option : options) {
    // An option without a short form holds 0 here and is passed over.
    if (option.short_name != 0 && option.short_name == name) return &option;
  }
  return nullptr;
}

}  // namespace

// Leaves only the positional words in words_. On a UsageError words_ keeps its old content, though
// options met earlier are already stored.
void CommandLine::Parse(OptionTable options) {
  std::vector<std::string> positional;
  bool only_positional = false;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const std::string& word = words_[i];
    // A short flag is exactly a dash and one letter. A lone "-", a number such as -5 and a group
    // such as -ab all become positional words.
    if (!only_positional && word.size() == 2 && word[0] == '-' &&
        std::isalpha(static_cast<unsigned char>(word[1]))) {
      const OptionInfo* option = FindShortOption(options, word[1]);
      if (!option || !option->value_name.empty()) throw UsageError("unknown option " + word);
      // Stored under the long name, so later checks see one flag whichever form was typed. Options
      // that take a value have been refused in short form above.
      flags_.insert(std::string(option->name));
      continue;
    }
    if (only_positional || word.size() < 3 || word.compare(0, 2, "--") != 0) {
      positional.push_back(word);
      continue;
    }
    if (word == "--") {
      only_positional = true;
      continue;
    }
    std::string name = word.substr(2);
    std::optional<std::string> inline_value;
    // The first equals sign splits the word: --name=a=b gives the value a=b, and --name= gives an
    // empty value that still counts as given.
    if (auto eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionInfo* option = FindOption(options, name);
    // A flag written with a value, as in --flag=1, fits neither branch and is refused as unknown.
    if (option && option->value_name.empty() && !inline_value) {
      flags_.insert(name);
    } else if (option && !option->value_name.empty()) {
      if (!inline_value && i + 1 >= words_.size()) throw UsageError("--" + name + " needs a value");
      // The next word is taken as it stands, even when it begins with dashes, and the extra step
      // of i keeps it from being parsed again.
      options_[name] = inline_value ? *inline_value : words_[++i];
    } else {
      throw UsageError("unknown option --" + name);
    }
  }
  words_ = std::move(positional);
}

std::optional<std::string> CommandLine::option(const std::string& name) const {
  auto it = options_.find(name);
  if (it == options_.end()) return std::nullopt;
  return it->second;
}

// Narrows what Parse accepted to the options one form allows. The first name outside the list
// throws, options with values being checked before flags.
void CommandLine::RefuseOptionsOutside(std::initializer_list<std::string_view> allowed,
                                       std::string_view form) const {
  auto refuse = [&](const std::string& name) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      throw UsageError("--" + name + " is not an option of tovi " + std::string(form));
    }
  };
  for (const auto& [name, value] : options_) refuse(name);
  for (const std::string& name : flags_) refuse(name);
}

std::string CommandLine::Internal(std::string_view text) const {
  return sjis_ ? std::string(text) : Utf8ToSjis(text);
}

std::string CommandLine::External(std::string_view sjis) const {
  return sjis_ ? std::string(sjis) : SjisToUtf8(sjis);
}

// No name, or "-", means standard input; raw returns the bytes without conversion.
std::string CommandLine::ReadTextFile(const std::optional<std::string>& name, bool raw) const {
  std::string content;
  if (!name || *name == "-") {
    content = ReadStandardInput();
  } else {
    auto read = ReadFileBytes(*name);
    if (!read) throw UsageError(Utf8ToSjis("cannot read " + *name));
    content = std::move(*read);
  }
  return raw ? content : Internal(content);
}

void CommandLine::Print(std::string_view sjis_text) const {
  std::string out = External(sjis_text);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

void CommandLine::PrintLine(std::string_view sjis_line) const {
  Print(sjis_line);
  std::fputc('\n', stdout);
}

void CommandLine::PrintError(std::string_view sjis_line) const {
  // Buffered normal output goes out first, so the two streams keep their order when they share a
  // terminal or file.
  std::fflush(stdout);
  std::string out = External(sjis_line) + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
}

// Reads one line with the terminal's echo off. Input from a pipe or file gets no prompt and no
// terminal change, and end of input gives an empty string.
std::string ReadSecretLine(const CommandLine& command_line, std::string_view prompt) {
  const bool terminal = ::isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    // The prompt goes to stderr to stay out of redirected output; the precision is needed because
    // a string_view need not end in a zero byte.
    std::fprintf(stderr, "%.*s", static_cast<int>(prompt.size()), prompt.data());
    std::fflush(stderr);
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The user's Enter was not echoed, so the cursor is still on the prompt's line.
    std::fputc('\n', stderr);
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return command_line.Internal(line);
}

}  // namespace tovi::cli
