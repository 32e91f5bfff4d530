/*
 * These tests drive a settings store against real files in a folder of their own. Some write a
 * settings file by hand and check what a load makes of it; others set values, save, and read them
 * back through a second store built by Reload, so that nothing held in memory can hide a value
 * missing from disk. Texts inside the store are Shift_JIS, which is why Japanese values pass
 * through Sjis while setting names are given as they stand. The stores of a test share one secret
 * store, so a password sealed by one opens in the next.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/ini_document.h"
#include "support/folder_fixture.h"
#include "text/base64.h"

namespace tovi {
namespace {

// The file's inode number: a file replaced by a written copy gets a new one.
ino_t FileNumber(const std::filesystem::path& path) {
  // Zeroed first, because a failed EXPECT does not leave the function: if stat fails, the number
  // returned is 0 instead of stray memory. The word struct is needed, as stat is also the name of
  // the function.
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// The ui, loop, secrets and folder come from the FolderFixture base, which is constructed before
// the members here. The monitor must stay declared above the store, since members are built in
// order of declaration and the store takes the monitor in its constructor.
class SettingsStoreTest : public ::testing::Test, public testing::FolderFixture {
 protected:
  SettingsStoreTest() : monitor(ui, loop), store(ui, secrets, monitor) {}

  // Loads a fresh store from the program folder, as the next program start would.
  SettingsStore& Reload() {
    // This destroys the store of the previous Reload, so a reference kept from an earlier call
    // must not be used after a new one.
    reloaded = std::make_unique<SettingsStore>(ui, secrets, monitor);
    // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that returns
    // void.
    EXPECT_TRUE(reloaded->LoadSettings(folder));
    return *reloaded;
  }

  MonitorLog monitor;
  SettingsStore store;
  std::unique_ptr<SettingsStore> reloaded;
};

// No settings file is written, and the load still has to succeed. The checks cover each way a
// default arises: a text, a number, a flag written as a word, a name with no default and a list.
TEST_F(SettingsStoreTest, MissingFileGivesTheTableDefaults) {
  ASSERT_TRUE(store.LoadSettings(folder));
  EXPECT_EQ(store.GetText("Tovi起動文字"), "#");
  EXPECT_EQ(store.GetText("SendBeforeReadPort"), Sjis("標準"));
  EXPECT_EQ(store.GetText("ログ削除条件"), "1000");
  EXPECT_TRUE(store.GetBool("汎用全角半角変換"));  // default text "true"
  EXPECT_FALSE(store.GetBool("SendBeforeRead"));   // default text "false"
  EXPECT_FALSE(store.GetBool("メールの削除"));     // no default
  EXPECT_EQ(store.GetInt("デバッグ用の設定ウインドウの大きさ"), 129);
  EXPECT_TRUE(store.GetLines("繰り返し文字列の削除リスト").empty());
  EXPECT_TRUE(store.GetBool("句読点変換"));  // never stored, on at every start
}

TEST_F(SettingsStoreTest, StoredValuesAreReadByTypeAndLeniently) {
  // Values are stored under a number and not under the setting's name: 62 is read back as
  // Tovi起動文字, and 15 as メールの削除. A list is spread over a count line and item lines, as in
  // 66_ItemCount=2 followed by 66_Item0 and 66_Item1.
  WriteSettings(
      "[Form1\\基本設定]\n62=＃\n15=yes\n42=5\n89=two\n"
      "[Form1\\内蔵フィルター]\n58=0\n65=1\n"
      "[Form1\\スクリプト]\n37_ItemCount=0\n37_Item0=stale\n66_ItemCount=2\n66_Item0=題名\n"
      "66_Item1=二つ目\n");
  ASSERT_TRUE(store.LoadSettings(folder));
  EXPECT_EQ(store.GetText("Tovi起動文字"), Sjis("＃"));
  EXPECT_FALSE(store.GetBool("メールの削除"));                       // "yes" is not an integer
  EXPECT_TRUE(store.GetBool("ウインドウの位置と大きさを記憶する"));  // any non-zero integer
  EXPECT_EQ(store.GetInt("FormWindowState"), 0);                     // not a number reads as 0
  EXPECT_FALSE(store.GetBool("汎用全角半角変換"));                   // stored 0 beats default true
  // The file still has 37_Item0=stale, but the count decides, so the leftover item is not read.
  EXPECT_TRUE(store.GetLines("デバッグ用URL").empty());              // count 0: empty
  EXPECT_EQ(store.GetLines("デバッグ用タイトル"),
            (std::vector<std::string>{Sjis("題名"), Sjis("二つ目")}));
}

// One value of each kind is set, saved and read by a new store: text, flag, number, lines, list,
// password, editor text and deletion rules. The raw file is examined as well, because a round trip
// alone would also succeed with a wrong encoding or an unsealed password.
TEST_F(SettingsStoreTest, EveryTypeRoundTripsThroughSaveAndLoadInShiftJis) {
  ASSERT_TRUE(store.LoadSettings(folder));
  store.SetText("携帯電話のメールアドレス", Sjis("携帯@example.jp"));
  store.SetBool("メールの削除", true);
  store.SetInt("連続送信時のディレイ", 7);
  store.SetLines("繰り返し文字列の削除リスト", {Sjis("■■"), "--"});
  ListControlData favorites;
  favorites.column_widths = {100, 200};
  favorites.rows = {{Sjis("ニュース"), false, {"http://example.jp/\r\n"}}};
  store.SetList("お気に入り", favorites);
  store.SetText("POPパスワード", Sjis("秘密pass"));
  store.set_editor_text(EditorFile::kScript, Sjis("begin\r\nend.\r\n"));
  // The accessor hands out the store's own rules to change in place, so this assignment is what
  // the save below writes.
  store.deletion_rules() = {{80, 80}, false, {{"spam", false, {Sjis("件名")}}}};
  ASSERT_TRUE(store.SaveSettings(folder));

  const std::string raw = testing::ReadFile(folder.settings_file());
  EXPECT_NE(raw.find(Sjis("携帯@example.jp")), std::string::npos);  // Shift_JIS on disk
  EXPECT_NE(raw.find(Sjis("[Form1\\基本設定]")), std::string::npos);
  EXPECT_EQ(raw.find(Sjis("秘密pass")), std::string::npos);  // never in clear
  // Base64 is an older stored form of this password and anyone can decode it, so its absence is
  // checked along with that of the plain text.
  EXPECT_EQ(raw.find(Base64Encode(Sjis("秘密pass"))), std::string::npos);

  SettingsStore& again = Reload();
  EXPECT_EQ(again.GetText("携帯電話のメールアドレス"), Sjis("携帯@example.jp"));
  EXPECT_TRUE(again.GetBool("メールの削除"));
  EXPECT_EQ(again.GetInt("連続送信時のディレイ"), 7);
  EXPECT_EQ(again.GetLines("繰り返し文字列の削除リスト"),
            (std::vector<std::string>{Sjis("■■"), "--"}));
  EXPECT_EQ(again.GetList("お気に入り"), favorites);
  EXPECT_EQ(again.GetText("POPパスワード"), Sjis("秘密pass"));
  EXPECT_EQ(again.editor_text(EditorFile::kScript), Sjis("begin\r\nend.\r\n"));
  EXPECT_EQ(again.deletion_rules(), store.deletion_rules());
}

// Saving an empty list has to remove the lines of the old one, not just write fewer. Here all
// three lines, the count and both items, must be gone from the file.
TEST_F(SettingsStoreTest, AnEmptiedListLosesItsCountAndItems) {
  WriteSettings("[Form1\\繰り返し文字の削除リスト]\n31_ItemCount=2\n31_Item0=--\n31_Item1=##\n");
  ASSERT_TRUE(store.LoadSettings(folder));
  store.SetLines("繰り返し文字列の削除リスト", {});
  ASSERT_TRUE(store.SaveSettings(folder));
  IniDocument ini(testing::ReadFile(folder.settings_file()));
  const std::string section = Sjis("Form1\\繰り返し文字の削除リスト");
  EXPECT_EQ(ini.Get(section, "31_ItemCount"), std::nullopt);
  EXPECT_EQ(ini.Get(section, "31_Item0"), std::nullopt);
  EXPECT_EQ(ini.Get(section, "31_Item1"), std::nullopt);
}

// Numbers 6 and 124 hold Base64 text and 119 holds plain text. A load accepts both forms, and the
// next save replaces all three with sealed values without the user setting them again.
TEST_F(SettingsStoreTest, OlderPasswordFormsAreAcceptedAndRewrittenProtected) {
  WriteSettings("[Form1\\基本設定]\n6=" + Base64Encode("pop-secret") +
                "\n124=" + Base64Encode("pbs-secret") + "\n119=control-plain\n");
  ASSERT_TRUE(store.LoadSettings(folder));
  EXPECT_EQ(store.GetText("POPパスワード"), "pop-secret");
  EXPECT_EQ(store.GetText("SendBeforeReadPass"), "pbs-secret");
  EXPECT_EQ(store.GetText("制御用パスワード"), "control-plain");
  ASSERT_TRUE(store.SaveSettings(folder));
  IniDocument ini(testing::ReadFile(folder.settings_file()));
  for (const char* ident : {"6", "124", "119"}) {
    // A key missing from the file is tested as an empty string, so the check can report its number
    // instead of reading an empty optional.
    EXPECT_TRUE(secrets.IsProtected(ini.Get(Sjis("Form1\\基本設定"), ident).value_or(""))) << ident;
  }
  EXPECT_EQ(Reload().GetText("制御用パスワード"), "control-plain");
}

// A save that changes nothing leaves the file alone (not even replaced by a copy), although a
// new seal of the same password would read differently.
TEST_F(SettingsStoreTest, AnUnchangedPasswordKeepsItsSealAndTheFileStaysAsItWas) {
  ASSERT_TRUE(store.LoadSettings(folder));
  store.SetText("POPパスワード", "pop-secret");
  store.SetText("制御用パスワード", "control-secret");
  ASSERT_TRUE(store.SaveSettings(folder));
  // The first reload settles the values the load corrects (a range's factory value).
  ASSERT_TRUE(Reload().SaveSettings(folder));
  const std::string saved = testing::ReadFile(folder.settings_file());
  // The inode number is noted besides the content, because a file rewritten with the same bytes
  // would pass a comparison of content alone.
  const ino_t saved_file = FileNumber(folder.settings_file());

  SettingsStore& again = Reload();
  ASSERT_TRUE(again.SaveSettings(folder));
  EXPECT_EQ(testing::ReadFile(folder.settings_file()), saved);
  EXPECT_EQ(FileNumber(folder.settings_file()), saved_file);

  // A changed password is sealed anew; the unchanged one keeps its seal.
  const std::string section = Sjis("Form1\\基本設定");
  // Taken from the text saved earlier, before the next save, so that it is the seal the unchanged
  // password must still have afterwards.
  const std::optional<std::string> control_seal = IniDocument(saved).Get(section, "119");
  again.SetText("POPパスワード", "pop-changed");
  ASSERT_TRUE(again.SaveSettings(folder));
  IniDocument ini(testing::ReadFile(folder.settings_file()));
  EXPECT_NE(ini.Get(section, "6"), IniDocument(saved).Get(section, "6"));
  EXPECT_TRUE(secrets.IsProtected(ini.Get(section, "6").value_or("")));
  EXPECT_EQ(ini.Get(section, "119"), control_seal);
  EXPECT_EQ(Reload().GetText("POPパスワード"), "pop-changed");
  // The Reload just above destroyed the store that `again` refers to, so this check reads through
  // `reloaded`.
  EXPECT_EQ(reloaded->GetText("制御用パスワード"), "control-secret");
}

// A seal this user cannot open loads as no password; the password set again is sealed anew.
TEST_F(SettingsStoreTest, APasswordSetOverAnotherUsersSealIsSealedWithOurs) {
  // A second secret store with a key file of its own stands for the other user: the fixture's
  // secrets cannot open what it seals.
  SodiumSecretStore other(dir / "other.key");
  WriteSettings("[Form1\\基本設定]\n6=" + other.Protect("pop-secret") + "\n");
  ASSERT_TRUE(store.LoadSettings(folder));
  // The text is the same as the one under the foreign seal. A store that kept the old seal for a
  // password that looks unchanged would leave a value it cannot open, and the reload below would
  // give an empty password.
  store.SetText("POPパスワード", "pop-secret");
  ASSERT_TRUE(store.SaveSettings(folder));
  EXPECT_EQ(Reload().GetText("POPパスワード"), "pop-secret");
}

// A seal that cannot be opened does not fail the load. The password comes back empty, and the
// monitor tells the user which one was lost.
TEST_F(SettingsStoreTest, PasswordSealedByAnotherUserLoadsEmptyWithANotice) {
  SodiumSecretStore other(dir / "other.key");
  WriteSettings("[Form1\\基本設定]\n6=" + other.Protect("x") + "\n");
  ASSERT_TRUE(store.LoadSettings(folder));
  EXPECT_EQ(store.GetText("POPパスワード"), "");
  EXPECT_TRUE(
      testing::MonitorHas(monitor, "POPパスワードを復元できませんでした", NaviColour::kErr, true));
}

// Three corrections made by a load: an item 00 is taken out of the repeated strings with the order
// of the others kept, a missing control password is reported, and an empty KPX作者名 is filled in.
TEST_F(SettingsStoreTest, LoadSpecialCases) {
  WriteSettings(
      "[Form1\\繰り返し文字の削除リスト]\n31_ItemCount=3\n31_Item0=--\n31_Item1=00\n"
      "31_Item2=##\n");
  ASSERT_TRUE(store.LoadSettings(folder));
  EXPECT_EQ(store.GetLines("繰り返し文字列の削除リスト"), (std::vector<std::string>{"--", "##"}));
  EXPECT_TRUE(Logged("00が入っていたので削除しました"));  // shown as an alert
  EXPECT_TRUE(
      testing::MonitorHas(monitor, "制御用パスワードが設定されていません", NaviColour::kErr, true));
  // The name filled in depends on the machine running the test, so only its presence and its limit
  // of 15 bytes can be checked.
  EXPECT_FALSE(store.GetText("KPX作者名").empty());
  EXPECT_LE(store.GetText("KPX作者名").size(), 15u);
  EXPECT_TRUE(testing::MonitorHas(monitor, "KPX作者名が未記入なのでコンピュータ名を記入しました"));
}

// Damaged input must not stop the load or cost the user the readable part. Sound lines are mixed
// with control characters, a line without a key, stray bytes and an unknown section, and the sound
// values must still be there after a save and a second load.
TEST_F(SettingsStoreTest, GarbageLoadsWhatItCanAndTheNextSaveLosesNothing) {
  std::string garbage = Utf8ToSjis("[Form1\\基本設定]\n4=pop.example.jp\n\x01\x02 junk\n=\n");
  // \x83 is the first byte of a two-byte character whose second byte is missing. The load keeps it
  // as it is, so the text setting stored under 17 reads back as that single byte.
  garbage += "\xFF\xFE\x81\n17=\x83";  // bytes that are not Shift_JIS, a cut character
  garbage += Utf8ToSjis(
      "\n[Form1\\繰り返し文字の削除リスト]\n31_ItemCount=many\n31_Item0=--\n"
      "[unknown]\nkeep=me\n");
  testing::WriteFile(folder.settings_file(), garbage);
  // This list has its marker line but breaks off after the 3. It loads as empty without asking for
  // a rebuild, unlike a list that lacks the marker.
  testing::WriteFile(folder.form_dir() / "ActionList.FRM", "TKpxExtListViewSupport\r\n3\r\n");
  testing::WriteFile(folder.form_dir() / "DelList.FRM", "nonsense");
  ASSERT_TRUE(store.LoadSettings(folder));
  EXPECT_EQ(store.GetText("POPサーバー"), "pop.example.jp");
  EXPECT_EQ(store.GetText("携帯電話のメールアドレス"), "\x83");
  // The count "many" is not a number, yet the item that is present is still loaded.
  EXPECT_EQ(store.GetLines("繰り返し文字列の削除リスト"), (std::vector<std::string>{"--"}));
  EXPECT_TRUE(store.registration_list().rows.empty());
  EXPECT_FALSE(store.registration_list_needs_rebuild());
  ASSERT_TRUE(store.SaveSettings(folder));
  SettingsStore& again = Reload();
  EXPECT_EQ(again.GetText("POPサーバー"), "pop.example.jp");
  EXPECT_EQ(again.GetLines("繰り返し文字列の削除リスト"), (std::vector<std::string>{"--"}));
  EXPECT_NE(testing::ReadFile(folder.settings_file()).find("keep=me"), std::string::npos);
}

TEST_F(SettingsStoreTest, RegistrationListWithoutMarkerAsksForAFreshRegistration) {
  // The file starts straight with its numbers, where the garbage test has the line
  // TKpxExtListViewSupport first. That missing line is what sets the rebuild flag.
  testing::WriteFile(folder.form_dir() / "ActionList.FRM", "3\r\n-1\r\n");
  ASSERT_TRUE(store.LoadSettings(folder));
  EXPECT_TRUE(store.registration_list_needs_rebuild());
}

// A misspelt name neither throws nor creates a setting: reading gives an empty text, writing is
// dropped, and the name appears in the log.
TEST_F(SettingsStoreTest, UnknownKeyIsReportedAndSkipped) {
  EXPECT_EQ(store.GetText("存在しない"), "");
  store.SetText("存在しない", "x");
  EXPECT_TRUE(Logged("[' 存在しない '] is invalid."));
}

// The reset has values of its own, which differ from the defaults of a missing file: Tovi起動文字
// becomes a comma where the default is #, and メールの削除 is turned on where the default is off.
TEST_F(SettingsStoreTest, FactoryValuesOfTheReset) {
  store.SetText("POPサーバー", "pop.example.jp");
  store.SetBool("メールを送信しない", true);
  store.ResetForUpload();
  EXPECT_EQ(store.GetText("POPサーバー"), "");
  EXPECT_EQ(store.GetText("POP-PORT"), Sjis("標準"));
  EXPECT_EQ(store.GetText("最大文字数"), "351");
  EXPECT_EQ(store.GetText("携帯電話の会社"), "J-PHONE");
  EXPECT_EQ(store.GetText("Tovi起動文字"), ",");
  EXPECT_EQ(store.GetText("リンクを表す文字"), Sjis("§"));
  EXPECT_EQ(store.GetInt("連続送信時のディレイ"), 10);
  EXPECT_EQ(store.GetInt("メールアカウント名の制限文字数"), 20);
  EXPECT_TRUE(store.GetBool("メールの削除"));
  EXPECT_TRUE(store.GetBool("メールアカウント部のドット削除"));
  EXPECT_FALSE(store.GetBool("メールを送信しない"));
  EXPECT_FALSE(store.GetBool("送信開始番号0"));
  EXPECT_EQ(FactoryRepeatedStrings().size(), 21u);
  // Index 20 is the last of the 21 entries, so the end of the list is checked as well as its
  // length.
  EXPECT_EQ(FactoryRepeatedStrings()[20], Sjis("★★"));
}

TEST_F(SettingsStoreTest, AFolderThatCannotHoldFormFailsTheLoad) {
  // A plain file already has the name Form, so no folder of that name can be created, and the load
  // has to report failure.
  testing::WriteFile(folder.root() / "Form", "a file where the folder should be");
  EXPECT_FALSE(store.LoadSettings(folder));
}

}  // namespace
}  // namespace tovi
