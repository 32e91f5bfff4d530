/*
 * Computes MD5 digests and HMAC-MD5 codes, and prints a digest as hex. Md5Hasher collects input
 * into 64-byte blocks and folds each full block into four state words; Finish pads the rest and
 * reads the digest out of those words. HmacMd5 runs two hashers in sequence, the second over the
 * digest of the first. Buffers that can hold key material are wiped with sodium_memzero, which the
 * compiler may not remove as it could a plain memset.
 */
#include "platform/md5.h"

#include <sodium.h>

#include <algorithm>
#include <cstddef>

namespace tovi {
namespace {

constexpr std::size_t kBlockSize = 64;

// Per-step left rotations and the sine-derived constants of RFC 1321, section 3.4.
constexpr std::uint32_t kShifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,  //
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,  //
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,  //
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// `bits` must lie between 1 and 31, since a shift by 32 is undefined; the table's values run from
// 4 to 23.
std::uint32_t RotateLeft(std::uint32_t value, std::uint32_t bits) {
  return (value << bits) | (value >> (32 - bits));
}

// The running state of one digest, fed in any number of pieces.
class Md5Hasher {
 public:
  // When the hasher serves HmacMd5, both arrays derive from the key, so they are wiped.
  ~Md5Hasher() {
    sodium_memzero(state_, sizeof state_);
    sodium_memzero(pending_, sizeof pending_);
  }

  // A block is compressed as soon as it is full, so pending_size_ is below 64 between calls and
  // the next byte has a place.
  void Update(std::string_view bytes) {
    total_bytes_ += bytes.size();
    for (const char byte : bytes) {
      pending_[pending_size_++] = static_cast<std::uint8_t>(byte);
      if (pending_size_ == kBlockSize) {
        Compress(pending_);
        pending_size_ = 0;
      }
    }
  }

  // Usable once per hasher, because the padding goes into the same state.
  Md5Digest Finish() {
    // Taken before the padding, whose bytes also raise total_bytes_ through Update.
    const std::uint64_t bit_count = total_bytes_ * 8;
    // A single 1 bit, zeros up to 8 bytes short of a block's end, then the length, low byte first.
    Update(std::string_view("\x80", 1));
    while (pending_size_ != kBlockSize - 8) Update(std::string_view("\0", 1));
    // For "abc" the marker makes 4 bytes, 52 zeros bring it to 56, and the first length byte is
    // 24. With 56 bytes already pending, the marker and zeros fill that block and a second one
    // carries the length.
    for (int i = 0; i < 8; ++i) pending_[pending_size_++] = (bit_count >> (8 * i)) & 0xff;
    Compress(pending_);
    pending_size_ = 0;
    Md5Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
      // Each state word is read low byte first, so digest[5] is the second lowest byte of
      // state_[1].
      digest[i] = (state_[i / 4] >> (8 * (i % 4))) & 0xff;
    }
    return digest;
  }

 private:
  void Compress(const std::uint8_t* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
      // The top byte is cast to unsigned before its shift, because a value from 0x80 up shifted by
      // 24 would not fit a signed int.
      words[i] = block[4 * i] | (block[4 * i + 1] << 8) | (block[4 * i + 2] << 16) |
                 (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int step = 0; step < 64; ++step) {
      std::uint32_t mixed;
      int word;
      if (step < 16) {
        mixed = (b & c) | (~b & d);
        word = step;
      } else if (step < 32) {
        mixed = (d & b) | (~d & c);
        // Each round reads the 16 words in another order; here step 16 takes word 1 and step 17
        // word 6.
        word = (5 * step + 1) % 16;
      } else if (step < 48) {
        mixed = b ^ c ^ d;
        word = (3 * step + 5) % 16;
      } else {
        mixed = c ^ (b | ~d);
        word = (7 * step) % 16;
      }
      const std::uint32_t rotated =
          RotateLeft(a + mixed + kSines[step] + words[word], kShifts[step]);
      // `rotated` already holds the old a, and b changes last because c needs its old value.
      a = d;
      d = c;
      c = b;
      b += rotated;
    }
    // Adding to the previous state, instead of replacing it, chains the blocks together.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    sodium_memzero(words, sizeof words);
  }

  std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint8_t pending_[kBlockSize] = {};
  std::size_t pending_size_ = 0;
  std::uint64_t total_bytes_ = 0;
};

}  // namespace

Md5Digest Md5(std::string_view bytes) {
  Md5Hasher hasher;
  hasher.Update(bytes);
  return hasher.Finish();
}

// Hashes the key XOR 0x36 followed by the message, then the key XOR 0x5c followed by that digest.
Md5Digest HmacMd5(std::string_view key, std::string_view message) {
  // A key longer than a block is replaced by its digest; a shorter one is padded with zeros.
  std::uint8_t key_block[kBlockSize] = {};
  // A key of exactly 64 bytes is used as it is; a longer one leaves 16 digest bytes and 48 zeros.
  if (key.size() > kBlockSize) {
    Md5Digest key_digest = Md5(key);
    std::copy(key_digest.begin(), key_digest.end(), key_block);
    sodium_memzero(key_digest.data(), key_digest.size());
  } else {
    std::copy(key.begin(), key.end(), key_block);
  }
  char inner_pad[kBlockSize];
  char outer_pad[kBlockSize];
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    inner_pad[i] = static_cast<char>(key_block[i] ^ 0x36);
    outer_pad[i] = static_cast<char>(key_block[i] ^ 0x5c);
  }
  Md5Hasher inner;
  inner.Update(std::string_view(inner_pad, kBlockSize));
  inner.Update(message);
  Md5Digest inner_digest = inner.Finish();
  Md5Hasher outer;
  outer.Update(std::string_view(outer_pad, kBlockSize));
  outer.Update(
      std::string_view(reinterpret_cast<const char*>(inner_digest.data()), inner_digest.size()));
  // `outer` has absorbed its pad by now, so the key copies can be wiped before the final digest.
  sodium_memzero(key_block, sizeof key_block);
  sodium_memzero(inner_pad, sizeof inner_pad);
  sodium_memzero(outer_pad, sizeof outer_pad);
  return outer.Finish();
}

// The high half of each byte comes first and leading zeros stay, so 0x0a gives "0a" and the length
// is fixed at twice the digest's.
std::string LowerHex(const Md5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}

}  // namespace tovi
