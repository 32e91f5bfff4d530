/*
 * Carries out the commands that arrive as message text and returns the text of the reply.
 * Interpret splits the body into letter and argument, sets a default subject and sender in the
 * current item, and looks the letter up in the table from Commands. For entries marked as acting
 * for the user it first takes the password off the argument, if the settings ask for one. The
 * handlers load pages and send mail through `ports_` and leave their other effects in the shared
 * `current_`, `context_` and `state_`. Because the defaults are set first, a handler may overwrite
 * them.
 */
#include "commands/command_interpreter.h"

#include <optional>

#include "commands/command_text.h"
#include "mail/message_parser.h"
#include "text/lenient_number.h"
#include "text/sjis_literal.h"
#include "web/favorites.h"
#include "web/web_form.h"

namespace tovi {
namespace {

constexpr Milliseconds kLinkDelay{500};

// The sender identities' name and address settings; identity 1 has no number.
std::string IdentityKey(const char* key, int identity) {
  // Identity 1 gives the key as it is, identity 3 the key with "3" at its end.
  return key + (identity == 1 ? std::string() : std::to_string(identity));
}

constexpr int kIdentities = 5;

// A command's letter is one character, never a lower-case letter (the letter of a command
// mail is upper-cased before it is looked up), and no two commands share one.
template <typename Command, std::size_t N>
constexpr bool LettersUsable(const Command (&commands)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view letter = commands[i].letter;
    if (letter.size() != 1 || (letter[0] >= 'a' && letter[0] <= 'z')) return false;
    for (std::size_t j = i + 1; j < N; ++j) {
      if (letter == commands[j].letter) return false;
    }
  }
  return true;
}

}  // namespace

std::span<const CommandInterpreter::Command> CommandInterpreter::Commands() {
  // Each row holds the letter, the handler, the help text and whether the command acts for the
  // user, in which case a password may be demanded. The rows are also listed in this order by
  // CommandList, which leaves out "@" for its null help text. S is marked false and checks the
  // password itself.
  static constexpr Command kCommands[] = {
      {"B", &CommandInterpreter::BookmarkCommand, "お気に入り", false},
      {"U", &CommandInterpreter::PageCommand, "ページ読込", true},
      {"L", &CommandInterpreter::LinkCommand, "リンクを辿る", true},
      {"G", &CommandInterpreter::FormCommand, "フォーム送信", true},
      {"M", &CommandInterpreter::MailCommand, "メール送信", true},
      {"N", &CommandInterpreter::IdentityMailCommand, "拡張Mail送信", true},
      {"S", &CommandInterpreter::StopCommand, "停止/開始", false},
      {"D", &CommandInterpreter::MenuList, "KPXメニュー一覧", false},
      {"@", &CommandInterpreter::MenuCall, nullptr, false},
  };
  static_assert(LettersUsable(kCommands), "a command letter is unusable or taken twice");
  return kCommands;
}

std::string CommandInterpreter::StartCharacter() const { return settings_.GetText("Tovi起動文字"); }

// Clears the mail filter flag for a reply that is worded here and, when asked, the detail flag
// too; the mail commands leave the detail flag alone.
void CommandInterpreter::Plain(bool no_detail) {
  current_.switches.mail_filter_flag = false;
  if (no_detail) current_.switches.detail_flag = false;
}

std::string CommandInterpreter::Interpret(std::string_view body) {
  ports_.StartFastPoll();
  const CommandText command = ParseCommandText(body);
  current_.mail.subject = Sjis("Toviコマンド受付");
  current_.mail.sender_name = "Tovi";
  current_.mail.sender_address = settings_.GetText("Toviメールアドレス");
  for (const Command& entry : Commands()) {
    if (command.letter != entry.letter) continue;
    if (!entry.acts_for_user || !settings_.GetBool("CommandPasswordRequired")) {
      return (this->*entry.run)(command.argument);
    }
    // The handler is given the argument with the password already taken off, so it parses the same
    // form whether or not one is required.
    const std::optional<std::string> argument = WithoutPassword(command.argument);
    if (!argument) return WrongPassword(command.letter);
    return (this->*entry.run)(*argument);
  }
  return CommandList();
}

std::optional<std::string> CommandInterpreter::WithoutPassword(const std::string& argument) const {
  const std::string password = settings_.GetText("制御用パスワード");
  PasswordAndArgument given = SplitPassword(argument);
  // An empty control password could be "carried" by any mail: it opens nothing.
  if (password.empty() || !ConstantTimeEquals(given.password, password)) return std::nullopt;
  return std::move(given.argument);
}

