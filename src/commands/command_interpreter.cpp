#include "commands/command_interpreter.h"

#include <array>

#include "commands/command_text.h"
#include "text/lenient_number.h"
#include "text/sjis_literal.h"
#include "web/favorites.h"
#include "web/web_form.h"

namespace tovi {
namespace {

constexpr Milliseconds kLinkDelay{500};

struct Identity {
  const char* address_key;
  const char* name_key;
};

constexpr std::array<Identity, 5> kIdentities = {{
    {"メール発信時のメールアドレス", "発信者の名前"},
    {"メール発信時のメールアドレス2", "発信者の名前2"},
    {"メール発信時のメールアドレス3", "発信者の名前3"},
    {"メール発信時のメールアドレス4", "発信者の名前4"},
    {"メール発信時のメールアドレス5", "発信者の名前5"},
}};

std::string FormatSender(const std::string& name, const std::string& address) {
  return name + " <" + address + ">";
}

}  // namespace

bool CommandInterpreter::AcceptsCommandFrom(std::string_view sender_address) {
  if (SameMailAddress(sender_address, settings_.GetText("携帯電話のメールアドレス"))) return true;
  for (const std::string& allowed : settings_.GetLines("AllowedCommandSenders")) {
    if (SameMailAddress(sender_address, allowed)) return true;
  }
  monitor_.AddText(Sjis("コマンドの送信が許可されていないアドレスからのコマンドはメールとして転送します: ") +
                       std::string(sender_address),
                   false, NaviColour::kErr);
  return false;
}

std::string CommandInterpreter::StartCharacter() const {
  return settings_.GetText("Tovi起動文字");
}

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
  const std::string& letter = command.letter;
  const std::string& argument = command.argument;
  if (letter == "U") return PageCommand(argument);
  if (letter == "L") return LinkCommand(argument);
  if (letter == "G") return FormCommand(argument);
  if (letter == "M") return MailCommand(argument);
  if (letter == "N") return IdentityMailCommand(argument);
  if (letter == "B") return BookmarkCommand(argument);
  if (letter == "@" && !argument.empty()) return MenuCall(argument);
  if (letter == "S") return StopCommand(argument);
  if (letter == "D") return MenuList();
  return CommandList();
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
  return ports_.LoadPage(address).text;
}

std::string CommandInterpreter::FormCommand(const std::string& argument) {
  const web::SubmitResult form = web::SubmitForm(argument, ports_.LastPage().form);
  if (!form.message.empty() || form.address.empty()) {
    Plain(true);
    return Sjis(
               "Gコマンド\n使い方\n⊂A:入力⊃⊂B:検索ボタン⊃の場合は、Aが「テキスト入力エリア」でB"
               "が「検索」ボタンです。\n「パソコン」と入力して、検索ボタンを押したい時には") +
           StartCharacter() + Sjis("G Aパソコン BとすればOKです");
  }
  return ports_.LoadPage(form.address).text;
}

std::string CommandInterpreter::Sent(const CommandMail& mail, std::string_view reply_middle) {
  ports_.SendMail(mail);
  monitor_.AddRow(Sjis("送信"), Sjis("コマンドによるメール送信 ") +
                                    std::to_string(mail.body.size()) + "bytes / mailto:" +
                                    mail.to);
  return Sjis("メール送信") + FormatSender(mail.from_name, mail.from_address) + Sjis("より") +
         mail.to + std::string(reply_middle);
}

std::string CommandInterpreter::MailCommand(const std::string& argument) {
  Plain(false);
  current_.switches.menu_option = argument;
  if (argument.empty()) {
    return Sjis("Mコマンド\n使い方\n") + StartCharacter() + Sjis("M 送信先アドレス 本文") + "\n" +
           Sjis("(件名は空白になります)");
  }
  const MenuArguments words = SplitMenuArguments(argument);
  if (words.count < 2 || words.words[2].empty()) {
    return Sjis("本文が記入されていません\n送信されたコマンド\n") + argument;
  }
  if (words.words[1].empty()) {
    return Sjis("送信先のメールアドレスが記入されていません\n送信されたコマンド\n") + argument;
  }
  const CommandMail mail{words.words[1], settings_.GetText(kIdentities[0].name_key),
                         settings_.GetText(kIdentities[0].address_key), "", words.words[2]};
  return Sent(mail, Sjis("宛に次の文章をメールしました【") + mail.body + Sjis("】"));
}

