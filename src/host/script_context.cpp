/*
 * Splits the texts that scripts receive as menu calls and options. SplitMenuCall cuts a call at
 * its first space, BuildMenuArguments breaks the option part into numbered words, and OptionItems
 * cuts a list at its commas. The first two work on Shift-JIS bytes and accept half-width and
 * full-width spaces alike.
 */
#include "host/script_context.h"

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

namespace {

const std::string& FullWidthSpace() { return Sjis("　"); }

}  // namespace

MenuCall SplitMenuCall(const std::string& text) {
  const std::string& wide = FullWidthSpace();
  std::size_t i = 0;
  MenuCall call;
  for (; i < text.size(); ++i) {
    if (text[i] == ' ') {
      call.option = text.substr(i + 1);
      break;
    }
    if (text.compare(i, wide.size(), wide) == 0) {
      call.option = text.substr(i + wide.size());
      break;
    }
    // Steps over the trail byte, which could otherwise be taken for the first byte of a full-width
    // space.
    if (IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
  }
  call.command = text.substr(0, std::min(i, text.size()));
  if (call.command.empty()) call.command = "NO COMMAND STRINGS (TOVI)";
  return call;
}

void BuildMenuArguments(ScriptContext& context, const std::string& menu_option) {
  for (std::string& arg : context.menu_args) arg.clear();
  if (menu_option.empty()) return;
  context.menu_args[0] = menu_option;
  // The added space closes the last word, so "a b" fills slots 1 and 2.
  const std::string s = menu_option + " ";
  const std::string& wide = FullWidthSpace();
  std::size_t a = 1;
  std::size_t start = 0;  // 0-based
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ') {
      context.menu_args[a] = s.substr(start, i - start);
      // Slot 10 is the last one; further words overwrite it.
      a = std::min<std::size_t>(a + 1, 10);
      start = i + 1;
    }
    if (s.compare(i, wide.size(), wide) == 0) {
      context.menu_args[a] = s.substr(start, i - start);
      a = std::min<std::size_t>(a + 1, 10);
      start = i + 2;
      i += 2;  // the byte after the full-width space joins the next argument unexamined
    }
  }
  context.menu_arg_count = static_cast<int>(a) - 1;
}

std::vector<std::string> OptionItems(const std::string& option_list) {
  std::vector<std::string> items;
  std::string item;
  // The added comma closes the last item; an empty list therefore gives one empty item.
  for (char c : option_list + ",") {
    if (c == ',') {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return items;
}

}  // namespace tovi
