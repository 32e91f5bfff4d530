// The loader every delay-loaded library shares, on zlib (which nothing in this program links,
// so that its first look-up is what opens it) and on libraries that are not there.

#include "delay_load/delayed_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "delay_load/delayed_function.h"

namespace tovi::delay_load {
namespace {

// Checks when a DelayedLibrary opens its library and how it fails. Making the object opens
// nothing; the first Symbol or Resolve does, and Preload does so early and answers with a bool. A
// failed Symbol writes one line to stderr and ends the program with status 1. Cases that need a
// fresh process, or that end it, therefore run in a child and are judged by its exit status and
// stderr.
constexpr const char* kZlib = "libz.so.1";
using ZlibVersion = const char* (*)();

// With RTLD_NOLOAD the loader only reports a library already in memory, so the question does not
// open it.
bool IsOpen(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

TEST(DelayedLibraryTest, TheLibraryOpensAtTheFirstLookUpAndGivesItsOwnFunction) {
  // A death test of this style runs in a program of its own, started anew: the one place
  // where the library is certainly not open yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Status 0 needs the library closed before and after the object is made and open after the
  // look-up. The function is called last, once its address has matched the one dlsym gives.
  EXPECT_EXIT(
      {
        const bool open_before = IsOpen(kZlib);
        DelayedLibrary zlib(kZlib);
        const bool open_when_made = IsOpen(kZlib);
        const auto version = Resolve<ZlibVersion>(zlib, "zlibVersion");
        const bool open_after = IsOpen(kZlib);
        const bool own =
            version == reinterpret_cast<ZlibVersion>(dlsym(dlopen(kZlib, RTLD_NOW), "zlibVersion"));
        _exit(!open_before && !open_when_made && open_after && own &&
                      std::strncmp(version(), "1.", 2) == 0
                  ? 0
                  : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DelayedLibraryTest, ThreadsLookingUpAtOnceGetTheSameFunction) {
  DelayedLibrary zlib(kZlib);
  std::vector<void*> found(8);
  std::vector<std::thread> threads;
  // The vector has its final size before the threads start, so the references stay valid, and each
  // thread writes to an element of its own.
  for (void*& address : found) {
    threads.emplace_back([&zlib, &address] { address = zlib.Symbol("zlibVersion"); });
  }
  // The results may be read only after the joins.
  for (std::thread& thread : threads) thread.join();
  for (void* address : found) EXPECT_EQ(address, found.front());
  EXPECT_EQ(found.front(), dlsym(dlopen(kZlib, RTLD_NOW), "zlibVersion"));
}

TEST(DelayedLibraryTest, ALibraryThatIsNotThereEndsTheProgramWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DelayedLibrary missing("libtovi-not-installed.so.7");
  // The anchors make the message the whole of stderr. The loader's own wording after the colon is
  // left open, except that it must name the library.
  EXPECT_EXIT(missing.Symbol("anything"), ::testing::ExitedWithCode(1),
              "^error: this command needs the library libtovi-not-installed\\.so\\.7, which "
              "could not be loaded: .*libtovi-not-installed\\.so\\.7.*\n$");
}

TEST(DelayedLibraryTest, AFunctionTheLibraryLacksEndsTheProgramWithBothNames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DelayedLibrary zlib(kZlib);
  // Here the library itself opens; only the look-up of the name fails.
  EXPECT_EXIT(zlib.Symbol("tovi_no_such_function"), ::testing::ExitedWithCode(1),
              "^error: the library libz\\.so\\.1 has no tovi_no_such_function \\(an older "
              "version than this tovi was built for\\?\\)\n$");
}

TEST(DelayedLibraryTest, APreloadOpensTheLibraryAndTellsWhetherItHasTheFunction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The second, temporary object shows that Preload answers false for a lacking function even
  // though the library is there. The first object must still resolve normally after its preload.
  EXPECT_EXIT(
      {
        DelayedLibrary zlib(kZlib);
        const bool has = zlib.Preload("zlibVersion");
        const bool open_after = IsOpen(kZlib);
        const bool lacks = !DelayedLibrary(kZlib).Preload("tovi_no_such_function");
        const auto version = Resolve<ZlibVersion>(zlib, "zlibVersion");
        _exit(has && open_after && lacks && std::strncmp(version(), "1.", 2) == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DelayedLibraryTest, AFailedPreloadSaysNothingAndTheFirstCallStillReportsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DelayedLibrary missing("libtovi-not-installed.so.7");
  // If Preload answered true, "loaded" would stand before "error:" and break the anchored match,
  // as would any message of its own.
  EXPECT_EXIT(
      {
        const bool loaded = missing.Preload("anything");
        std::fputs(loaded ? "loaded\n" : "", stderr);
        missing.Symbol("anything");
      },
      ::testing::ExitedWithCode(1),
      "^error: this command needs the library libtovi-not-installed\\.so\\.7, which "
      "could not be loaded: .*libtovi-not-installed\\.so\\.7.*\n$");
}

TEST(DelayedLibraryTest, WhatStdoutHeldIsWrittenBeforeTheProgramEnds) {
  // Forked, so that the program that ends writes into this one's pipe.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The forked child inherits both ends; a child started anew would run the test from its
  // beginning and make a separate pipe.
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Text without a newline stays in the stdout buffer of a pipe, so it arrives only if the buffer
  // is flushed before the program ends.
  EXPECT_EXIT(
      {
        dup2(pipe_ends[1], STDOUT_FILENO);
        std::fputs("half a line", stdout);
        DelayedLibrary("libtovi-not-installed.so.7").Symbol("anything");
      },
      ::testing::ExitedWithCode(1), "could not be loaded");
  // With the parent's write end closed, a read of an empty pipe returns 0 instead of waiting
  // forever.
  close(pipe_ends[1]);
  char read_back[32] = {};
  // "half a line" has 11 characters. Reading at most 31 leaves the last byte of the buffer as the
  // closing zero.
  EXPECT_EQ(read(pipe_ends[0], read_back, sizeof read_back - 1), 11);
  EXPECT_STREQ(read_back, "half a line");
  close(pipe_ends[0]);
}

}  // namespace
}  // namespace tovi::delay_load