std::string CommandInterpreter::WrongPassword(const std::string& letter) {
  Plain(true);
  monitor_.AddText(letter + Sjis("コマンドに制御用パスワードがないか違うため、実行しませんでした"),
                   false, NaviColour::kErr);
  return Sjis("パスワードが違います");
}

std::string CommandInterpreter::PageCommand(const std::string& argument) {
  if (argument.empty()) {
    Plain(true);
    return Sjis("Uコマンド\n使い方\n") + StartCharacter() + "U <URL>";
  }
  return ports_.LoadPage(argument).text;
}

std::string CommandInterpreter::LinkCommand(const std::string& argument) {
  const auto number = DigitsOnly(argument);
  if (!number) {
    Plain(true);
    return Sjis("リンク番号が数値ではありません\n送信されたコマンド→") + argument;
  }
  // Link numbers run from 1 to the table's size; 0 and larger numbers name no link.
  const std::string address = ports_.LastPage().Link(*number);
  if (address.empty()) {
    current_.switches.mail_filter_flag = false;
    return Sjis("存在しないリンク番号です\n");
  }
  ports_.Delay(kLinkDelay);
  context_.workshop.url = address;  // the workshop's debug page address follows the phone
  return ports_.LoadPage(address).text;
}

std::string CommandInterpreter::FormCommand(const std::string& argument) {
  const web::SubmitResult form = web::SubmitForm(argument, ports_.LastPage().form);
  // SubmitForm can come back with a message or without an address. Both end in the usage text, and
  // the message itself is not shown.
  if (!form.message.empty() || form.address.empty()) {
    Plain(true);
    return Sjis(
               "Gコマンド\n使い方\n⊂A:入力⊃⊂B:検索ボタン⊃の場合は、Aが「テキスト入力エリア」でB"
               "が「検索」ボタンです。\n「パソコン」と入力して、検索ボタンを押したい時には") +
           StartCharacter() + Sjis("G Aパソコン BとすればOKです");
  }
  return ports_.LoadPage(form.address).text;
}

// Fills `menu_option` and the word table in the context. The callers read the words from index 1:
// for an M argument of two words, words[1] is the recipient and words[2] the body.
void CommandInterpreter::SplitMailArgument(const std::string& argument) {
  current_.switches.menu_option = argument;
  BuildMenuArguments(context_, argument);
}

// Sends first, then adds a monitor row with the body's size in bytes, where a Shift_JIS kanji
// counts as two. `reply_middle` is the end of the reply's sentence, worded by the caller.
std::string CommandInterpreter::Sent(const OutgoingMail& mail, std::string_view reply_middle) {
  ports_.SendMail(mail);
  monitor_.AddRow(Sjis("送信"), Sjis("コマンドによるメール送信 ") +
                                    std::to_string(mail.body.size()) + "bytes / mailto:" + mail.to);
  return Sjis("メール送信") + mail.from + Sjis("より") + mail.to + std::string(reply_middle);
}

std::string CommandInterpreter::MailCommand(const std::string& argument) {
  Plain(false);
  SplitMailArgument(argument);
  if (argument.empty()) {
    return Sjis("Mコマンド\n使い方\n") + StartCharacter() + Sjis("M 送信先アドレス 本文") + "\n" +
           Sjis("(件名は空白になります)");
  }
  const auto& words = context_.menu_args;
  // A word 2 left empty by a trailing blank is no body either: nothing would be sent.
  if (context_.menu_arg_count < 2 || words[2].empty()) {
    return Sjis("本文が記入されていません\n送信されたコマンド\n") + argument;
  }
  if (words[1].empty()) {
    return Sjis("送信先のメールアドレスが記入されていません\n送信されたコマンド\n") + argument;
  }
  const OutgoingMail mail{words[1], SenderIdentity(settings_, 1), "", words[2], false};
  return Sent(mail, Sjis("宛に次の文章をメールしました【") + mail.body + Sjis("】"));
}

