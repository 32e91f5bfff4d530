/*
 * Seals secrets into printable text with libsodium's secretbox and opens them again. Protect and
 * Unprotect both get the key from Key(), which loads it from the key file or creates it on first
 * need and then keeps it in memory. The stored form is the prefix followed by base64 of nonce,
 * authentication tag and ciphertext, so Unprotect must take it apart in exactly the layout Protect
 * wrote. Text that does not open gives nullopt, while trouble with the key file throws.
 */
#include "platform/secret_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tovi {
namespace {

constexpr std::string_view kPrefix = "sealed:";

void EnsureSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string ToBase64(const unsigned char* data, std::size_t size) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_encoded_len(size, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, variant);
  // The encoded length counts the terminating NUL, which is cut off here: 3 bytes need a buffer of
  // 5 and leave 4 characters.
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t size = 0;
  // Decoded data is never longer than its base64 text, so the buffer suffices. With no end pointer
  // given, trailing characters that are not base64 make the call fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &size, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// A file that cannot be opened reads as an empty string, which Key() notices by its size.
std::string ReadKeyFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// O_EXCL makes creation fail when the file already exists, so an existing key is never
// overwritten.
void WriteKeyFile(const std::filesystem::path& path, const std::string& key) {
  std::filesystem::create_directories(path.parent_path());
  // Created with 0600 from the start, so the key is never readable by others, not even briefly.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw std::runtime_error("cannot create the key file " + path.string());
  bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok) throw std::runtime_error("cannot write the key file " + path.string());
}

}  // namespace

SodiumSecretStore::SodiumSecretStore(std::filesystem::path key_file)
    : key_file_(std::move(key_file)) {
  EnsureSodium();
}

std::filesystem::path SodiumSecretStore::DefaultKeyFile() {
  std::filesystem::path base;
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home) {
    base = data_home;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = "/tmp";
  }
  return base / "tovi" / "secret.key";
}

const std::string& SodiumSecretStore::Key() {
  if (!key_.empty()) return key_;
  std::string key = ReadKeyFile(key_file_);
  if (key.size() != crypto_secretbox_KEYBYTES) {
    // A present file of the wrong size is an error, not a reason for a new key: replacing it would
    // make every value sealed with the old key impossible to open.
    if (std::filesystem::exists(key_file_)) {
      throw std::runtime_error("the key file " + key_file_.string() + " is damaged");
    }
    key.assign(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    WriteKeyFile(key_file_, key);
  }
  // Kept only after the file was written, so nothing is sealed with a key that failed to be saved.
  key_ = key;
  return key_;
}

std::string SodiumSecretStore::Protect(std::string_view secret) {
  const std::string& key = Key();
  // Layout: 24 bytes of nonce, 16 of tag, then the ciphertext, as long as the secret. A 10-byte
  // secret makes a 50-byte box.
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A fresh nonce for each call, since secretbox must not reuse one under the same key; sealing
  // the same secret twice therefore gives different texts.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                        reinterpret_cast<const unsigned char*>(key.data()));
  return std::string(kPrefix) +
         ToBase64(reinterpret_cast<const unsigned char*>(box.data()), box.size());
}

std::optional<std::string> SodiumSecretStore::Unprotect(std::string_view stored) {
  if (!IsProtected(stored)) return std::nullopt;
  auto box = FromBase64(stored.substr(kPrefix.size()));
  // Also keeps the unsigned subtractions below from wrapping. A 50-byte box gives cipher_size 26
  // and a 10-byte secret.
  if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  const std::string& key = Key();
  const auto* nonce = reinterpret_cast<const unsigned char*>(box->data());
  std::size_t cipher_size = box->size() - crypto_secretbox_NONCEBYTES;
  std::string secret(cipher_size - crypto_secretbox_MACBYTES, '\0');
  // Fails when the tag does not match, as with another key or altered text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                 nonce + crypto_secretbox_NONCEBYTES, cipher_size, nonce,
                                 reinterpret_cast<const unsigned char*>(key.data())) != 0) {
    return std::nullopt;
  }
  return secret;
}

bool SodiumSecretStore::IsProtected(std::string_view stored) const {
  // substr stops at the end of a shorter text, which then simply compares unequal.
  return stored.substr(0, kPrefix.size()) == kPrefix;
}

}  // namespace tovi
