#pragma once
// Protection of stored passwords. A protected value is a printable text that only this user on
// this machine can open again: it is sealed with a key kept outside the program folder, so a
// copied program folder carries no usable password.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovi {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::string Protect(std::string_view secret) = 0;
  // nullopt when `stored` is not a protected value or cannot be opened with this user's key.
  virtual std::optional<std::string> Unprotect(std::string_view stored) = 0;
  // True when `stored` has the protected form (whether or not it opens).
  virtual bool IsProtected(std::string_view stored) const = 0;
};

// libsodium secretbox; the key file (mode 0600) is created on first use.
class SodiumSecretStore : public SecretStore {
 public:
  // `key_file` default: $XDG_DATA_HOME/tovi/secret.key, else ~/.local/share/tovi/secret.key.
  explicit SodiumSecretStore(std::filesystem::path key_file = DefaultKeyFile());

  std::string Protect(std::string_view secret) override;
  std::optional<std::string> Unprotect(std::string_view stored) override;
  bool IsProtected(std::string_view stored) const override;

  static std::filesystem::path DefaultKeyFile();

 private:
  // Loads or creates the key; throws std::runtime_error when neither is possible.
  const std::string& Key();

  std::filesystem::path key_file_;
  std::string key_;
};

}  // namespace tovi