std::string CommandInterpreter::IdentityMailCommand(const std::string& argument) {
  Plain(false);
  SplitMailArgument(argument);
  // All four words are needed: identity number, recipient, title and body.
  if (argument.empty() || context_.menu_arg_count < 4) {
    return Sjis("Nコマンド\n使い方\n") + StartCharacter() +
           Sjis("N 登録番号 送信先アドレス タイトル 本文") + "\n";
  }
  const auto& words = context_.menu_args;
  const int identity = ParseIntOr(words[1], 1);
  // A number outside 1 to 5, such as 7, changes nothing here, and the mail goes out under the
  // sender that Interpret set at the start.
  if (identity >= 1 && identity <= kIdentities) {
    current_.mail.sender_name = settings_.GetText(IdentityKey("発信者の名前", identity));
    current_.mail.sender_address =
        settings_.GetText(IdentityKey("メール発信時のメールアドレス", identity));
  }
  const OutgoingMail mail{words[2],
                          FormatSender(current_.mail.sender_name, current_.mail.sender_address),
                          words[3], words[4], false};
  return Sent(mail, Sjis("宛に、件名【") + mail.subject + Sjis("】で次の文章をメールしました【") +
                        mail.body + Sjis("】"));
}

std::string CommandInterpreter::BookmarkCommand(const std::string& argument) {
  const auto number = DigitsOnly(argument);
  // Favorites are numbered from 1: a 0 is answered like any other unusable argument.
  if (!number || *number == 0) return BookmarkList();
  const auto favorites = web::FavoritesList(settings_).All();
  // With 12 favorites, 12 is the last accepted number and reads index 11, while 13 gets this
  // answer. Zero was turned away above, so the subtraction below cannot wrap around.
  if (*number > favorites.size()) {
    current_.mail.subject = Sjis("BookMarkコマンド");
    Plain(true);
    return Sjis("ブックマーク番号が大きすぎます\nブックマーク番号は") +
           std::to_string(favorites.size()) + Sjis("までです") + "\n" +
           Sjis("指定されたコマンド→") + argument;
  }
  return ports_.LoadPage(favorites[*number - 1].address).text;
}

std::string CommandInterpreter::BookmarkList() {
  current_.mail.subject = Sjis("BookMarkコマンド");
  Plain(true);
  std::string reply = Sjis("ブックマークコマンドの使い方\n") + StartCharacter() +
                      Sjis("B <ブックマーク番号>") + "\n";
  // Numbers the favorites from 1 in the order of All, which is how BookmarkCommand looks them up.
  std::size_t number = 1;
  for (const web::Favorite& favorite : web::FavoritesList(settings_).All()) {
    reply += "[" + std::to_string(number++) + "]" + favorite.name + "\n";
  }
  return reply;
}

std::string CommandInterpreter::MenuCall(const std::string& argument) {
  if (argument.empty()) return CommandList();
  // The qualifier is needed: inside the class, MenuCall names this method and hides the type.
  const tovi::MenuCall words = SplitMenuCall(argument);
  current_.switches.menu_command = words.command;
  current_.switches.menu_option = words.option;
  // No script is run here: the command word and its option are left in the switches, and the reply
  // is empty.
  return "";
}

std::string CommandInterpreter::StopCommand(const std::string& argument) {
  Plain(true);
  const std::string password = settings_.GetText("制御用パスワード");
  // The whole argument is taken as the password. An empty control password matches nothing, so
  // without one set this command cannot stop Tovi.
  if (password.empty() || !ConstantTimeEquals(argument, password)) {
    return Sjis("パスワードが違います");
  }
  monitor_.AddText(Sjis("コマンド受信によるTovi停止"));
  monitor_.AddRow("SYS", Sjis("コマンドによって停止しました"));
  // Stopping is no more than this flag in the shared state; the method itself halts nothing.
  state_.command_stopped = true;
  return Sjis("Toviは停止しました\nふたたびToviを開始させるには") + StartCharacter() +
         Sjis("Sを送信してください");
}

std::string CommandInterpreter::MenuList(const std::string&) {
  current_.switches.mail_filter_flag = false;
  std::string entries;
  int count = 0;
  for (const ScriptEntry& entry : registry_.Entries()) {
    // A script without a command word cannot be called with @, so it is neither listed nor
    // counted.
    if (entry.command.empty()) continue;
    ++count;
    entries += entry.name + "\n" + Sjis(" →") + StartCharacter() + "@ " + entry.command + "\n";
  }
  return Sjis("KPXメニュー一覧\n登録数") + std::to_string(count) + "\n" +
         (count == 0 ? Sjis("登録なし") : entries);
}

// Answers an unknown letter and an @ without argument alike.
std::string CommandInterpreter::CommandList() {
  current_.mail.subject = Sjis("Toviコマンド受付");
  current_.switches.mail_filter_flag = false;
  std::string reply = "*ToviCommands*\n";
  for (const Command& entry : Commands()) {
    if (entry.help != nullptr)
      reply += StartCharacter() + entry.letter + " " + Sjis(entry.help) + "\n";
  }
  return reply;
}

}  // namespace tovi
