/*
 * Seals passwords under a key kept in a file and opens them again. Stores share nothing but that
 * file: the same path opens the text, another key or damaged text gives nullopt.
 */
#include "platform/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace tovi {
namespace {

TEST(SecretStoreTest, ProtectsWithAPrivateKeyAndOpensAgain) {
  testing::TempDir dir;
  SodiumSecretStore store(dir / "keys" / "secret.key");
  // The last two bytes are one Shift-JIS character, not valid UTF-8, and must come back unchanged.
  const std::string sealed = store.Protect("p@ss\x83\x5C");
  EXPECT_TRUE(store.IsProtected(sealed));
  EXPECT_EQ(sealed.find("p@ss"), std::string::npos);
  EXPECT_NE(store.Protect("p@ss\x83\x5C"), sealed);  // a fresh nonce every time
  EXPECT_EQ(store.Unprotect(sealed), "p@ss\x83\x5C");

  struct stat info {};
  // Neither the folder nor the key was made by the test; the store has created both by now.
  ASSERT_EQ(stat((dir / "keys" / "secret.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  // A second store over the same key file (the next program start) opens it too.
  SodiumSecretStore again(dir / "keys" / "secret.key");
  EXPECT_EQ(again.Unprotect(sealed), "p@ss\x83\x5C");
}

TEST(SecretStoreTest, AnotherUsersKeyOrDamagedTextDoesNotOpen) {
  testing::TempDir dir;
  SodiumSecretStore mine(dir / "mine.key");
  SodiumSecretStore theirs(dir / "theirs.key");
  const std::string sealed = mine.Protect("secret");
  // `theirs` has sealed nothing before this, so Unprotect must also cope with a key not used yet.
  EXPECT_EQ(theirs.Unprotect(sealed), std::nullopt);
  EXPECT_EQ(mine.Unprotect("sealed:!!!"), std::nullopt);
  EXPECT_EQ(mine.Unprotect("sealed:AAAA"), std::nullopt);
  EXPECT_EQ(mine.Unprotect("plain text"), std::nullopt);
  EXPECT_FALSE(mine.IsProtected("cGFzcw=="));
}

}  // namespace
}  // namespace tovi
