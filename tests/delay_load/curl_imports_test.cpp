// libcurl through the functions that stand in for it in a program that opens it at first use
// (this one): the variadic ones forward each option type as libcurl reads it, on transfers of
// a local file.

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

using tovi::testing::ReadFile;
using tovi::testing::TempDir;
using tovi::testing::WriteFile;

// Sends options and information requests through libcurl's variadic calls and judges their arrival
// by what they cause: bytes received, permission bits, lock counts. The fixture writes this text
// to a file and prepares a handle that reads it back into a string; the tests put their own
// options on top, perform the transfer and compare. The first test stands apart from the fixture,
// since it must see the library before anything has called it.
constexpr const char* kFileText = "0123456789abcdef";

// libcurl takes a return value other than the bytes offered as a write error and ends the
// transfer, so the full amount is returned. The data has no closing zero, hence the explicit
// length.
size_t Collect(char* data, size_t size, size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

// What was handed over is cut from the front, so the next call goes on where this one stopped.
// Once the string is empty the answer is 0, which libcurl reads as the end of the upload.
size_t Give(char* data, size_t size, size_t count, void* from) {
  std::string& text = *static_cast<std::string*>(from);
  const size_t given = std::min(text.size(), size * count);
  text.copy(data, given);
  text.erase(0, given);
  return given;
}

class CurlImportsTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running. The handle keeps the address of
  // received_, so that string must stay in place until TearDown.
  void SetUp() override {
    WriteFile(dir_ / "data.txt", kFileText);
    url_ = "file://" + (dir_ / "data.txt").string();
    curl_ = curl_easy_init();
    ASSERT_NE(curl_, nullptr);
    ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str()), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &received_), CURLE_OK);
  }
  // Runs even when SetUp stopped early; libcurl ignores a null handle here.
  void TearDown() override { curl_easy_cleanup(curl_); }

  TempDir dir_;
  std::string url_;
  CURL* curl_ = nullptr;
  std::string received_;
};

TEST(CurlImportsStartTest, LibcurlOpensAtItsFirstCall) {
  // In a program started anew for this statement, nothing has called libcurl yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // RTLD_NOLOAD gives a handle only for a library already in memory, so asking does not open it.
  // The child exits with 0 when libcurl was closed before the call, open after it, and gave a
  // version; otherwise with 3.
  EXPECT_EXIT(
      {
        const bool open_before = dlopen(TOVI_SONAME_CURL, RTLD_NOW | RTLD_NOLOAD) != nullptr;
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        const bool open_after = dlopen(TOVI_SONAME_CURL, RTLD_NOW | RTLD_NOLOAD) != nullptr;
        _exit(!open_before && open_after && info && info->version ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A pointer (the write data), a function (the write callback), a string (the address) and a
// curl_off_t (where to start) all arrive: the transfer writes the file from byte 10 on.
TEST_F(CurlImportsTest, PointersFunctionsStringsAndOffsetsReachLibcurl) {
  // The type matters in a variadic call, so the 10 is made a curl_off_t. Of the 16 bytes, 0 to 9
  // are skipped and six remain.
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_RESUME_FROM_LARGE, curl_off_t{10}), CURLE_OK);
  ASSERT_EQ(curl_easy_perform(curl_), CURLE_OK);
  EXPECT_EQ(received_, "abcdef");
}

// Two longs: an upload into a new file, made with the permissions asked for.
TEST_F(CurlImportsTest, LongsArrive) {
  const std::filesystem::path target = dir_ / "uploaded.txt";
  std::string to_send = "uploaded text";
  const std::string target_url = "file://" + target.string();
  // Replaces the source address the fixture set; the target must not exist yet, since the
  // permissions count only when the file is created.
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_URL, target_url.c_str()), CURLE_OK);
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L), CURLE_OK);
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_NEW_FILE_PERMS, 0604L), CURLE_OK);
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_READFUNCTION, Give), CURLE_OK);
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_READDATA, &to_send), CURLE_OK);
  // The mask 022 shares no bit with 0604, so the mode comes through whole; 077 would cut it to
  // 0600. The mask belongs to the whole process, so the transfer is checked with EXPECT, which
  // lets the restoring line run after a failure.
  const mode_t old_mask = umask(022);
  EXPECT_EQ(curl_easy_perform(curl_), CURLE_OK);
  umask(old_mask);
  EXPECT_EQ(ReadFile(target), "uploaded text");
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  // 0604 differs from libcurl's default of 0644, so the match shows that the option arrived.
  EXPECT_EQ(status.st_mode & 0777, 0604u);
}