std::string CommandInterpreter::IdentityMailCommand(const std::string& argument) {
  Plain(false);
  current_.switches.menu_option = argument;
  const MenuArguments words = SplitMenuArguments(argument);
  if (argument.empty() || words.count < 4) {
    return Sjis("Nコマンド\n使い方\n") + StartCharacter() +
           Sjis("N 登録番号 送信先アドレス タイトル 本文") + "\n";
  }
  const int identity = ParseIntOr(words.words[1], 1);
  if (identity >= 1 && identity <= static_cast<int>(kIdentities.size())) {
    current_.mail.sender_name = settings_.GetText(kIdentities[identity - 1].name_key);
    current_.mail.sender_address = settings_.GetText(kIdentities[identity - 1].address_key);
  }
  const CommandMail mail{words.words[2], current_.mail.sender_name, current_.mail.sender_address,
                         words.words[3], words.words[4]};
  return Sent(mail, Sjis("宛に、件名【") + mail.subject + Sjis("】で次の文章をメールしました【") +
                        mail.body + Sjis("】"));
}

std::string CommandInterpreter::BookmarkCommand(const std::string& argument) {
  const auto number = DigitsOnly(argument);
  // Favorites are numbered from 1: a 0 is answered like any other unusable argument.
  if (!number || *number == 0) return BookmarkList();
  const auto favorites = web::FavoritesList(settings_).All();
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
  std::size_t number = 1;
  for (const web::Favorite& favorite : web::FavoritesList(settings_).All()) {
    reply += "[" + std::to_string(number++) + "]" + favorite.name + "\n";
  }
  return reply;
}

std::string CommandInterpreter::MenuCall(const std::string& argument) {
  const MenuWords words = SplitMenuWords(argument);
  current_.switches.menu_command = words.command;
  current_.switches.menu_option = words.option;
  return "";
}

std::string CommandInterpreter::StopCommand(const std::string& argument) {
  Plain(true);
  const std::string password = settings_.GetText("制御用パスワード");
  if (password.empty() || !ConstantTimeEquals(argument, password)) {
    return Sjis("パスワードが違います");
  }
  monitor_.AddText(Sjis("コマンド受信によるTovi停止"));
  monitor_.AddRow("SYS", Sjis("コマンドによって停止しました"));
  state_.command_stopped = true;
  return Sjis("Toviは停止しました\nふたたびToviを開始させるには") + StartCharacter() +
         Sjis("Sを送信してください");
}

std::string CommandInterpreter::MenuList() {
  current_.switches.mail_filter_flag = false;
  std::string entries;
  int count = 0;
  for (const ScriptEntry& entry : registry_.Entries()) {
    if (entry.command.empty()) continue;
    ++count;
    entries += entry.name + "\n" + Sjis(" →") + StartCharacter() + "@ " + entry.command + "\n";
  }
  return Sjis("KPXメニュー一覧\n登録数") + std::to_string(count) + "\n" +
         (count == 0 ? Sjis("登録なし") : entries);
}

std::string CommandInterpreter::CommandList() {
  current_.mail.subject = Sjis("Toviコマンド受付");
  current_.switches.mail_filter_flag = false;
  static constexpr std::array<const char*, 8> kLines = {
      "B お気に入り",   "U ページ読込",   "L リンクを辿る", "G フォーム送信",
      "M メール送信",   "N 拡張Mail送信", "S 停止/開始",    "D KPXメニュー一覧",
  };
  std::string reply = "*ToviCommands*\n";
  for (const char* line : kLines) reply += StartCharacter() + Sjis(line) + "\n";
  return reply;
}

}  // namespace tovi
