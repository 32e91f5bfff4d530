// Which program folder a `tovi` uses, and where it finds its delivered files: in the build
// folder, and installed under a prefix (as the package puts it, or unpacked anywhere).

#include "settings/program_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "support/temp_dir.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

// Sets the variables for one test and puts the old values back after it.
class Environment {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(ProgramFolderTest, HomeOptionThenTheVariableThenBesideTheExecutableThenTheUsersConfig) {
  testing::TempDir dir;
  const fs::path installed = dir / "usr" / "bin" / "tovi";
  const fs::path portable = dir / "portable" / "tovi";
  testing::WriteFile(portable.parent_path() / "tovi.ini", "");
  const struct {
    std::optional<fs::path> home_option;
    std::optional<std::string> tovi_home, xdg_config_home;
    fs::path executable;
    fs::path expected;
  } cases[] = {
      {dir / "given", "/elsewhere", std::nullopt, portable, dir / "given"},
      {std::nullopt, (dir / "variable").string(), std::nullopt, portable, dir / "variable"},
      {std::nullopt, "", std::nullopt, portable, portable.parent_path()},
      {std::nullopt, std::nullopt, (dir / "xdg").string(), installed, dir / "xdg" / "tovi"},
      {std::nullopt, std::nullopt, "", installed, dir / "user" / ".config" / "tovi"},
  };
  for (const auto& c : cases) {
    Environment environment;
    environment.Set("HOME", (dir / "user").string());
    environment.Set("TOVI_HOME", c.tovi_home);
    environment.Set("XDG_CONFIG_HOME", c.xdg_config_home);
    EXPECT_EQ(ProgramFolder::Resolve(c.home_option, c.executable).root(), c.expected) << c.expected;
  }
  EXPECT_FALSE(fs::exists(dir / "user")) << "resolving creates nothing";
}

TEST(ProgramFolderTest, DeliveredFilesComeFromThePrefixOfAnInstalledExecutable) {
  testing::TempDir dir;
  fs::create_directories(dir / "root" / "usr" / "share" / "tovi");
  EXPECT_EQ(DeliveredDataFolder(dir / "root" / "usr" / "bin" / "tovi"),
            dir / "root" / "usr" / "share" / "tovi");
  // Not installed (the build folder): the source's own data/.
  const fs::path source_data = DeliveredDataFolder(dir / "build" / "tovi");
  EXPECT_TRUE(fs::exists(source_data / "Template.Txt")) << source_data;
}

}  // namespace
}  // namespace tovi