TEST_F(CurlImportsTest, ABlobArrives) {
  std::string certificate = "not a certificate";
  // No transfer follows, so the text is never needed as a certificate; only the acceptance of the
  // blob is checked.
  curl_blob blob{certificate.data(), certificate.size(), CURL_BLOB_COPY};
  EXPECT_EQ(curl_easy_setopt(curl_, CURLOPT_CAINFO_BLOB, &blob), CURLE_OK);
}

TEST_F(CurlImportsTest, EveryKindOfInformationComesBack) {
  // Only the address of this variable counts: it must come back unchanged.
  int marker = 0;
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_PRIVATE, &marker), CURLE_OK);
  ASSERT_EQ(curl_easy_perform(curl_), CURLE_OK);
  char* effective_url = nullptr;
  ASSERT_EQ(curl_easy_getinfo(curl_, CURLINFO_EFFECTIVE_URL, &effective_url), CURLE_OK);
  EXPECT_STREQ(effective_url, url_.c_str());
  void* private_data = nullptr;
  ASSERT_EQ(curl_easy_getinfo(curl_, CURLINFO_PRIVATE, &private_data), CURLE_OK);
  EXPECT_EQ(private_data, &marker);
  // The -1 here and below cannot pass for an answer, so a result that was never filled in fails
  // its check.
  curl_off_t downloaded = -1;
  ASSERT_EQ(curl_easy_getinfo(curl_, CURLINFO_SIZE_DOWNLOAD_T, &downloaded), CURLE_OK);
  EXPECT_EQ(downloaded, 16);
  long response_code = -1;
  ASSERT_EQ(curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response_code), CURLE_OK);
  // A file transfer has no server response, so the code is 0.
  EXPECT_EQ(response_code, 0);
  double total_time = -1;
  ASSERT_EQ(curl_easy_getinfo(curl_, CURLINFO_TOTAL_TIME, &total_time), CURLE_OK);
  EXPECT_GE(total_time, 0.0);
}

struct LockCalls {
  int locked = 0;
  int unlocked = 0;
};

// Counting is enough in place of a real lock, because one thread alone uses the share.
void Lock(CURL*, curl_lock_data, curl_lock_access, void* calls) {
  ++static_cast<LockCalls*>(calls)->locked;
}
void Unlock(CURL*, curl_lock_data, void* calls) { ++static_cast<LockCalls*>(calls)->unlocked; }

// The share's options carry no type in their numbers: an int, two functions and a pointer.
TEST_F(CurlImportsTest, ShareOptionsArriveAsLibcurlReadsThem) {
  CURLSH* share = curl_share_init();
  ASSERT_NE(share, nullptr);
  LockCalls calls;
  EXPECT_EQ(curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE), CURLSHE_OK);
  // 9999 lies outside the kinds of data libcurl can share, so its refusal shows that the number
  // itself was read.
  EXPECT_EQ(curl_share_setopt(share, CURLSHOPT_SHARE, 9999), CURLSHE_BAD_OPTION);
  EXPECT_EQ(curl_share_setopt(share, CURLSHOPT_LOCKFUNC, Lock), CURLSHE_OK);
  EXPECT_EQ(curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, Unlock), CURLSHE_OK);
  EXPECT_EQ(curl_share_setopt(share, CURLSHOPT_USERDATA, &calls), CURLSHE_OK);
  EXPECT_EQ(curl_share_setopt(share, CURLSHOPT_NONE, 0), CURLSHE_BAD_OPTION);
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_SHARE, share), CURLE_OK);
  ASSERT_EQ(curl_easy_perform(curl_), CURLE_OK);
  // The share must be let go first: libcurl refuses to clean up one that a handle still uses, and
  // the fixture's handle outlives this test.
  ASSERT_EQ(curl_easy_setopt(curl_, CURLOPT_SHARE, nullptr), CURLE_OK);
  EXPECT_GT(calls.locked, 0);
  EXPECT_EQ(calls.locked, calls.unlocked);
  EXPECT_EQ(curl_share_cleanup(share), CURLSHE_OK);
}

TEST_F(CurlImportsTest, TheOtherFunctionsForwardTheirArgumentsAndAnswers) {
  // A length of 0 makes libcurl measure the string itself.
  char* escaped = curl_easy_escape(curl_, "a b/c", 0);
  ASSERT_NE(escaped, nullptr);
  EXPECT_STREQ(escaped, "a%20b%2Fc");
  // The string was allocated by libcurl and has to be released by it.
  curl_free(escaped);
  EXPECT_STREQ(curl_easy_strerror(CURLE_FILESIZE_EXCEEDED), "Maximum file size exceeded");
  EXPECT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
}

}  // namespace
